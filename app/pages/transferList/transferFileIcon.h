#pragma once

#include "provider/transfer/transferRows.h"

#include <QRect>

class QPainter;

// The small file icons of the transfer list, painted so they stay crisp at any scale: a sheet
// with a folded corner, marked for archives (a zipper), texts (lines) and pictures (a mountain
// and a sun); a plain sheet for files without an extension.
namespace TransferFileIcon {

void paint(QPainter &painter, const QRect &rect, TransferRows::FileKind kind);

} // namespace TransferFileIcon
