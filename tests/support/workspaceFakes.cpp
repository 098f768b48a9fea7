/*
 * Provides in-memory partners for the workspace code: orders, cloud disk, desktop, chat and
 * transfers. Most answers come from fields a test can set, and calls with effects are recorded for
 * it to check. The cloud disk is different: the AppWorkspaceCloudDisk class runs over a
 * FakeCloudDisk, so its requests act on an in-memory file tree. Uploads through the fake transfers
 * add files to the test disk, where later lookups find them.
 */
#include "workspaceFakes.h"

#include "answerCopy.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kApp = u"/apps/Tarnwick/"_s;

QString parentOf(const QString &path) {
    // Drops the last segment: "/apps/Tarnwick/o1/a.jpg" gives "/apps/Tarnwick/o1".
    return path.section(u'/', 0, -2);
}

} // namespace

// Starts with an order in place, so a test only touches what it cares about. Seller 7 is the same
// id that FakeWorkspaceTransfers::orderSeller answers.
FakeWorkspaceOrders::FakeWorkspaceOrders() {
    SimpleOrderInfoData info;
    info.theme = u"海边写真"_s;
    info.buyerName = u"小林"_s;
    info.sellerId = 7;
    info.buyerId = 8;
    order = info;
}

QCoro::Task<std::optional<QString>> FakeWorkspaceOrders::sellerDiskToken(qint64) {
    // Counted on every call, also when `token` holds nothing.
    ++tokenReads;
    co_return answerCopy(token);
}

QCoro::Task<std::optional<SimpleOrderInfoData>> FakeWorkspaceOrders::orderInfo(qint64) {
    co_return answerCopy(order);
}

QCoro::Task<std::optional<int>> FakeWorkspaceOrders::reworkLimit(qint64) {
    co_return answerCopy(limit);
}

QCoro::Task<std::optional<ServiceLimitData>> FakeWorkspaceOrders::serviceLimit(qint64) {
    co_return answerCopy(quota);
}

QCoro::Task<std::optional<OnlyOrderPhaseData>> FakeWorkspaceOrders::phases(qint64) {
    co_return answerCopy(phase);
}

QCoro::Task<std::optional<QList<RefinedPicListData>>> FakeWorkspaceOrders::displayedRefinedPics(qint64) {
    co_return answerCopy(displayed);
}

QCoro::Task<std::optional<RefinedPicListData>> FakeWorkspaceOrders::lifePhoto(qint64) {
    co_return answerCopy(life);
}

QCoro::Task<bool> FakeWorkspaceOrders::updatePhases(qint64 orderId, int newPhase) {
    phaseUpdates.append({orderId, newPhase});
    // Moves buyer and seller to the same phase, so a later phases() call sees the change. With no
    // phase set, the update is only recorded and still succeeds.
    if (phase) {
        phase->buyerPhaseSort = newPhase;
        phase->sellerPhaseSort = newPhase;
    }
    co_return true;
}

QCoro::Task<qint64> FakeWorkspaceOrders::createOneOriginalPicLog(qint64 orderId,
                                                                 OrderImageRecordServe::OriginalPic pic) {
    records.append({orderId, pic});
    // Hands out the current number and then advances it: at 5 the caller gets 5 and the next
    // record gets 6.
    co_return nextRecordId++;
}

namespace {

// The file name is not stored separately in the result's source but taken as the last segment of
// its path.
netdisk::CloudDiskFile fileOf(const FakeCloudDisk::Entry &entry) {
    netdisk::CloudDiskFile file;
    file.fsId = entry.fsId;
    file.path = entry.path;
    file.serverFilename = entry.path.section(u'/', -1);
    file.size = entry.size;
    file.category = entry.category;
    return file;
}

} // namespace

WorkspaceTestDisk::WorkspaceTestDisk()
    : m_fake(std::make_shared<FakeCloudDisk>()) {
    // The order matters: the disk is built over *m_clients, so the clients must exist first.
    m_clients = makeClients();
    m_disk = std::make_unique<AppWorkspaceCloudDisk>(*m_clients);
}

