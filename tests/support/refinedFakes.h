/*
 * Lets the retouched side run without real dialogs: answers come from fields a test sets
 * beforehand, and what would have been shown or asked lands in lists it can read afterwards. None
 * of the coroutines awaits anything, so no event has to arrive before an answer is there.
 */
#pragma once

#include "answerCopy.h"
#include "provider/workspace/refinedHistory.h"
#include "provider/workspace/refinedPictures.h"

#include <QString>
#include <QStringList>

#include <optional>

// The retouched side's desktop answering from fields: the picker picks `picked`, the editor
// "saves" at the path it is given (or is closed without saving), dialogs and toasts are noted.
class FakeRefinedDesktop final : public RefinedDesktop {
public:
    QStringList picked{QStringLiteral("/home/me/new.jpg")};
    // Only whether this holds a value matters: editImage answers with the path it was given, not
    // with this text, and creates no file there.
    std::optional<QString> editorSaves = QStringLiteral("saved");
    QStringList savePaths;
    QStringList alerts;
    QStringList events; // "progress", "closed", "upload toast", "history"
    bool progressOpen = false;

    QCoro::Task<QStringList> pickPictures() override { co_return answerCopy(picked); }
    QCoro::Task<std::optional<QString>> editImage(QString, QString savePath) override {
        savePaths << savePath;
        co_return editorSaves ? std::optional<QString>(savePath) : std::nullopt;
    }
    void showProgress(QString text) override {
        events << QStringLiteral("progress ") + text;
        progressOpen = true;
    }
    void closeProgress() override {
        events << QStringLiteral("closed");
        progressOpen = false;
    }
    // The three parts are joined as "title|text|button", while showSimpleAlert and confirm add the
    // bare text to the same list.
    QCoro::Task<void> showAlert(QString title, QString text, QString button) override {
        alerts << title + QLatin1Char('|') + text + QLatin1Char('|') + button;
        co_return;
    }
    QCoro::Task<void> showSimpleAlert(QString text) override {
        alerts << text;
        co_return;
    }
    QCoro::Task<bool> confirm(QString text) override {
        alerts << text;
        co_return true;
    }
    void showUploadToast() override { events << QStringLiteral("upload toast"); }
    QCoro::Task<void> showHistory(RefinedHistoryState &history, int limit) override {
        // A history of 3 entries shown with limit 5 is noted as "history 3 5".
        events << QStringLiteral("history %1 %2").arg(history.history().value().size()).arg(limit);
        co_return;
    }
    QString temporaryFolder() const override { return QStringLiteral("/tmp/tw"); }
};
