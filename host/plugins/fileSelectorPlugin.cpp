/*
 * Answers four picker methods by showing a Qt file dialog and replying later, when it finishes.
 * The constructor binds each method name to one kind, and all of them run through the same open(),
 * which reads the arguments, turns type groups into name filters and sets the mode for that kind.
 * The pointer to the current dialog is the shared state: while it is set, further calls are
 * refused at once.
 */
#include "fileSelectorPlugin.h"

#include "hostapi/pluginNames.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace host {

FileSelectorPlugin::FileSelectorPlugin(QWidget *window)
    : MethodTablePlugin(hostapi::pluginNames::fileSelector())
    , m_window(window) {
    // The kind is captured by value because the handler runs long after this constructor has
    // returned.
    const auto method = [this](Kind kind) {
        return [this, kind](const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
            open(kind, arguments, reply);
        };
    };
    addMethod(u"openFile"_s, method(Kind::OpenFile));
    addMethod(u"openFiles"_s, method(Kind::OpenFiles));
    addMethod(u"getDirectoryPath"_s, method(Kind::Directory));
    addMethod(u"getSavePath"_s, method(Kind::Save));
}

// For example, label "Images" with extensions ".jpg" and "png" gives "Images (*.jpg *.png)";
// without a label the patterns serve as one: "*.jpg *.png (*.jpg *.png)".
QStringList FileSelectorPlugin::nameFilters(const QVariantList &acceptedTypeGroups) {
    QStringList filters;
    for (const QVariant &entry : acceptedTypeGroups) {
        const QVariantMap group = entry.toMap();
        QStringList patterns;
        for (const QVariant &extension : group.value(u"extensions"_s).toList()) {
            QString text = extension.toString().trimmed();
            // Drops one leading dot, so "jpg" and ".jpg" both become "*.jpg".
            if (text.startsWith(u'.'))
                text.remove(0, 1);
            // Only plain extensions become patterns; anything else could widen the filter.
            if (!text.isEmpty() && !text.contains(u'*') && !text.contains(u' ') && !text.contains(u'/'))
                patterns << u"*."_s + text;
        }
        // A group with no usable extension is left out; if that empties the whole list, open()
        // leaves the dialog's own filter in place.
        if (patterns.isEmpty())
            continue;
        QString label = group.value(u"label"_s).toString().trimmed();
        if (label.isEmpty())
            label = patterns.join(u' ');
        filters << label + u" ("_s + patterns.join(u' ') + u')';
    }
    return filters;
}

void FileSelectorPlugin::open(Kind kind, const QVariantMap &arguments, const hostapi::ReplyHandler &reply) {
    if (m_dialog) {
        reply(
            hostapi::MethodReply::error(u"ERROR_DIALOG_ALREADY_OPEN"_s, u"A file dialog is already open"_s));
        return;
    }
    auto *dialog = new QFileDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QString initialDirectory = arguments.value(u"initialDirectory"_s).toString();
    // A folder that does not exist is ignored rather than reported, and the dialog starts where it
    // would by default.
    if (!initialDirectory.isEmpty() && QDir(initialDirectory).exists())
        dialog->setDirectory(initialDirectory);
    if (const QString title = arguments.value(u"title"_s).toString(); !title.isEmpty())
        dialog->setWindowTitle(title);
    const QString confirm = arguments.value(u"confirmButtonText"_s).toString();
    if (!confirm.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, confirm);
    const QStringList filters = nameFilters(arguments.value(u"acceptedTypeGroups"_s).toList());
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);

    switch (kind) {
    case Kind::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Kind::OpenFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Kind::Directory:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile lets the user name a file that does not exist yet.
        dialog->setFileMode(QFileDialog::AnyFile);
        if (const QString name = arguments.value(u"suggestedName"_s).toString(); !name.isEmpty())
            dialog->selectFile(name);
        break;
    }

    // The reply is copied into the lambda, since the reference is not good after open() returns.
    // The signal comes for accepting and cancelling alike.
    connect(dialog, &QFileDialog::finished, this, [kind, reply, dialog](int result) {
        const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        if (kind == Kind::OpenFiles) {
            reply(hostapi::MethodReply::success(chosen));
            return;
        }
        reply(hostapi::MethodReply::success(chosen.isEmpty() ? QVariant() : QVariant(chosen.first())));
    });
    // This QPointer clears itself once the closed dialog is deleted, which lets the next call past
    // the check at the top.
    m_dialog = dialog;
    dialog->open();
}

} // namespace host
