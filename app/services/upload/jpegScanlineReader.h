#pragma once

#include <QSize>
#include <QtGlobal>

#include <memory>

class QIODevice;

// Reads a JPEG row by row through libjpeg, shrunk by libjpeg's DCT scaling while decoding, so that
// the whole picture is never held at once. Broken data ends the reading with false (never by
// leaving the process), its reason given as a warning; data that stops early gives grey rows for
// the rest, with a warning, as libjpeg and Qt's reader do. A progressive JPEG needs every DCT
// coefficient until its last scan; they are held packed (about half of libjpeg's own 128 bytes a
// block), the decoded rows unchanged.
class JpegScanlineReader {
public:
    // `device` is open for reading and outlives the reader.
    explicit JpegScanlineReader(QIODevice *device);
    ~JpegScanlineReader();
    JpegScanlineReader(const JpegScanlineReader &) = delete;
    JpegScanlineReader &operator=(const JpegScanlineReader &) = delete;

    // False when the data is no readable JPEG.
    bool readHeader();
    // After readHeader: the stored size (the orientation tag is not applied).
    QSize size() const;
    // Colour pictures come as RGB, grey ones as grey; CMYK ones libjpeg cannot turn into RGB.
    bool isSupported() const;
    bool isGrayscale() const;

    // Starts decoding at 1/`denominator` (1, 2, 4 or 8) of the size, each side rounded up.
    bool start(int denominator);
    QSize outputSize() const;
    // The next row: outputSize().width() pixels of 3 bytes (RGB) or 1 byte (grey).
    bool readRow(uchar *row);
    // After the last row: reads on to the end marker; false when what follows the rows is broken.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> d;
};
