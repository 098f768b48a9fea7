#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <optional>

// Draws the seller's watermark picture on a downloaded picture: 100 pixels high (width in
// proportion), centred horizontally, 10 pixels above the bottom edge, the same size whatever the
// picture's size; on a picture narrower or lower than the mark it is clipped at the edges. The
// result is always PNG, whatever the source format.
namespace AddImageWaterMark {

inline constexpr int markHeight = 100;
inline constexpr int bottomMargin = 10;

// The drawn size of `watermark`: 100 pixels high, width rounded to the nearest pixel.
QSize scaledMarkSize(QSize watermark);

// Top-left corner of a mark of `mark` size on a picture of `picture` size; negative when the
// picture is smaller than the mark (integer division truncating toward zero, as the x rule says).
QPoint markPosition(QSize picture, QSize mark);

// Draws `watermark` over `picture` with ordinary alpha blending. Pure; runs on any thread.
QImage drawWatermark(const QImage &picture, const QImage &watermark);

// Decodes `bytes` (orientation tag applied), draws the mark and encodes PNG, off the UI thread.
// Absent when the bytes are not a picture or the encoding fails; prints "添加水印成功" otherwise.
QCoro::Task<std::optional<QByteArray>> addImageWatermark(QByteArray bytes, QImage watermark);

} // namespace AddImageWaterMark
