#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Scales a picture that arrives row by row, top to bottom, into an image of the target size, so
// that only the result and a few rows at the source's width are held at once. Each source row is
// added into the target rows it belongs to, and a target row is scaled across once it is
// complete (across after down: fewer rows to scale across when shrinking). Each axis on its own: a
// shrinking axis averages the source pixels each target pixel covers (by their covered share),
// a growing one interpolates linearly between the two nearest, as Qt's smooth scaling does.
class StreamingResampler {
public:
    // `format` is Format_RGB888 or Format_Grayscale8; source rows come in that layout.
    StreamingResampler(QSize source, QSize target, QImage::Format format);

    // The next source row: source.width() pixels of the format's bytes.
    void addRow(const uchar *row);
    // True once every target row is written (after the last source row at the latest).
    bool isComplete() const { return m_nextTargetRow == m_result.height(); }
    const QImage &result() const { return m_result; }

    // For each target pixel along one axis, the source pixels it draws on: `count` of them from
    // `first[i]`, with weights `weights[i * count …]` summing to 1 (zero where it needs fewer).
    struct Filter {
        int count = 0;
        std::vector<int> first;
        std::vector<float> weights;
    };

private:
    template <int Channels> void writeAcross(const float *column, uchar *out) const;

    QImage m_result;
    int m_channels;
    Filter m_columns;
    Filter m_rows;
    // Target rows being summed down (at the source's width), by target row number modulo their
    // count: the rows whose source rows have begun to arrive but not yet all.
    std::vector<std::vector<float>> m_open;
    int m_nextSourceRow = 0;
    int m_nextTargetRow = 0;
};
