#pragma once

#include <QWidget>

// Laid over a page while a picture uploads: the page darkened (black at 50 %) and, in the
// middle, a white 150 × 150 card with a round progress indicator and "上传进度: N%". While no
// upload runs it shows nothing and lets every click through to the page.
//
// It covers its parent and follows the parent's size; the editors create one over their page
// and feed it the upload's progress.
class UploadProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardSize = 150;
    static constexpr int cardRadius = 8;
    static constexpr int indicatorSize = 64;

    explicit UploadProgressOverlay(QWidget *parent);

    double progress() const { return m_progress; }
    bool isUploading() const { return m_uploading; }
    // The fraction sent, 0 to 1 (values outside are held to the range).
    void setProgress(double progress);
    void setUploading(bool uploading);

    // "上传进度: " + the rounded percentage + "%".
    static QString progressText(double progress);
    // The card's rectangle inside the overlay.
    QRect cardRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_progress = 0;
    bool m_uploading = false;
};
