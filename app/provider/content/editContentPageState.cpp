/*
 * Holds the content editor's working copy of a post and carries it from loading to saving. load()
 * fills the fields, the setters and picture calls change them, and postContent() checks them,
 * saves the post and then saves its pictures under the id that came back. Uploads and saves may
 * outlast this object, so the progress callbacks and the resumed save check that it still exists
 * before touching it. m_runningUploads ties the uploads together: it counts toward the picture
 * limit and decides when uploading is over.
 */
#include "provider/content/editContentPageState.h"

#include "globalData.h"
#include "provider/common/appEvents.h"
#include "provider/content/contentEditBackend.h"
#include "services/constantData/constantUserId.h"
#include "utils/taskUtils.h"

#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

EditContentPageState::EditContentPageState(qint64 contentId, std::shared_ptr<ContentEditBackend> backend,
                                           AppEvents &events, QObject *parent)
    : QObject(parent)
    , m_contentId(contentId)
    , m_backend(std::move(backend))
    , m_events(events) {}

EditContentPageState::~EditContentPageState() = default;

QCoro::Task<> EditContentPageState::load() {
    if (m_contentId == 0)
        co_return;
    auto request = whileAlive(this, m_backend->contentForPost(m_contentId));
    const std::optional<InitEditContentInfoData> post = co_await request;
    if (!post)
        co_return;
    m_title = post->title;
    m_body = post->content;
    m_photoLocationDesc = post->photoLocationDesc;
    m_photoLocationId = post->photoLocationId;
    m_singlePriceText = QString::number(post->singleImgPrice);
    m_groupPriceText = QString::number(post->groupImgPrice);
    m_roleCode = post->roleCode;
    // Pictures the user added while the post was loading stay, after the post's own.
    QList<ContentImageUrlData> pictures;
    for (const EditAttachPicture &picture : post->attachPicture)
        pictures.append({picture.url, picture.compressedImgUrl, picture.size});
    m_pictures = pictures + m_pictures;
    emit loaded();
    emit picturesChanged();
}

std::optional<QString> EditContentPageState::refusePick(qsizetype picturesOnPage,
                                                        const QList<qint64> &sizesInBytes) {
    for (qint64 bytes : sizesInBytes) {
        // Whole KiB are compared and the rest is dropped: 104,858,623 bytes give 102,400 and pass,
        // one byte more gives 102,401 and is refused.
        if (bytes / 1024 > maxPictureKiB)
            return u"文件大小不能超过100M"_s;
    }
    // With 28 pictures on the page a pick of 2 makes 30 and passes; a pick of 3 is refused as a
    // whole.
    if (picturesOnPage + sizesInBytes.size() > maxPictures)
        return u"最多上传30张，请重新选择"_s;
    return std::nullopt;
}

void EditContentPageState::setUploading(bool uploading, double progress) {
    m_isUploading = uploading;
    m_uploadProgress = progress;
    emit uploadChanged();
}

bool EditContentPageState::addPictures(const QStringList &files) {
    if (files.isEmpty())
        return false;
    QList<qint64> sizes;
    for (const QString &file : files)
        sizes.append(QFileInfo(file).size());
    // Pictures of a batch still uploading will join the page too.
    if (const std::optional<QString> problem = refusePick(m_pictures.size() + m_runningUploads, sizes)) {
        m_events.showErrorToast(*problem);
        return false;
    }
    emit uploadsStarted();
    for (const QString &file : files) {
        // Counted before the upload is asked for, so another pick made meanwhile sees this place
        // as taken; the completion callback gives it back.
        ++m_runningUploads;
        const QPointer<EditContentPageState> self(this);
        auto upload = m_backend->uploadPicture(file, [self](qint64 sent, qint64 total) {
            // A total of 0 gives no fraction, so such a report is skipped; a report that arrives
            // after the state is gone finds self null.
            if (self && total > 0)
                self->setUploading(true, double(sent) / double(total));
        });
        runFor(this, std::move(upload), [this](std::optional<ContentImageUrlData> picture) {
            // The count drops for a failure as well as a success; otherwise one failed upload
            // would leave the uploading flag set and a place taken.
            --m_runningUploads;
            if (picture) {
                m_pictures.append(*picture);
                emit picturesChanged();
            } else {
                m_events.showErrorToast(u"上传失败"_s);
            }
            if (m_runningUploads == 0)
                setUploading(false, m_uploadProgress);
        });
    }
    return true;
}

