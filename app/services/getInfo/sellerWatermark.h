#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Turns the seller's uploaded watermark picture into the one drawn on watermarked downloads:
// upright (orientation tag applied), 200 pixels high with nearest-neighbour sampling, and every
// pixel's alpha at 90 %. Pure functions with no shared state, so they run on worker threads.
namespace SellerWatermark {

inline constexpr int targetHeight = 200;

// Reads and decodes `path` (any format the codec knows, orientation tag applied) and prepares
// it; absent when the file cannot be read or is not a picture. `error` receives the reason.
std::optional<QImage> prepareFile(const QString &path, QString *error = nullptr);

// Prepares an already decoded, upright picture; a null picture gives a null picture.
QImage prepare(const QImage &upright);

} // namespace SellerWatermark