// Each call gives new clients that share m_fake, so they see the same files as the first ones. The
// ".invalid" names are reserved and never resolve, so a request that got past the fake could not
// reach a real server.
std::unique_ptr<CloudDiskClients> WorkspaceTestDisk::makeClients() const {
    netdisk::Endpoints endpoints;
    endpoints.apiBaseUrl = QUrl(u"https://disk.invalid/"_s);
    endpoints.uploadBaseUrl = QUrl(u"https://upload.invalid/"_s);
    return std::make_unique<CloudDiskClients>(endpoints, m_fake);
}

WorkspaceTestDisk::~WorkspaceTestDisk() {
    // The destructor body runs before the members are destroyed, so the clients and the disk still
    // exist at this point.
    m_fake->release();
}

WorkspaceCloudDisk &WorkspaceTestDisk::disk() {
    return *m_disk;
}

QString WorkspaceTestDisk::pathOf(const QString &orderDir, const QString &variant, const QString &folder,
                                  const QString &name) {
    // Order folder "o1", variant "原图", folder "已精修" and name "a.jpg" give
    // "/apps/Tarnwick/o1/原图/已精修/a.jpg".
    return kApp + orderDir + u'/' + variant + u'/' + folder + u'/' + name;
}

netdisk::CloudDiskFile WorkspaceTestDisk::add(const QString &orderDir, const QString &variant,
                                              const QString &folder, const QString &name, qint64 size) {
    return fileOf(m_fake->addFile(pathOf(orderDir, variant, folder, name), size));
}

