#pragma once

#include "models/content/contentImageData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppEvents;
class ContentEditBackend;

// What the content editor knows and decides, without its widgets: the post's pictures (the first
// is the cover), title, body, prices and location, the checks on picked pictures, the uploads of
// one batch side by side, and saving the post once (draft or published) and then its pictures.
//
// Messages go out as toasts through `events`; the page shows the rest.
class EditContentPageState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxPictureKiB = 102'400; // 100 MiB
    static constexpr int maxPictures = 30;
    static constexpr int maxTitleLength = 20;
    static constexpr int maxBodyLength = 2000;
    static constexpr int draftStatus = 1;
    static constexpr int publishedStatus = 0;

    // `contentId` 0 is a new post. `events` must outlive the state.
    EditContentPageState(qint64 contentId, std::shared_ptr<ContentEditBackend> backend, AppEvents &events,
                         QObject *parent = nullptr);
    ~EditContentPageState() override;

    qint64 contentId() const { return m_contentId; }
    const QList<ContentImageUrlData> &pictures() const { return m_pictures; }
    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    qint64 photoLocationId() const { return m_photoLocationId; }
    const QString &photoLocationDesc() const { return m_photoLocationDesc; }
    const QString &singlePriceText() const { return m_singlePriceText; }
    const QString &groupPriceText() const { return m_groupPriceText; }
    int roleCode() const { return m_roleCode; }
    bool isUploading() const { return m_isUploading; }
    double uploadProgress() const { return m_uploadProgress; }
    bool isPosting() const { return m_isPosting; }

    void setTitle(const QString &title) { m_title = title; }
    void setBody(const QString &body) { m_body = body; }
    void setSinglePriceText(const QString &text) { m_singlePriceText = text; }
    void setGroupPriceText(const QString &text) { m_groupPriceText = text; }

    // Loads an existing post (nothing for a new one); on failure the page stays empty.
    QCoro::Task<> load();

    // Why a pick of files of `sizesInBytes` cannot join `picturesOnPage` pictures: "文件大小不能超过
    // 100M" when any file exceeds 102,400 KiB, "最多上传30张，请重新选择" when there would be more than
    // 30; nothing when it can.
    static std::optional<QString> refusePick(qsizetype picturesOnPage, const QList<qint64> &sizesInBytes);
    // Checks the picked files and uploads them side by side (see refusePick). True when the
    // uploads started; each finished upload appends its picture in the order uploads finish; a
    // failed one shows "上传失败" and the others are kept.
    bool addPictures(const QStringList &files);

    // Dropping the picture at `from` at `to`.
    void movePicture(int from, int to);
    void removePicture(int index);

    // The input problem that stops a save, first one first; nothing when the input is complete.
    std::optional<QString> inputProblem() const;
    // Saves the post with `status` (1 draft, 0 published) and then its pictures. False without a
    // request while a save runs or the input is incomplete (with its toast), and when the backend
    // refused (its toast). True after the success toast; the page then goes back.
    QCoro::Task<bool> postContent(int status);

    // A price as typed: its integer, 0 when it is not one.
    static int priceOf(const QString &text);

signals:
    void loaded();
    void picturesChanged();
    // isUploading or uploadProgress changed.
    void uploadChanged();
    void postingChanged(bool posting);
    // A batch of uploads started: the page shows the upload notice.
    void uploadsStarted();

private:
    void setUploading(bool uploading, double progress);

    qint64 m_contentId;
    std::shared_ptr<ContentEditBackend> m_backend;
    AppEvents &m_events;
    QList<ContentImageUrlData> m_pictures;
    QString m_title;
    QString m_body;
    qint64 m_photoLocationId = 0;
    QString m_photoLocationDesc;
    QString m_singlePriceText;
    QString m_groupPriceText;
    int m_roleCode = 1;
    bool m_isUploading = false;
    double m_uploadProgress = 0;
    bool m_isPosting = false;
    int m_runningUploads = 0;
};
