#pragma once

#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class BaiduDiskManager;
class QVariantAnimation;

// A grey picture icon on a white square, fading in and out (one second each way) on a light grey
// background: shown while a cloud-disk picture is on its way.
class BlinkingImageIcon : public QWidget {
    Q_OBJECT
public:
    explicit BlinkingImageIcon(QWidget *parent = nullptr);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_opacity = 0.0;
};

// Shows one cloud-disk picture from its local copy (BaiduImageCache): the blinking placeholder
// while the copy is found or downloaded, an error icon when that fails, else the picture, decoded
// off the UI thread. A double click does nothing.
class CachedBaiduImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Shown };
    // How the picture fills the widget: contain, cover or fill.
    enum class Fit { Contain, Cover, Fill };

    CachedBaiduImage(CloudDiskFile entry, std::shared_ptr<BaiduDiskManager> manager,
                     std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt,
                     Fit fit = Fit::Cover, Qt::Alignment alignment = Qt::AlignCenter,
                     QWidget *parent = nullptr);

    // Shows another picture (the lookup starts again).
    void setEntry(CloudDiskFile entry);
    const CloudDiskFile &entry() const { return m_entry; }

    State state() const { return m_state; }
    // The local file shown (empty unless Shown) and why loading failed (empty unless Failed).
    QString localPath() const { return m_localPath; }
    QString error() const { return m_error; }

    QSize sizeHint() const override;

signals:
    void stateChanged(CachedBaiduImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> load(CloudDiskFile entry, std::shared_ptr<BaiduDiskManager> manager,
                           quint64 generation);
    void setState(State state);
    QRect pictureRect() const;

    CloudDiskFile m_entry;
    std::shared_ptr<BaiduDiskManager> m_manager;
    std::optional<double> m_width;
    std::optional<double> m_height;
    Fit m_fit;
    Qt::Alignment m_alignment;
    State m_state = State::Loading;
    QString m_localPath;
    QString m_error;
    QImage m_picture;
    BlinkingImageIcon *m_placeholder;
    quint64 m_generation = 0;
};
