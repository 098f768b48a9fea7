#pragma once

#include "models/script/movieScriptData.h"
#include "services/download/urlToFileServe.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class AppEvents;
class ScriptBackend;

// The nine text fields of a shot as the edit sheet holds them (a null field reads as empty text).
struct ScriptEditTexts {
    QString focalLengthText;
    QString shootingScaleText;
    QString cameraPositionText;
    QString movementText;
    QString durationText;
    QString musicText;
    QString dialogText;
    QString notesText;
    QString externalLinkText;

    static ScriptEditTexts of(const MovieScriptData &shot);
    void writeInto(MovieScriptData &shot) const;
    bool operator==(const ScriptEditTexts &) const = default;
};

// What the script editor knows and decides, without its widgets: the order's shots in display
// order, reordering (renumbered 1…n and saved whole), adding shots (blank or from the history),
// and the edit sheet of one shot: its texts, its four picture groups (at most 5 each, new ones
// uploaded on save, addresses kept in order), saving and deleting.
//
// A picture of the sheet is an address and/or a local file: a stored picture has its address
// from the start and gets its local copy when the fetch brings it; a picked one has only its
// file until the save uploads it. So a fetch that fails or has not finished never loses a
// stored picture.
//
// Messages go out as toasts through `events`; the writes' refusals are alerts of the backend.
class EditScriptPageState : public QObject {
    Q_OBJECT
public:
    enum class Group { Reference, Scene, Light, Posture };
    static constexpr std::array<Group, 4> groups{Group::Reference, Group::Scene, Group::Light,
                                                 Group::Posture};
    static constexpr int maxPicturesPerGroup = 5;

    struct PictureGroup {
        QList<UrlFilePatch> pictures;
        double progress = 0;
        bool busy = false;
    };

    // `events` must outlive the state.
    EditScriptPageState(qint64 orderId, std::shared_ptr<ScriptBackend> backend, AppEvents &events,
                        QObject *parent = nullptr);
    ~EditScriptPageState() override;

    // What the state talks to; the history sheet shares it.
    const std::shared_ptr<ScriptBackend> &backend() const { return m_backend; }

    qint64 orderId() const { return m_orderId; }
    const QList<MovieScriptData> &scripts() const { return m_scripts; }
    // The shot shown in the detail dialog or the edit sheet; -1 for none.
    int editIndex() const { return m_editIndex; }
    const MovieScriptData *editedShot() const;
    // Why the script could not be read; empty once it was.
    const QString &loadFailure() const { return m_loadFailure; }
    bool loading() const { return m_loading; }

    const ScriptEditTexts &texts() const { return m_texts; }
    void setTexts(const ScriptEditTexts &texts) { m_texts = texts; }
    const PictureGroup &group(Group group) const { return m_groups[index(group)]; }
    // The mean of the four groups' progress, and whether any group uploads.
    double uploadProgress() const { return m_uploadProgress; }
    bool uploading() const { return m_uploading; }
    bool saving() const { return m_saving; }

    // Reads the order's script. Shots replace the list; an empty script leaves it as it was; a
    // failure keeps the list, remembers its text and shows it as an error toast.
    QCoro::Task<> getMovieScript();
    // Moves the shot at `from` to `to`, numbers every shot by its position from 1 and saves the
    // whole list. False when nothing moved or the save failed (then the stored order is read
    // again, so the page shows what the backend holds).
    QCoro::Task<bool> scriptReorder(int from, int to);
    // Appends `shots` as new ones (ids 0, sorts after the existing shots), saves only them,
    // says "添加成功" and reads the script again. An empty list is saved as it stands.
    QCoro::Task<bool> addNewScript(QList<MovieScriptData> shots);

    // Selects the shot at `index` for the detail dialog (no fetching).
    void showDetails(int index);
    // Opens the edit sheet for the shot at `index`: copies its texts and its pictures' addresses
    // and starts fetching the pictures. False for an index outside the list.
    bool openEditor(int index);

    // Appends picked files to `group`; beyond 5 pictures the rest are dropped with the error
    // toast "最多只能上传5张". The number of files appended.
    int addPictures(Group group, const QStringList &files);
    void removePicture(Group group, int position);
    void movePicture(Group group, int from, int to);

    // Writes the texts into the shot, uploads the new pictures group by group, numbers each
    // group 1…n and stores the shot. True after "保存成功" (the sheet closes); false leaves the
    // sheet as it is: no shot open, a save already running, an upload that failed ("图片上传失败，
    // 请重试", nothing stored) or a refused write (its alert).
    QCoro::Task<bool> saveScript();
    // Deletes the edited shot. True after "删除成功" (the sheet closes).
    QCoro::Task<bool> deleteEditedScript();

    static int index(Group group) { return int(group); }
    static QList<ScriptImageData> &picturesOf(MovieScriptData &shot, Group group);
    static const QList<ScriptImageData> &picturesOf(const MovieScriptData &shot, Group group);

signals:
    void scriptsChanged();
    // The sheet's pictures changed (a fetch arrived, a picture was added, moved or removed).
    void picturesChanged();
    void uploadChanged();
    // The sheet's shot was saved or deleted: the page closes the sheet.
    void editorFinished();
    void loadingChanged(bool loading);

private:
    void setGroupProgress(Group group, double progress, bool busy);
    QCoro::Task<bool> uploadNewPictures(Group group);

    qint64 m_orderId;
    std::shared_ptr<ScriptBackend> m_backend;
    AppEvents &m_events;
    QList<MovieScriptData> m_scripts;
    int m_editIndex = -1;
    ScriptEditTexts m_texts;
    std::array<PictureGroup, 4> m_groups;
    double m_uploadProgress = 0;
    bool m_uploading = false;
    bool m_saving = false;
    bool m_loading = false;
    QString m_loadFailure;
    // Moves on with every opened sheet and every read, so late answers for older ones are dropped.
    quint64 m_sheetGeneration = 0;
    quint64 m_loadGeneration = 0;
};
