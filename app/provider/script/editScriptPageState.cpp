/*
 * Holds an order's shots and the edit sheet of one of them, and keeps both in step with the
 * backend. Reordering and adding change the local list first, save, and read the script again to
 * settle the result; sheet edits stay apart from the list until the backend has accepted them.
 * Every wait may outlast the object or the sheet, so coroutines check a QPointer before touching
 * members, and generation counters tell late answers from current ones. Saving a sheet uploads its
 * new pictures before it stores the shot, since the shot carries their addresses.
 */
#include "provider/script/editScriptPageState.h"

#include "provider/common/appEvents.h"
#include "provider/script/scriptBackend.h"
#include "services/logger/loggerManager.h"
#include "utils/taskUtils.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ScriptEditTexts ScriptEditTexts::of(const MovieScriptData &shot) {
    // The values are matched to the struct's fields by position alone. All are strings, so a
    // changed order here or in the struct would still compile and put texts in the wrong fields.
    return {shot.focalLength.value_or(QString()),    shot.shootingScale.value_or(QString()),
            shot.cameraPosition.value_or(QString()), shot.movement.value_or(QString()),
            shot.duration.value_or(QString()),       shot.music.value_or(QString()),
            shot.dialog.value_or(QString()),         shot.notes.value_or(QString()),
            shot.externalLink.value_or(QString())};
}

void ScriptEditTexts::writeInto(MovieScriptData &shot) const {
    // Every field is set, so one that was null before the sheet opened is written back as empty
    // text.
    shot.focalLength = focalLengthText;
    shot.shootingScale = shootingScaleText;
    shot.cameraPosition = cameraPositionText;
    shot.movement = movementText;
    shot.duration = durationText;
    shot.music = musicText;
    shot.dialog = dialogText;
    shot.notes = notesText;
    shot.externalLink = externalLinkText;
}

EditScriptPageState::EditScriptPageState(qint64 orderId, std::shared_ptr<ScriptBackend> backend,
                                         AppEvents &events, QObject *parent)
    : QObject(parent)
    , m_orderId(orderId)
    , m_backend(std::move(backend))
    , m_events(events) {}

EditScriptPageState::~EditScriptPageState() = default;

QList<ScriptImageData> &EditScriptPageState::picturesOf(MovieScriptData &shot, Group group) {
    switch (group) {
    case Group::Scene:
        return shot.sceneImageList;
    case Group::Light:
        return shot.lightImageList;
    case Group::Posture:
        return shot.postureImageList;
    case Group::Reference:
        // Leaves the switch for the return below, which also gives a value outside the enum a
        // list.
        break;
    }
    return shot.referenceImageList;
}

const QList<ScriptImageData> &EditScriptPageState::picturesOf(const MovieScriptData &shot, Group group) {
    // The cast relies on the other overload only choosing a member. It must not start to modify
    // the shot.
    return picturesOf(const_cast<MovieScriptData &>(shot), group);
}

const MovieScriptData *EditScriptPageState::editedShot() const {
    // The pointer leads into m_scripts and holds only until that list changes, so it must not be
    // kept across a wait.
    return m_editIndex >= 0 && m_editIndex < m_scripts.size() ? &m_scripts.at(m_editIndex) : nullptr;
}

QCoro::Task<> EditScriptPageState::getMovieScript() {
    // If a second read starts while the first is waiting, the counter goes from 1 to 2 and the
    // first answer, still holding 1, is dropped. The loading flag then stays on until the newest
    // read ends.
    const quint64 generation = ++m_loadGeneration;
    const QPointer<EditScriptPageState> self(this);
    m_loading = true;
    emit loadingChanged(true);
    auto read = m_backend->orderScript(m_orderId);
    const OrderScriptRead result = co_await read;
    // The pointer is tested first, because the counter is a member and gone with the object.
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    emit loadingChanged(false);
    if (!result.shots) {
        m_loadFailure = result.failure;
        m_events.showErrorToast(result.failure);
        // Sent although the shots are unchanged: the failure text has no signal of its own, so
        // this tells listeners to read it.
        emit scriptsChanged();
        co_return;
    }
    m_loadFailure.clear();
    if (!result.shots->isEmpty())
        m_scripts = *result.shots;
    emit scriptsChanged();
}

