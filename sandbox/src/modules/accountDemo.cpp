/*
 * Fills a sandbox with demo accounts, pictures and client releases, and describes the accounts for
 * the console. seed() writes the pictures first, because the profiles refer to them, and then
 * treats the seller, the buyer and each platform's release separately, skipping what is already
 * there. A stored password is the mark of a seeded account: seed() and describe() both test for it
 * rather than for profile data. Failures to create the folder or a file are thrown as ApiError.
 */
#include "accountDemo.h"

#include "accountStore.h"
#include "core/apiError.h"
#include "demoUsers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The buffer writes straight into bytes, so the encoded picture is complete there once save()
// returns.
QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An existing file is kept, so a picture replaced by hand survives the next seeding. QSaveFile
// puts the file in place only on commit(); a failed write therefore leaves no partial picture that
// the existence test would accept next time.
void writeFile(const QString &path, const QByteArray &bytes) {
    if (QFile::exists(path))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ApiError::internal(u"cannot write "_s + path);
}

} // namespace

// hue is an HSV angle from 0 to 359; saturation and brightness are fixed, so avatars differ in hue
// alone.
QByteArray AccountDemo::avatarPng(int hue) {
    QImage image(128, 128, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the corners outside the circle need this fill to be
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(hue, 140, 230));
    painter.drawEllipse(QRectF(0, 0, 128, 128));
    // A head-and-shoulders figure, drawn without any font.
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QRectF(44, 24, 40, 40));
    // The shoulders reach down to y = 144, past the 128-pixel edge, so just the upper part of the
    // ellipse shows.
    painter.drawEllipse(QRectF(24, 72, 80, 72));
    // Painting has to be finished before the image is encoded.
    painter.end();
    return png(image);
}

QByteArray AccountDemo::watermarkPng() {
    // A camera mark on a transparent ground, wider than high like most studio marks.
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline: 14 pixels of width make the camera body span x = 143 to
    // 457 instead of 150 to 450, still inside the image.
    painter.setPen(QPen(QColor(255, 255, 255, 220), 14));
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRoundedRect(QRectF(150, 80, 300, 190), 30, 30);
    painter.drawRect(QRectF(240, 40, 120, 40));
    painter.setBrush(QColor(255, 255, 255, 120));
    // The lens sits at the middle of the body: 80 + 190 / 2 = 175.
    painter.drawEllipse(QPointF(300, 175), 62, 62);
    painter.setBrush(QColor(126, 145, 250, 200));
    painter.drawEllipse(QPointF(300, 175), 28, 28);
    painter.end();
    return png(image);
}

void AccountDemo::seed(AccountStore &store, const QString &mediaDir) {
    if (!QDir().mkpath(mediaDir))
        throw ApiError::internal(u"cannot create "_s + mediaDir);
    // Stored as a path without host and port, which the account module adds. It must match
    // mediaPrefix there, the route that serves these files.
    const QString media = u"/sandbox-media/account/"_s;

    writeFile(mediaDir + u"/avatar-seller.png"_s, avatarPng(220));
    writeFile(mediaDir + u"/avatar-buyer.png"_s, avatarPng(20));
    writeFile(mediaDir + u"/watermark-seller.png"_s, watermarkPng());

    // The profile is written along with the first password, so later edits to it are not
    // overwritten by another seeding.
    if (!store.hasPassword(DemoUsers::sellerId)) {
        store.setPassword(DemoUsers::sellerId, QString::fromUtf16(sellerPassword));
        store.updateProfile(DemoUsers::sellerId,
                            {{u"avatar_url"_s, QString(media + u"avatar-seller.png"_s)},
                             {u"watermark_url"_s, QString(media + u"watermark-seller.png"_s)},
                             {u"location"_s, u"上海"_s},
                             {u"email"_s, u"studio@tarnwick.example"_s},
                             {u"intro"_s, u"婚纱、写真与街拍，十年摄影经验。"_s},
                             {u"work"_s, u"摄影师"_s},
                             {u"style"_s, u"日系清新"_s},
                             {u"accum_sell"_s, 128},
                             {u"num_fans"_s, 2046},
                             {u"chapters"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"title"_s, u"婚纱"_s}},
                                                        QJsonObject{{u"id"_s, 2}, {u"title"_s, u"写真"_s}}}},
                             {u"recent_phx_judge"_s, u"4.8"_s},
                             {u"identity_verification"_s, true},
                             {u"is_realname_verified"_s, true}});
    }
    if (!store.hasPassword(DemoUsers::buyerId)) {
        store.setPassword(DemoUsers::buyerId, QString::fromUtf16(buyerPassword));
        store.updateProfile(DemoUsers::buyerId, {{u"avatar_url"_s, QString(media + u"avatar-buyer.png"_s)},
                                                 {u"location"_s, u"杭州"_s},
                                                 {u"email"_s, u"chen@tarnwick.example"_s},
                                                 {u"accum_buy"_s, 3}});
    }
    // Each platform is tested on its own, so a release set through the helper route stays while
    // missing ones are filled in.
    for (const QString &platform : {u"linux"_s, u"windows"_s, u"macos"_s}) {
        if (store.release(platform))
            continue;
        AccountStore::Release release;
        release.platform = platform;
        release.version = QString::fromUtf16(releaseVersion);
        // The backend sends line breaks in release notes as the two characters "\" and "n".
        release.updateContent = u"1. 订单图片支持批量下载\\n2. 修复传输列表偶尔不刷新的问题"_s;
        store.setRelease(release);
    }
}

QString AccountDemo::describe(const AccountStore &store) {
    if (!store.hasPassword(DemoUsers::sellerId))
        return {};
    // Each arg() call fills the lowest numbers still open, so the calls must follow the order of
    // the placeholders: the first takes %1 and %2, the next %3, then %4 to %6 together, %7 and %8.
    return u"Demo seller: phone %1, password %2 (user %3, %4)\nDemo buyer:  phone %5, password %6 (user %7, %8)"_s
        .arg(QString::fromUtf16(DemoUsers::sellerPhone), QString::fromUtf16(sellerPassword))
        .arg(DemoUsers::sellerId)
        .arg(QString::fromUtf16(DemoUsers::sellerName), QString::fromUtf16(DemoUsers::buyerPhone),
             QString::fromUtf16(buyerPassword))
        .arg(DemoUsers::buyerId)
        .arg(QString::fromUtf16(DemoUsers::buyerName));
}
