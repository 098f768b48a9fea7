#pragma once

#include "services/baiduDisk/baiduImageFile.h"

#include "imagecache/imageDecoding.h"
#include "imagecache/networkImageCache.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

#include <memory>

class BaiduDiskManager;

// Cloud-disk pictures for painting delegates: one image cache over a CloudDiskImageSource of one
// account. A delegate asks in paint() for the picture of a row at the size it draws; the answer is
// the decoded picture or nothing yet, and once the picture is there (or has failed) rowChanged
// names the row to repaint. Decoding runs off the UI thread at that size, one picture is fetched
// once however many rows and sizes show it, memory stays within its bound, and only a few
// pictures load at once: the rows asked last (those on screen) first, rows scrolled past later or
// not at all.
class CloudDiskPictures : public QObject {
    Q_OBJECT
public:
    // Four at once: each picture costs a metadata call and a download on the cloud disk.
    static ImageCacheLimits defaultLimits();

    explicit CloudDiskPictures(std::shared_ptr<BaiduDiskManager> manager,
                               ImageCacheLimits limits = defaultLimits(), QObject *parent = nullptr);

    struct Picture {
        QImage image;        // null until it is there
        bool failed = false; // no picture for now: draw the broken placeholder
    };
    // For paint(): the picture of `entry` for the cell at `row`, `size` logical pixels.
    Picture picture(const QModelIndex &row, const CloudDiskFile &entry, QSize size, qreal devicePixelRatio,
                    ImageFit fit = ImageFit::Crop);

    NetworkImageCache &cache() { return m_cache; }

signals:
    // The picture `row` waited for is there or has failed.
    void rowChanged(const QModelIndex &row);

private:
    struct Asked {
        QPersistentModelIndex row;
        ImageRequest request;
    };
    void settle(const QUrl &url, bool failed);

    NetworkImageCache m_cache;
    QHash<QUrl, QList<Asked>> m_asked;
};