QCoro::Task<bool> EditScriptPageState::scriptReorder(int from, int to) {
    if (from < 0 || from >= m_scripts.size() || to < 0 || to >= m_scripts.size() || from == to)
        co_return false;
    // With shots A, B, C, moving 0 to 2 gives B, C, A, and the loop then numbers them 1, 2, 3.
    m_scripts.move(from, to);
    for (qsizetype position = 0; position < m_scripts.size(); ++position)
        m_scripts[position].sort = int(position) + 1;
    // Must stay ahead of the first wait: EditScriptGridModel::moveRows expects the signal during
    // its own call, while it ignores resets.
    emit scriptsChanged();
    const QPointer<EditScriptPageState> self(this);
    auto save = m_backend->saveScripts(m_orderId, m_scripts);
    const bool saved = co_await save;
    if (!self)
        co_return saved;
    if (!saved) {
        auto reload = getMovieScript();
        co_await reload;
    }
    co_return saved;
}

QCoro::Task<bool> EditScriptPageState::addNewScript(QList<MovieScriptData> shots) {
    // The old length gives the new sort numbers and the point to cut back to. With three shots
    // present, two new ones get 4 and 5.
    const qsizetype before = m_scripts.size();
    for (qsizetype i = 0; i < shots.size(); ++i) {
        shots[i].scriptId = 0;
        shots[i].relationId = 0;
        shots[i].sort = int(before + i + 1);
        shots[i].isSelected = false;
    }
    m_scripts.append(shots);
    emit scriptsChanged();
    const QPointer<EditScriptPageState> self(this);
    auto save = m_backend->saveScripts(m_orderId, shots);
    const bool saved = co_await save;
    if (!self)
        co_return saved;
    if (saved)
        m_events.showSuccessToast(u"添加成功"_s);
    // Read again either way: the new shots get their ids, or the unsaved ones go.
    auto reload = getMovieScript();
    co_await reload;
    // The reload was another wait, so the object is checked again. The cut also covers a reload
    // that failed and kept the list: three shots plus two unsaved ones go from five back to three.
    if (self && !saved && m_scripts.size() > before) {
        // The read left the list as it was (an empty script): drop what was not stored.
        m_scripts.resize(before);
        emit scriptsChanged();
    }
    co_return saved;
}

void EditScriptPageState::showDetails(int index) {
    if (index >= 0 && index < m_scripts.size())
        m_editIndex = index;
}

bool EditScriptPageState::openEditor(int index) {
    if (index < 0 || index >= m_scripts.size())
        return false;
    m_editIndex = index;
    // From here on, fetches and uploads begun for an earlier sheet no longer match and their
    // results are ignored.
    const quint64 sheet = ++m_sheetGeneration;
    const MovieScriptData &shot = m_scripts.at(index);
    m_texts = ScriptEditTexts::of(shot);
    for (Group group : groups) {
        // The class name is needed because the parameter `index` hides the static function.
        PictureGroup &pictures = m_groups[EditScriptPageState::index(group)];
        pictures = {};
        QStringList urls;
        for (const ScriptImageData &picture : picturesOf(shot, group)) {
            // The address is kept at once and the file left empty, so the sheet can be saved
            // before any fetch returns.
            pictures.pictures.append({picture.imageUrl, QString()});
            urls << picture.imageUrl;
        }
        if (urls.isEmpty())
            continue;
        auto fetch = m_backend->fetchPictures(urls);
        runFor(this, std::move(fetch), [this, sheet, group](QList<UrlFilePatch> files) {
            if (sheet != m_sheetGeneration)
                return;
            // Each fetched address gives its local file to the first picture still without one.
            QList<UrlFilePatch> &pictures = m_groups[EditScriptPageState::index(group)].pictures;
            for (const UrlFilePatch &file : files) {
                // Matching by address instead of position lets pictures be moved or removed while
                // the fetch runs. If two pictures share an address, the break gives the first file
                // to one and leaves the other for the next.
                for (UrlFilePatch &picture : pictures) {
                    if (picture.url == file.url && picture.file.isEmpty()) {
                        picture.file = file.file;
                        break;
                    }
                }
            }
            emit picturesChanged();
        });
    }
    m_uploadProgress = 0;
    m_uploading = false;
    emit uploadChanged();
    emit picturesChanged();
    return true;
}

