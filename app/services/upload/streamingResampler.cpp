#include "services/upload/streamingResampler.h"

#include <algorithm>
#include <cmath>

namespace {

using Filter = StreamingResampler::Filter;

// The source pixels of target pixel `i` and their weights, before padding to a common count.
std::vector<float> sharesOf(int i, double scale, int sourceLength, int *first) {
    std::vector<float> shares;
    if (scale >= 1) {
        // The target pixel covers [begin, end) of the source.
        const double begin = i * scale;
        const double end = std::min((i + 1) * scale, double(sourceLength));
        *first = int(begin);
        for (int s = *first; s < end; ++s)
            shares.push_back(float((std::min(s + 1.0, end) - std::max(double(s), begin)) / scale));
    } else {
        // Pixel centres line up: target centre i + 0.5 lies at source position (i + 0.5) × scale.
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, sourceLength - 1.0);
        *first = int(centre);
        const float fraction = float(centre - *first);
        shares.push_back(1 - fraction);
        if (fraction > 0)
            shares.push_back(fraction);
    }
    // Exact up to rounding; normalised, a flat area stays exactly flat.
    float sum = 0;
    for (const float share : shares)
        sum += share;
    for (float &share : shares)
        share /= sum;
    return shares;
}

// Every target pixel gets the same number of weights, so the inner loops have one length; the
// window is moved left at the far edge so that it never reads past the source.
Filter filterFor(int sourceLength, int targetLength) {
    const double scale = double(sourceLength) / targetLength;
    const auto length = size_t(targetLength);
    std::vector<std::vector<float>> shares(length);
    std::vector<int> firsts(length);
    Filter filter;
    for (int i = 0; i < targetLength; ++i) {
        shares[size_t(i)] = sharesOf(i, scale, sourceLength, &firsts[size_t(i)]);
        filter.count = std::max(filter.count, int(shares[size_t(i)].size()));
    }
    filter.first.resize(length);
    filter.weights.assign(length * size_t(filter.count), 0.0f);
    for (int i = 0; i < targetLength; ++i) {
        const int first = std::min(firsts[size_t(i)], sourceLength - filter.count);
        filter.first[size_t(i)] = first;
        float *weights = filter.weights.data() + size_t(i) * size_t(filter.count);
        std::copy(shares[size_t(i)].begin(), shares[size_t(i)].end(), weights + (firsts[size_t(i)] - first));
    }
    return filter;
}

// How many target rows at most are open at once: those whose source rows include one source row.
int mostOpen(const Filter &rows, int sourceLength) {
    std::vector<int> change(size_t(sourceLength) + 1, 0);
    for (const int first : rows.first) {
        ++change[size_t(first)];
        --change[size_t(first + rows.count)];
    }
    int open = 0;
    int most = 1;
    for (const int delta : change)
        most = std::max(most, open += delta);
    return most;
}

} // namespace

StreamingResampler::StreamingResampler(QSize source, QSize target, QImage::Format format)
    : m_result(target, format)
    , m_channels(m_result.depth() / 8)
    , m_columns(filterFor(source.width(), target.width()))
    , m_rows(filterFor(source.height(), target.height()))
    , m_open(size_t(mostOpen(m_rows, source.height())),
             std::vector<float>(size_t(source.width()) * size_t(m_channels))) {}

template <int Channels> void StreamingResampler::writeAcross(const float *column, uchar *out) const {
    const int count = m_columns.count;
    const float *weights = m_columns.weights.data();
    for (const int first : m_columns.first) {
        const float *in = column + size_t(first) * Channels;
        float value[Channels] = {};
        for (int t = 0; t < count; ++t)
            for (int c = 0; c < Channels; ++c)
                value[c] += weights[t] * in[t * Channels + c];
        // Weights are positive and sum to 1: every value lies within 0 … 255 up to rounding.
        for (int c = 0; c < Channels; ++c)
            *out++ = uchar(std::min(value[c] + 0.5f, 255.0f));
        weights += count;
    }
}

void StreamingResampler::addRow(const uchar *row) {
    const int source = m_nextSourceRow++;
    for (int target = m_nextTargetRow; target < m_result.height(); ++target) {
        const int first = m_rows.first[size_t(target)];
        if (first > source)
            break;
        std::vector<float> &sum = m_open[size_t(target) % m_open.size()];
        if (first == source)
            std::fill(sum.begin(), sum.end(), 0.0f);
        const float weight = m_rows.weights[size_t(target) * size_t(m_rows.count) + size_t(source - first)];
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += weight * row[i];
        if (source == first + m_rows.count - 1) {
            // Its last source row: target rows complete in order, this one is the next.
            if (m_channels == 1)
                writeAcross<1>(sum.data(), m_result.scanLine(target));
            else
                writeAcross<3>(sum.data(), m_result.scanLine(target));
            ++m_nextTargetRow;
        }
    }
}
