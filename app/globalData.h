#pragma once

#include "models/baiduDisk/baiduDiskAuthData.h"
#include "services/storage/objectStore.h"
#include "utils/observable.h"

#include <QPointer>
#include <QString>
#include <QStringList>

// Process-wide values several parts of the client share. Created on first use, never destroyed.
class GlobalData {
public:
    static GlobalData &instance();

    // Picture file extensions the pickers offer, in this order.
    const QStringList allowedExtensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("raw"),
    };

    BaiduDiskAuthData baiduDiskAuthData;

    Observable<QString> province;
    Observable<QString> city;
    Observable<int> latestLocationId{238};

    // Picture-cache boxes, opened by HiveServe::init(); null before that and after the object
    // store closes.
    QPointer<ObjectBox> ordinaryimageBox;
    QPointer<ObjectBox> everlastingimageBox;

    Observable<int> tximTotalUnreadMessageCount{0};
    Observable<int> tximTotalUnreadFriendApplicationCount{0};

private:
    GlobalData() = default;
};
