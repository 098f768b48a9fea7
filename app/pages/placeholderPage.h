#pragma once

#include <QWidget>

// A section of the client that is not built yet: its title and a line saying it is not
// available yet, instead of an empty screen.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &section, QWidget *parent = nullptr);

    QString section() const { return m_section; }

    static QString notAvailableText();

private:
    QString m_section;
};
