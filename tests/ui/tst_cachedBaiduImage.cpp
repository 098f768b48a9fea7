/*
 * Checks how CachedBaiduImage shows a cached picture, swaps it for another and reports a failed
 * download. initTestCase() prepares storage and the disk manager once for the whole class, and
 * cachedEntry() puts a small one-coloured PNG into the global image box and returns the disk entry
 * that leads to it. The tests wait for the view's state and then read pixels from a grab. The
 * blinking placeholder is tested alone, without the manager.
 */
#include "controls/baiduDisk/cachedBaiduImage.h"

#include "globalData.h"
#include "models/hiveAdapter/cachedImage.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/baiduImageCache.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/hiveServe.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The view without a cloud disk: the deployment's default address has nobody listening, so
// anything not in the cache fails, and what the cache holds shows without any request.
class CachedBaiduImageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsCachedPicture();
    void showsErrorWhenDownloadFails();
    void placeholderBlinks();

private:
    CloudDiskFile cachedEntry(const QString &cloudPath, QColor color);

    // Declared before m_manager, which is built on it, and therefore destroyed after it.
    CloudDiskClients m_clients;
    std::shared_ptr<BaiduDiskManager> m_manager;
    std::unique_ptr<HiveServe> m_hive;
    QTemporaryDir m_dir;
};

void CachedBaiduImageTest::initTestCase() {
    DeploymentSettings::reset();
    m_hive = std::make_unique<HiveServe>(200);
    // waitFor() runs an event loop until the coroutine ends, so the storage is ready before the
    // first test.
    QVERIFY(QCoro::waitFor(m_hive->init()));
    m_manager = std::make_shared<BaiduDiskManager>(m_clients, u"token"_s);
}

CloudDiskFile CachedBaiduImageTest::cachedEntry(const QString &cloudPath, QColor color) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(color);
    // Hashing the full path keeps the files apart: both test pictures are called IMG_1.jpg and
    // differ only in their folders.
    const QString local = m_dir.filePath(QString::number(qHash(cloudPath)) + u".png"_s);
    image.save(local);
    const QString key = BaiduImageCache::cacheKey(cloudPath);
    GlobalData::instance().ordinaryimageBox->put(key, CachedImage{key, local});
    CloudDiskFile entry;
    // The same id for each entry, so red and blue can be told apart only by path.
    entry.fsId = 1;
    entry.path = cloudPath;
    return entry;
}

void CachedBaiduImageTest::showsCachedPicture() {
    const CloudDiskFile red = cachedEntry(u"/apps/Tarnwick/1_A/压缩/未处理原图/IMG_1.jpg"_s, Qt::red);
    CachedBaiduImage view(red, m_manager, 100.0, 100.0, CachedBaiduImage::Fit::Cover);
    view.show();
    QTRY_COMPARE(view.state(), CachedBaiduImage::State::Shown);
    QVERIFY(view.localPath().endsWith(u".png"_s));
    QCOMPARE(view.grab().toImage().pixelColor(50, 50), QColor(Qt::red));
    QCOMPARE(view.size(), QSize(100, 100));

    // Another entry replaces the picture.
    view.setEntry(cachedEntry(u"/apps/Tarnwick/2_B/压缩/未处理原图/IMG_1.jpg"_s, Qt::blue));
    // The colour below is read once, without retrying, so the state must not be Shown while the
    // red picture is still up.
    QTRY_COMPARE(view.state(), CachedBaiduImage::State::Shown);
    QCOMPARE(view.grab().toImage().pixelColor(50, 50), QColor(Qt::blue));
}

void CachedBaiduImageTest::showsErrorWhenDownloadFails() {
    CloudDiskFile missing;
    missing.fsId = 99;
    missing.path = u"/apps/Tarnwick/3_C/压缩/未处理原图/IMG_9.jpg"_s;
    CachedBaiduImage view(missing, m_manager, 80.0, 60.0);
    view.show();
    // Read before the event loop runs again, so the failure cannot have arrived yet.
    QCOMPARE(view.state(), CachedBaiduImage::State::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(view.state(), CachedBaiduImage::State::Failed, 20000);
    QVERIFY2(view.error().startsWith(u"Failed to download image: "_s), qPrintable(view.error()));
    QVERIFY(!GlobalData::instance().everlastingimageBox->contains(BaiduImageCache::cacheKey(missing.path)));
    // The error icon is drawn (red strokes), not the picture.
    const QImage shot = view.grab().toImage();
    // One pixel strong in red and weak in green is enough. Grey or white cannot match, because
    // their green is as high as their red.
    bool reddish = false;
    for (int y = 0; y < shot.height() && !reddish; ++y)
        for (int x = 0; x < shot.width() && !reddish; ++x)
            reddish = shot.pixelColor(x, y).red() > 180 && shot.pixelColor(x, y).green() < 120;
    QVERIFY(reddish);
}

void CachedBaiduImageTest::placeholderBlinks() {
    BlinkingImageIcon icon;
    icon.resize(60, 60);
    icon.show();
    // Waiting for the high value first and the low one second proves that the opacity really falls
    // again.
    QTRY_VERIFY(icon.opacity() > 0.8);
    QTRY_VERIFY(icon.opacity() < 0.2);
    QCOMPARE(icon.grab().toImage().pixelColor(1, 1), QColor(0xEE, 0xEE, 0xEE));
}

TW_TEST_WIDGETS_MAIN(CachedBaiduImageTest)
#include "tst_cachedBaiduImage.moc"
