#include "services/upload/jpegScanlineReader.h"

#include <QIODevice>
#include <QtDebug>

#include <array>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// setjmp of the call into libjpeg that failed. Nothing with a destructor lives between the two.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void exitOnError(j_common_ptr info) {
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void warn(j_common_ptr info) {
    std::array<char, JMSG_LENGTH_MAX> text{};
    (*info->err->format_message)(info, text.data());
    qWarning("JPEG: %s", text.data());
}

// Feeds libjpeg from a QIODevice in blocks, so that file names and devices work as everywhere in Qt.
struct DeviceSource {
    jpeg_source_mgr base;
    QIODevice *device = nullptr;
    bool started = false;
    std::array<JOCTET, 64 * 1024> buffer{};
};

void initSource(j_decompress_ptr info) {
    reinterpret_cast<DeviceSource *>(info->src)->started = false;
}

boolean fillInputBuffer(j_decompress_ptr info) {
    auto *source = reinterpret_cast<DeviceSource *>(info->src);
    const qint64 read =
        source->device->read(reinterpret_cast<char *>(source->buffer.data()), qint64(source->buffer.size()));
    if (read <= 0) {
        if (!source->started)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // Cut short: an end marker, so the missing rows come out grey, as with libjpeg's own sources.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        source->base.bytes_in_buffer = 2;
    } else {
        source->base.bytes_in_buffer = size_t(read);
    }
    source->base.next_input_byte = source->buffer.data();
    source->started = true;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    jpeg_source_mgr *source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        // Never suspends: it always returns TRUE.
        (void)(*source->fill_input_buffer)(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr) {}

} // namespace

struct JpegScanlineReader::State {
    jpeg_decompress_struct decompress{};
    ErrorManager errors{};
    DeviceSource source{};
};

JpegScanlineReader::JpegScanlineReader(QIODevice *device)
    : d(std::make_unique<State>()) {
    d->decompress.err = jpeg_std_error(&d->errors.base);
    d->errors.base.error_exit = exitOnError;
    d->errors.base.output_message = warn;
    jpeg_create_decompress(&d->decompress);
    d->source.device = device;
    d->source.base.init_source = initSource;
    d->source.base.fill_input_buffer = fillInputBuffer;
    d->source.base.skip_input_data = skipInputData;
    d->source.base.resync_to_restart = jpeg_resync_to_restart;
    d->source.base.term_source = termSource;
    d->decompress.src = &d->source.base;
}

JpegScanlineReader::~JpegScanlineReader() {
    jpeg_destroy_decompress(&d->decompress);
}

bool JpegScanlineReader::readHeader() {
    if (setjmp(d->errors.jump))
        return false;
    return jpeg_read_header(&d->decompress, TRUE) == JPEG_HEADER_OK;
}

QSize JpegScanlineReader::size() const {
    return {int(d->decompress.image_width), int(d->decompress.image_height)};
}

bool JpegScanlineReader::isSupported() const {
    switch (d->decompress.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        return true;
    default:
        return false;
    }
}

bool JpegScanlineReader::isGrayscale() const {
    return d->decompress.jpeg_color_space == JCS_GRAYSCALE;
}

bool JpegScanlineReader::start(int denominator) {
    if (setjmp(d->errors.jump))
        return false;
    d->decompress.out_color_space = isGrayscale() ? JCS_GRAYSCALE : JCS_RGB;
    d->decompress.scale_num = 1;
    d->decompress.scale_denom = unsigned(denominator);
    return jpeg_start_decompress(&d->decompress) == TRUE;
}

QSize JpegScanlineReader::outputSize() const {
    return {int(d->decompress.output_width), int(d->decompress.output_height)};
}

bool JpegScanlineReader::readRow(uchar *row) {
    if (setjmp(d->errors.jump))
        return false;
    JSAMPROW rows[] = {row};
    return jpeg_read_scanlines(&d->decompress, rows, 1) == 1;
}

bool JpegScanlineReader::finish() {
    if (setjmp(d->errors.jump))
        return false;
    return jpeg_finish_decompress(&d->decompress) == TRUE;
}
