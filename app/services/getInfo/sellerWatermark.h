#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Turns the seller's uploaded watermark picture into the one drawn on watermarked downloads:
// upright (orientation tag applied), 200 pixels high with nearest-neighbour sampling, and every
// pixel's alpha at 90 %. Pure functions with no shared state, so they run on worker threads.
namespace SellerWatermark {

inline constexpr int targetHeight = 200;

// Decodes downloaded `bytes` (any format the codec knows, orientation tag applied) and prepares
// the picture; absent when they are not a picture. `error` receives the reason. Decoding in
// memory leaves no copy of the seller's mark in a folder other users can read.
std::optional<QImage> prepareBytes(const QByteArray &bytes, QString *error = nullptr);

// Prepares an already decoded, upright picture; a null picture gives a null picture.
QImage prepare(const QImage &upright);

} // namespace SellerWatermark
