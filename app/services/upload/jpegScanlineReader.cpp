#include "services/upload/jpegScanlineReader.h"

#include <QIODevice>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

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

// The coefficients a scan of a progressive picture reads and writes: its DC ones, or only AC ones
// (a scan with a spectral range beyond 0 never touches DC), or all of them (the output pass, and
// the scans of a sequential picture stored in several).
enum class Band { Dc, Ac, All };

constexpr bool hasDc(Band band) {
    return band != Band::Ac;
}
constexpr bool hasAc(Band band) {
    return band != Band::Dc;
}

// A progressive JPEG keeps every DCT coefficient of the picture until its last scan: 128 bytes per
// 8 x 8 block, 72 MiB for a 6000 x 4000 photograph, whatever the output size. The coefficient
// arrays libjpeg asks for are kept here instead, each block row stored compactly between
// accesses: the DC coefficients as 16 bits, the 63 AC ones as 8 bits while all of them fit (as
// nearly all of a photograph's do once quantised), the row's AC ones at full width otherwise.
// Lossless, so the decoded picture is the same; libjpeg sees a window of the rows it asked for,
// valid until its next access to the same array, as with its own memory manager. Only the band
// of coefficients the current scan works on is moved in and out of the window: the DC scans
// touch 2 bytes of each block's 66.
class CompactCoefficients {
public:
    CompactCoefficients(JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess)
        : m_blocksPerRow(blocksPerRow)
        , m_rows(rows)
        , m_packed(std::make_unique_for_overwrite<int8_t[]>(size_t(rows) * blocksPerRow * DCTSIZE2))
        , m_dc(size_t(rows) * blocksPerRow)
        , m_acForm(rows, AcForm::None)
        , m_wholeAc(rows)
        , m_window(size_t(maxAccess) * blocksPerRow * DCTSIZE2)
        , m_windowRows(maxAccess) {
        preferLargePages(m_packed.get(), size_t(rows) * blocksPerRow * DCTSIZE2);
        pointIntoWindow();
    }

    JBLOCKARRAY access(JDIMENSION start, JDIMENSION count, bool writable, Band band) {
        store();
        if (count > m_windowRows.size()) { // more than announced: the window grows to fit
            m_window.resize(size_t(count) * m_blocksPerRow * DCTSIZE2);
            m_windowRows.resize(count);
            pointIntoWindow();
        }
        m_start = start;
        m_count = count;
        m_dirty = writable;
        m_band = band;
        for (JDIMENSION i = 0; i < m_count && start + i < m_rows; ++i)
            load(start + i, m_windowRows[i], band);
        return m_windowRows.data();
    }

private:
    enum class AcForm : uint8_t {
        None,   // never written: libjpeg expects zeros
        Packed, // in 8 bits
        Whole,  // one of them outside 8 bits
    };

    // The packed rows take a page fault each 4 KiB as they are first written, some 9,000 for a
    // 6000 x 4000 picture, a good part of the decoding time; in 2 MiB pages they take a few.
    static void preferLargePages(void *data, size_t bytes) {
#ifdef Q_OS_LINUX
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
        const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
        if (end > begin) // only a wish: without transparent huge pages, nothing changes
            (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
        Q_UNUSED(data);
        Q_UNUSED(bytes);
#endif
    }

    int8_t *packedRow(JDIMENSION row) const {
        return &m_packed[size_t(row) * m_blocksPerRow * DCTSIZE2];
    }
    JCOEF *dcRow(JDIMENSION row) {
        return &m_dc[size_t(row) * m_blocksPerRow];
    }

    void load(JDIMENSION row, JBLOCKROW into, Band band) {
        const size_t blocks = m_blocksPerRow;
        if (hasAc(band)) {
            switch (m_acForm[row]) {
            case AcForm::None:
                std::memset(into, 0, blocks * sizeof(JBLOCK));
                break;
            case AcForm::Whole:
                std::memcpy(into, m_wholeAc[row].data(), blocks * sizeof(JBLOCK));
                break;
            case AcForm::Packed:
                for (size_t b = 0; b < blocks; ++b) {
                    JCOEF *__restrict block = into[b];
                    const int8_t *__restrict packed = packedRow(row) + b * DCTSIZE2;
                    for (int k = 0; k < DCTSIZE2; ++k)
                        block[k] = packed[k];
                }
                break;
            }
        }
        if (hasDc(band)) {
            const JCOEF *dc = dcRow(row);
            for (size_t b = 0; b < blocks; ++b)
                into[b][0] = dc[b];
        }
    }

    void save(const JBLOCKROW from, JDIMENSION row, Band band) {
        const size_t blocks = m_blocksPerRow;
        if (hasDc(band)) {
            JCOEF *dc = dcRow(row);
            for (size_t b = 0; b < blocks; ++b)
                dc[b] = from[b][0];
        }
        if (!hasAc(band))
            return;
        if (m_acForm[row] == AcForm::Whole) {
            std::memcpy(m_wholeAc[row].data(), from[0], blocks * sizeof(JBLOCK));
            return;
        }
        // Any bit above the low 8 of (coefficient + 128), the DC coefficient left out; whole blocks
        // at a time, so that the loop is vectorised.
        static constexpr std::array<int, DCTSIZE2> acOnly = [] {
            std::array<int, DCTSIZE2> mask{};
            mask.fill(~0xFF);
            mask[0] = 0;
            return mask;
        }();
        int outside = 0;
        for (size_t b = 0; b < blocks; ++b) {
            const JCOEF *__restrict block = from[b];
            int8_t *__restrict packed = packedRow(row) + b * DCTSIZE2;
            for (int k = 0; k < DCTSIZE2; ++k) {
                outside |= (block[k] + 128) & acOnly[size_t(k)];
                packed[k] = int8_t(block[k]);
            }
        }
        if (outside == 0) {
            m_acForm[row] = AcForm::Packed;
            return;
        }
        // Kept at full width from now on (the DC slots in it unused).
        m_wholeAc[row].assign(from[0], from[0] + blocks * DCTSIZE2);
        m_acForm[row] = AcForm::Whole;
    }

    // Every row pointer stays valid, even past the rows of the last access.
    void pointIntoWindow() {
        for (size_t i = 0; i < m_windowRows.size(); ++i)
            m_windowRows[i] = reinterpret_cast<JBLOCKROW>(&m_window[i * m_blocksPerRow * DCTSIZE2]);
    }

    // Writes the window back if libjpeg may have changed it.
    void store() {
        if (!m_dirty)
            return;
        for (JDIMENSION i = 0; i < m_count && m_start + i < m_rows; ++i)
            save(m_windowRows[i], m_start + i, m_band);
        m_dirty = false;
    }

    JDIMENSION m_blocksPerRow;
    JDIMENSION m_rows;
    // 64 bytes a block, the DC slot unused; only the rows written take memory.
    std::unique_ptr<int8_t[]> m_packed;
    std::vector<JCOEF> m_dc; // one a block
    std::vector<AcForm> m_acForm;
    std::vector<std::vector<JCOEF>> m_wholeAc; // 64 a block, for rows whose form is Whole
    std::vector<JCOEF> m_window;               // the rows of the last access, whole blocks one after another
    std::vector<JBLOCKROW> m_windowRows;
    JDIMENSION m_start = 0;
    JDIMENSION m_count = 0;
    bool m_dirty = false;
    Band m_band = Band::All;
};

} // namespace