int EditScriptPageState::addPictures(Group group, const QStringList &files) {
    QList<UrlFilePatch> &pictures = m_groups[index(group)].pictures;
    // With four pictures and three picked files there is room for one: the toast appears, one file
    // is appended and 1 is returned. A stored shot may already hold more than the limit; the lower
    // bound then makes the room 0 instead of negative.
    const qsizetype room = qMax<qsizetype>(0, maxPicturesPerGroup - pictures.size());
    if (files.size() > room)
        m_events.showErrorToast(u"最多只能上传5张"_s);
    const qsizetype taken = qMin(room, files.size());
    for (qsizetype i = 0; i < taken; ++i)
        pictures.append({QString(), files.at(i)});
    if (taken > 0)
        emit picturesChanged();
    return int(taken);
}

void EditScriptPageState::removePicture(Group group, int position) {
    QList<UrlFilePatch> &pictures = m_groups[index(group)].pictures;
    if (position < 0 || position >= pictures.size())
        return;
    pictures.removeAt(position);
    emit picturesChanged();
}

// The order set here decides the numbers saveScript gives the pictures.
void EditScriptPageState::movePicture(Group group, int from, int to) {
    QList<UrlFilePatch> &pictures = m_groups[index(group)].pictures;
    if (from < 0 || from >= pictures.size() || to < 0 || to >= pictures.size() || from == to)
        return;
    pictures.move(from, to);
    emit picturesChanged();
}

void EditScriptPageState::setGroupProgress(Group group, double progress, bool busy) {
    m_groups[index(group)].progress = progress;
    m_groups[index(group)].busy = busy;
    double sum = 0;
    bool any = false;
    for (const PictureGroup &pictures : m_groups) {
        sum += pictures.progress;
        any = any || pictures.busy;
    }
    // Each group weighs the same, whatever its number of pictures: 1, 1, 0.5 and 0 give 0.625.
    m_uploadProgress = sum / double(m_groups.size());
    m_uploading = any;
    emit uploadChanged();
}

QCoro::Task<bool> EditScriptPageState::uploadNewPictures(Group group) {
    QStringList files;
    QList<int> positions;
    const QList<UrlFilePatch> &pictures = m_groups[index(group)].pictures;
    for (qsizetype position = 0; position < pictures.size(); ++position) {
        // An empty address marks a picked picture not uploaded yet. For stored, a, stored, b the
        // files are a and b and the positions 1 and 3, so the second answer belongs to position 3.
        if (pictures.at(position).url.isEmpty()) {
            files << pictures.at(position).file;
            positions << int(position);
        }
    }
    if (files.isEmpty()) {
        // A group with nothing to send counts as finished, otherwise the mean could not reach 1.
        setGroupProgress(group, 1, false);
        co_return true;
    }
    const QPointer<EditScriptPageState> self(this);
    const quint64 sheet = m_sheetGeneration;
    setGroupProgress(group, 0, true);
    // The callback carries the guarded pointer because progress may still be reported after the
    // page has gone.
    auto upload = m_backend->uploadPictures(files, [self, group](double fraction, bool running) {
        if (self)
            self->setGroupProgress(group, fraction, running);
    });
    const QList<std::optional<QString>> urls = co_await upload;
    if (!self)
        co_return false;
    setGroupProgress(group, 1, false);
    // These addresses belong to pictures of an earlier sheet and must not land in the one now
    // open.
    if (sheet != m_sheetGeneration)
        co_return false;
    // The loop stops at the shorter list, so an answer with too few entries would pass as complete
    // without this comparison.
    bool complete = urls.size() == files.size();
    QList<UrlFilePatch> &current = m_groups[index(group)].pictures;
    for (qsizetype i = 0; i < positions.size() && i < urls.size(); ++i) {
        // Kept even when a sibling failed, so a second save does not send the picture again.
        if (urls.at(i))
            current[positions.at(i)].url = *urls.at(i);
        else
            complete = false;
    }
    if (!complete)
        LoggerManager::instance().warning(u"Image upload failed: "_s + QString::number(files.size()) +
                                          u" 张中有失败"_s);
    co_return complete;
}

