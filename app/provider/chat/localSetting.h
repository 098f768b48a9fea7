#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The chat's display settings, read once from the preferences when the object is made. The
// client only reads them; absent counts as false.
class LocalSetting : public QObject {
    Q_OBJECT
public:
    explicit LocalSetting(QObject *parent = nullptr);

    // "isShowOnlineStatus": the contact list shows who is online.
    bool isShowOnlineStatus() const { return m_isShowOnlineStatus.value_or(false); }
    // "isShowReadingStatus": the chat page asks for and shows read receipts.
    bool isShowReadingStatus() const { return m_isShowReadingStatus.value_or(false); }
    // "language": read, with no effect on the client.
    std::optional<QString> language() const { return m_language; }

private:
    std::optional<bool> m_isShowOnlineStatus;
    std::optional<bool> m_isShowReadingStatus;
    std::optional<QString> m_language;
};
