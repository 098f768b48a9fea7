#pragma once

#include "chatkit/widgets/bubblePainter.h"

#include <QUrl>

class NetworkImageCache;

namespace chatkit {

// The kit's picture element: the thumbnail in a box whose size follows the picture's proportions
// as the message names them, so the row is as high before the picture has arrived as after. The
// thumbnail comes from the image cache (fetched and decoded off the UI thread, at the box's size);
// until then, or when it cannot be had, a placeholder stands in its place. While the picture is
// being uploaded the share sent is shown over it.
class ImageBubblePainter : public BubblePainter {
public:
    // The longest side of the box, and the shortest a side may become.
    static constexpr int maxSide = 198;
    static constexpr int minSide = 48;

    explicit ImageBubblePainter(NetworkImageCache &images)
        : m_images(images) {}

    Frame frame(const im::ImMessage &) const override { return Frame::Plain; }
    QSize size(const im::ImMessage &message, int maxWidth, const ChatKitStyle &style) const override;
    void paint(QPainter &painter, const QRect &content, const im::ImMessage &message,
               const BubbleState &state) const override;

    // The box for a picture within `longestSide`, from the first copy that names its size.
    static QSize boxFor(const im::ImImageElem &image, int longestSide = maxSide);
    // The smallest copy there is (what the list shows) and the largest one short of the original
    // (what the viewer opens; the original when there is no other).
    static QUrl thumbnailUrl(const im::ImImageElem &image);
    static QUrl viewerUrl(const im::ImImageElem &image);

private:
    NetworkImageCache &m_images;
};

} // namespace chatkit