void EditContentPageState::movePicture(int from, int to) {
    // An index outside the list or a move onto itself changes nothing and emits nothing. Moving 2
    // to 0 turns A, B, C into C, A, B, which makes C the cover.
    if (from < 0 || from >= m_pictures.size() || to < 0 || to >= m_pictures.size() || from == to)
        return;
    m_pictures.move(from, to);
    emit picturesChanged();
}

void EditContentPageState::removePicture(int index) {
    if (index < 0 || index >= m_pictures.size())
        return;
    m_pictures.removeAt(index);
    emit picturesChanged();
}

// Surrounding spaces are ignored, so " 12 " gives 12, while an empty text, "1.5" or a number too
// large for int gives 0, which inputProblem() refuses.
int EditContentPageState::priceOf(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<QString> EditContentPageState::inputProblem() const {
    if (m_title.isEmpty())
        return u"标题不能为空"_s;
    if (m_body.isEmpty())
        return u"正文内容不能为空"_s;
    // postContent() takes the cover from the first picture without looking again, so it depends on
    // this check.
    if (m_pictures.isEmpty())
        return u"请上传至少一张图片"_s;
    if (priceOf(m_singlePriceText) <= 0)
        return u"单张价格不能低于1积分"_s;
    if (priceOf(m_groupPriceText) <= 0)
        return u"套图价格不能低于1积分"_s;
    return std::nullopt;
}

QCoro::Task<bool> EditContentPageState::postContent(int status) {
    if (m_isPosting)
        co_return false;
    if (const std::optional<QString> problem = inputProblem()) {
        m_events.showErrorToast(*problem);
        co_return false;
    }
    // Set before the first co_await, so a second call made while the save is waiting is turned
    // away above.
    m_isPosting = true;
    emit postingChanged(true);
    const QPointer<EditContentPageState> self(this);
    const int latestLocationId = GlobalData::instance().latestLocationId.value();
    ContentInfoToSave info;
    info.content = m_body;
    info.contentId = m_contentId;
    info.coverUrl = m_pictures.first().compressedImageUrl;
    info.groupImgPrice = priceOf(m_groupPriceText);
    info.keywords = m_title + u","_s + m_body;
    info.photoLocationId = m_photoLocationId != 0 ? m_photoLocationId : latestLocationId;
    info.postLocationId = latestLocationId;
    info.roleCode = m_roleCode;
    info.singleImgPrice = priceOf(m_singlePriceText);
    info.status = status;
    info.title = m_title;
    info.userId = ConstantUserId::currentUserId();
    // The save works on copies: edits made while it runs do not reach it, and the pictures and
    // backend remain usable if this object is destroyed meanwhile.
    const QList<ContentImageUrlData> pictures = m_pictures;
    const std::shared_ptr<ContentEditBackend> backend = m_backend;
    auto save = backend->saveContent(info);
    const qint64 savedId = co_await save;
    if (savedId != 0) {
        // The post stands; a failure to save its pictures is not the user's to act on here.
        auto savePictures = backend->savePictures(savedId, info.singleImgPrice, pictures);
        co_await savePictures;
    }
    // Members are used again from here on, so a destroyed state ends the call; the caller still
    // learns whether the post was saved.
    if (!self)
        co_return savedId != 0;
    m_isPosting = false;
    emit postingChanged(false);
    if (savedId == 0)
        co_return false;
    m_events.showSuccessToast(status == draftStatus ? u"存为草稿成功"_s : u"发布成功"_s);
    co_return true;
}
