// Cost of the preferences store's writes and reads (plain and sealed entries) and of sizing the
// picture-cache box. Run by hand: build/bench/bench_storage
#include "globalData.h"
#include "services/storage/hiveServe.h"
#include "services/storage/objectStore.h"
#include "services/storage/storage.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Returns the mean time of one call, the loop overhead included: 200 rounds taking 50 ms in all
// give 250 us. The round index is handed to the callable so that it can vary what it writes. The
// total is divided by the round count, which must therefore be above zero.
template <typename Fn> double microsecondsPerCall(int rounds, Fn &&call) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        call(i);
    return double(timer.nsecsElapsed()) / 1000.0 / rounds;
}

// Builds the large value for the store. Records differ only in their id and the number in both
// file names, so the size grows evenly with the count.
QJsonArray transferList(int records) {
    QJsonArray list;
    for (int i = 0; i < records; ++i) {
        list.append(QJsonObject{{u"id"_s, i},
                                {u"localPath"_s, u"/home/user/Pictures/shoot/IMG_%1.jpg"_s.arg(i)},
                                {u"remotePath"_s, u"/apps/Tarnwick/1001/原图/未处理原图/IMG_%1.jpg"_s.arg(i)},
                                {u"accessToken"_s, u"121.abcdefabcdefabcdefabcdef.Y3"_s},
                                {u"progress"_s, 0.5},
                                {u"state"_s, 2}});
    }
    return list;
}
} // namespace

int main(int argc, char **argv) {
    // A private home, so the log folder and data folders of this run go away with it.
    QTemporaryDir dir;
    // Set before the application object and the first Storage::instance() call, so a path either
    // of them derives from these variables already points into the temporary folder.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + u"/.local/share"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + u"/.config"_s).toUtf8());
    QCoreApplication app(argc, argv);
    Storage &storage = Storage::instance();
    // main is not a coroutine, so waitFor blocks here until the task has finished; the writes
    // below are timed the same way, with that wait included.
    if (!QCoro::waitFor(storage.init(dir.filePath(u"bench.sqlite"_s)))) {
        std::fprintf(stderr, "%s\n", qPrintable(storage.errorString()));
        return 1;
    }
    const QJsonArray list = transferList(200);
    const int rounds = 200;
    // The index is the stored value, so each round writes something different from the round
    // before.
    std::printf("setData plain text:            %8.1f us\n", microsecondsPerCall(rounds, [&](int i) {
                    QCoro::waitFor(storage.setData(u"MyUserId"_s, i));
                }));
    std::printf("setData sealed token:          %8.1f us\n", microsecondsPerCall(rounds, [&](int i) {
                    QCoro::waitFor(storage.setData(u"MyToken"_s, u"token-%1"_s.arg(i)));
                }));
    // The list was built once beforehand, so the figure leaves out its construction.
    std::printf("setData sealed 200 transfers:  %8.1f us\n", microsecondsPerCall(rounds, [&](int) {
                    QCoro::waitFor(storage.setData(u"TransferList"_s, list));
                }));
    // Reads return directly, without a task to wait for. The two small entries are read 2000 times
    // each, the transfer list only 200 times.
    std::printf("getData plain:                 %8.1f us\n",
                microsecondsPerCall(rounds * 10, [&](int) { storage.getData(u"MyUserId"_s); }));
    std::printf("getData sealed token:          %8.1f us\n",
                microsecondsPerCall(rounds * 10, [&](int) { storage.getData(u"MyToken"_s); }));
    std::printf("getData sealed 200 transfers:  %8.1f us\n",
                microsecondsPerCall(rounds, [&](int) { storage.getData(u"TransferList"_s); }));
    storage.close();

    ObjectStore &store = ObjectStore::instance();
    store.open(dir.filePath(u"objects"_s));
    // Registered before the box is opened and the first CachedImage is put into it.
    store.registerAdapter<CachedImage>();
    ObjectBox *box = store.openBox(u"ordinaryImageBox"_s);
    const int pictures = 5000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pictures; ++i) {
        const QString path = dir.filePath(u"objects/%1.jpg"_s.arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Gives the file its length without writing any content. With 5000 pictures the files add
        // up to 1,000,000,000 bytes, a figure to hold the printed size against.
        file.resize(200'000);
        // The number is padded to six digits, so 42 becomes quorvbaidupan/000042 and text order
        // matches numeric order.
        box->put(u"quorvbaidupan/%1"_s.arg(i, 6, 10, QChar(u'0')), CachedImage{QString::number(i), path});
    }
    std::printf("put %d cache records (+files):  %8.1f ms\n", pictures, double(timer.elapsed()));
    timer.restart();
    // The temporary HiveServe lives until the end of this full expression, so it outlasts the task
    // that waitFor drives.
    const double size = QCoro::waitFor(HiveServe(1024).calculateStorageSize(*box));
    std::printf("calculateStorageSize of %d:    %8.1f ms (%.0f bytes)\n", pictures, double(timer.elapsed()),
                size);
    store.close();
    return 0;
}