QCoro::Task<bool> EditScriptPageState::saveScript() {
    if (!editedShot()) {
        emit scriptsChanged();
        co_return false;
    }
    if (m_saving)
        co_return false;
    // Set before the first wait, so a second save during the uploads is turned away. Each later
    // exit that still has the object clears it.
    m_saving = true;
    const QPointer<EditScriptPageState> self(this);
    const quint64 sheet = m_sheetGeneration;
    const int editIndex = m_editIndex;
    // Works on a copy: the list keeps the old shot until the backend has returned the stored one.
    MovieScriptData shot = m_scripts.at(editIndex);
    m_texts.writeInto(shot);
    bool uploaded = true;
    // Groups go one after another, and a failed one does not stop the rest. Their new addresses
    // stay in the sheet, so a retry sends only what is missing.
    for (Group group : groups) {
        auto upload = uploadNewPictures(group);
        const bool complete = co_await upload;
        if (!self)
            co_return false;
        uploaded = uploaded && complete;
    }
    if (!uploaded || sheet != m_sheetGeneration) {
        m_saving = false;
        // All pictures are up but another sheet has been opened since, so the save ends without a
        // toast.
        if (uploaded)
            co_return false;
        // A picture the user picked is never dropped silently: nothing is stored until all are up.
        m_events.showErrorToast(u"图片上传失败，请重试"_s);
        co_return false;
    }
    for (Group group : groups) {
        QList<ScriptImageData> &list = picturesOf(shot, group);
        list.clear();
        // The size is read before the append, so the numbers run from 1 in sheet order.
        for (const UrlFilePatch &picture : m_groups[index(group)].pictures)
            list.append({picture.url, int(list.size()) + 1});
    }
    auto save = m_backend->saveScript(m_orderId, shot);
    const std::optional<MovieScriptData> saved = co_await save;
    if (!self)
        co_return saved.has_value();
    m_saving = false;
    if (!saved)
        co_return false;
    // Uses the index taken at the start, as m_editIndex may have moved on during the waits, and
    // checks it because the list may have become shorter.
    if (editIndex < m_scripts.size())
        m_scripts[editIndex] = *saved;
    emit scriptsChanged();
    emit editorFinished();
    m_events.showSuccessToast(u"保存成功"_s);
    co_return true;
}

QCoro::Task<bool> EditScriptPageState::deleteEditedScript() {
    const MovieScriptData *shot = editedShot();
    if (!shot)
        co_return false;
    // The ids are copied because the pointer may no longer be valid after the wait.
    const qint64 relationId = shot->relationId;
    const qint64 scriptId = shot->scriptId;
    const QPointer<EditScriptPageState> self(this);
    auto removal = m_backend->deleteScript(relationId, scriptId);
    const bool deleted = co_await removal;
    if (!self || !deleted)
        co_return deleted;
    // Searches by both ids, since a reorder or reload during the wait may have changed the shot's
    // position.
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts.at(i).relationId == relationId && m_scripts.at(i).scriptId == scriptId) {
            m_scripts.removeAt(i);
            break;
        }
    }
    // With no shot selected, editedShot returns null and a further save or delete is refused; the
    // new generation discards answers still on their way to the closed sheet.
    m_editIndex = -1;
    ++m_sheetGeneration;
    emit scriptsChanged();
    emit editorFinished();
    m_events.showSuccessToast(u"删除成功"_s);
    co_return true;
}