// The "压缩" copy is added in either case; without an original the picture exists in that variant
// alone.
void WorkspaceTestDisk::addPicture(const QString &orderDir, const QString &folder, const QString &name,
                                   bool withOriginal) {
    if (withOriginal)
        add(orderDir, u"原图"_s, folder, name, 4'096'000);
    add(orderDir, u"压缩"_s, folder, name, 300'000);
}

QStringList WorkspaceTestDisk::namesIn(const QString &orderDir, const QString &variant,
                                       const QString &folder) const {
    const QString dir = kApp + orderDir + u'/' + variant + u'/' + folder;
    QStringList names;
    for (const QString &path : m_fake->pathsUnder(dir)) {
        const std::optional<FakeCloudDisk::Entry> entry = m_fake->find(path);
        // Keeps only files lying directly in the folder, leaving out subfolders and what is inside
        // them.
        if (parentOf(path) == dir && entry && !entry->isDir)
            names.append(path.section(u'/', -1));
    }
    // Sorted so that a test can compare against a fixed list, whatever order the fake returns.
    names.sort();
    return names;
}

std::optional<netdisk::CloudDiskFile> WorkspaceTestDisk::find(const QString &path) const {
    const std::optional<FakeCloudDisk::Entry> entry = m_fake->find(path);
    if (!entry)
        return std::nullopt;
    return fileOf(*entry);
}

int WorkspaceTestDisk::listings() const {
    return m_fake->calls(u"imagelist"_s);
}

int WorkspaceTestDisk::moves() const {
    return m_fake->calls(u"filemanager"_s);
}

QCoro::Task<QList<TransfersModel>>
FakeWorkspaceDesktop::pickUploads(ObservableList<BGUploadDataModel> &previewList, QString, QString,
                                  qint64 orderId, bool refined) {
    // Works on a copy, so marking the records leaves `picked` ready for another call.
    QList<TransfersModel> records = picked;
    for (TransfersModel &task : records) {
        if (task.baiduTask)
            task.baiduTask->isRefinedPic = refined;
        // Each record gets a preview entry of its own, with the local path filling both of the
        // first two fields.
        previewList.update([&](QList<BGUploadDataModel> &list) {
            list.append({task.path, task.path, orderId, task.title});
        });
    }
    co_return answerCopy(records);
}

QCoro::Task<bool> FakeWorkspaceDesktop::confirm(QString text) {
    // The question is noted before the answer is given, so it is on record for a refusal as well.
    confirmations.append(text);
    co_return answerCopy(confirmAnswer);
}

QCoro::Task<std::optional<QString>> FakeWorkspaceDesktop::chooseSaveFile(QString title, QString) {
    dialogTitles.append(title);
    co_return answerCopy(saveFile);
}

QCoro::Task<std::optional<QString>> FakeWorkspaceDesktop::chooseFolder(QString title) {
    dialogTitles.append(title);
    co_return answerCopy(folder);
}

QCoro::Task<bool> FakeWorkspaceChat::sendGroupMessage(QString groupId, QString text) {
    sent.append({groupId, text});
    co_return true;
}

QCoro::Task<std::optional<CloudSpaceInfoData>> FakeWorkspaceTransfers::cloudUsage() {
    co_return std::nullopt;
}

QCoro::Task<std::optional<UploadUrlsModel>> FakeWorkspaceTransfers::uploadToBucket(QString, ByteProgress) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<BaiduImageFile>>
FakeWorkspaceTransfers::uploadToCloudDisk(BaiduTransferTask task, QString file, FractionProgress onProgress) {
    // Checked first, so a failing upload reports no progress and leaves nothing on the disk.
    if (failingUploads.contains(file))
        co_return std::nullopt;
    if (onProgress)
        onProgress(1.0, false);
    const QString name = QFileInfo(file).fileName();
    // A task without an order folder name uses an empty one, and a task without the refined flag
    // counts as not refined.
    const QString dir = task.orderDirName.value_or(QString());
    const QString stage = task.isRefinedPic.value_or(false) ? u"已精修"_s : u"未处理原图"_s;
    BaiduImageFile picture;
    // Both variants are stored under the same stage and name: "/x/a.jpg" for order folder "o1",
    // not refined, ends up as "o1/原图/未处理原图/a.jpg" and "o1/压缩/未处理原图/a.jpg".
    picture.oriFile = m_disk.add(dir, u"原图"_s, stage, name, 5'120'000);
    picture.file = m_disk.add(dir, u"压缩"_s, stage, name);
    co_return answerCopy(picture);
}

QCoro::Task<bool> FakeWorkspaceTransfers::downloadUrl(QUrl, QString, bool, qint64, ByteProgress) {
    co_return false;
}

// Only records the request; nothing is written at savePath, so a test should look at `downloads`
// and not for a file. A task without a media item fails and is not recorded.
QCoro::Task<bool> FakeWorkspaceTransfers::downloadFromCloudDisk(BaiduTransferTask task, bool needWatermark,
                                                                QString savePath, qint64,
                                                                FractionProgress onProgress) {
    if (!task.mediaItem)
        co_return false;
    downloads.append({*task.mediaItem, needWatermark, savePath});
    if (onProgress)
        onProgress(1.0, false);
    co_return true;
}

QCoro::Task<std::optional<qint64>> FakeWorkspaceTransfers::orderSeller(qint64) {
    co_return 7;
}

QCoro::Task<std::optional<CloudDiskFile>> FakeWorkspaceTransfers::findCloudDiskFile(QString, QString path,
                                                                                    std::optional<qint64>) {
    // Looks up by path alone; the token and the optional number play no part.
    co_return m_disk.find(path);
}

// Builds an upload record for a file that need not exist, as the size and dimensions are fixed and
// only the path's text is used. The size equals that of the original which uploadToCloudDisk adds.
TransfersModel workspaceUploadRecord(qint64 orderId, const QString &orderDir, const QString &path) {
    TransfersModel record;
    // Order 12 with "/x/a.jpg" gives "12/x/a.jpgtrue", so the same order and path always produce
    // the same id.
    record.id = QString::number(orderId) + path + u"true"_s;
    record.isBaiduDisk = true;
    record.orderId = orderId;
    record.title = QFileInfo(path).fileName();
    record.path = path;
    record.savePath = path;
    record.isUpload = true;
    record.imgSize = 5'120'000;
    record.imgWidth = 4000;
    record.imgHeight = 3000;
    BaiduTransferTask task;
    task.accessToken = u"disk-token"_s;
    task.orderDirName = orderDir;
    task.isRefinedPic = false;
    record.baiduTask = task;
    return record;
}