struct JpegScanlineReader::State {
    jpeg_decompress_struct decompress{};
    ErrorManager errors{};
    DeviceSource source{};
    // The coefficient arrays of a progressive picture, for as long as the reader lives.
    std::vector<std::unique_ptr<CompactCoefficients>> coefficients;
    void (*realizeOwnArrays)(j_common_ptr) = nullptr;

    static State *of(j_common_ptr info) { return static_cast<State *>(info->client_data); }

    // What the access is for: writing, the scan being read; reading, the output pass.
    Band bandOfScan(bool writable) const {
        if (!writable || !decompress.progressive_mode)
            return Band::All;
        if (decompress.Ss == 0 && decompress.Se == 0)
            return Band::Dc;
        return decompress.Ss > 0 ? Band::Ac : Band::All;
    }

    // No exception may cross libjpeg's C frames: a failed allocation becomes libjpeg's own
    // out-of-memory error (raised once the handler is left), which ends the reading with false.
    static jvirt_barray_ptr requestArray(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow,
                                         JDIMENSION rows, JDIMENSION maxAccess) {
        State *state = of(info);
        CompactCoefficients *array = nullptr;
        try {
            state->coefficients.push_back(
                std::make_unique<CompactCoefficients>(blocksPerRow, rows, maxAccess));
            array = state->coefficients.back().get();
        } catch (const std::bad_alloc &) {
        }
        if (!array)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
        // libjpeg treats the handle as opaque and gives it back only to accessArray.
        return reinterpret_cast<jvirt_barray_ptr>(array);
    }
    // Nothing to set up for ours (rows are stored as they are written); libjpeg's own sample arrays.
    static void realizeArrays(j_common_ptr info) { of(info)->realizeOwnArrays(info); }
    static JBLOCKARRAY accessArray(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION start,
                                   JDIMENSION count, boolean writable) {
        JBLOCKARRAY rows = nullptr;
        try {
            rows = reinterpret_cast<CompactCoefficients *>(array)->access(
                start, count, writable == TRUE, of(info)->bandOfScan(writable == TRUE));
        } catch (const std::bad_alloc &) {
        }
        if (!rows)
            ERREXIT(info, JERR_OUT_OF_MEMORY);
        return rows;
    }
};

JpegScanlineReader::JpegScanlineReader(QIODevice *device)
    : d(std::make_unique<State>()) {
    d->decompress.err = jpeg_std_error(&d->errors.base);
    d->errors.base.error_exit = exitOnError;
    d->errors.base.output_message = warn;
    jpeg_create_decompress(&d->decompress);
    d->decompress.client_data = d.get();
    jpeg_memory_mgr *memory = d->decompress.mem;
    d->realizeOwnArrays = memory->realize_virt_arrays;
    memory->request_virt_barray = State::requestArray;
    memory->realize_virt_arrays = State::realizeArrays;
    memory->access_virt_barray = State::accessArray;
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
    // Smoothing guesses the coefficients a progressive picture cut short never got, from its
    // neighbours' rows, and reads rows past those it asks the coefficient arrays for (harmless with
    // libjpeg's own arrays, held whole, not with ours). A complete picture is not smoothed anyway.
    d->decompress.do_block_smoothing = FALSE;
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
