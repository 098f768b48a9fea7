#pragma once

#include "chatkit/widgets/bubblePainter.h"

#include <QColor>
#include <QRectF>

#include <functional>

namespace chatkit {

// The kit's file element: the file's icon, its name (shortened in the middle, so the extension
// stays) and its size; while it is being uploaded a bar and the share sent. How an icon looks and
// how a size reads are the client's.
class FileBubblePainter : public BubblePainter {
public:
    struct Looks {
        // The icon for a file of this name.
        std::function<void(QPainter &, const QRectF &, const QString &fileName, const QColor &)> icon;
        std::function<QString(qint64 bytes)> sizeText;
    };
    static constexpr int width = 216;
    static constexpr int iconSize = 36;

    explicit FileBubblePainter(Looks looks)
        : m_looks(std::move(looks)) {}

    QSize size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &style) const override;
    void paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
               const BubbleState &state) const override;
    QString copyText(const im::ImMessage &message) const override { return message.fileElem.fileName; }

private:
    Looks m_looks;
};

} // namespace chatkit
