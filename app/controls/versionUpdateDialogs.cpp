/*
 * Shows the update flow to the user: a question, a download progress card and error toasts, over
 * one context widget. DialogVersionUpdateUi tracks at most one DownloadProgressDialog and forwards
 * byte counts to it, and the dialog turns them into a bar position and a line of text. The dialog
 * is held through a guarded pointer, so progress reported after it is gone is dropped.
 */
#include "controls/versionUpdateDialogs.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DownloadProgressDialog::DownloadProgressDialog(QWidget *context)
    : OverlayDialog(context) {
    setCardColor(QColor::fromRgba(Theme::dialogGrey));
    // Only "取消" closes it: a stray click beside the card must not hide a running download.
    setBarrierDismissible(false);

    auto *title = new QLabel(u"下载更新"_s, card());
    title->setFont(Theme::font(13, QFont::DemiBold));
    title->setStyleSheet(u"color: #F2F2F5;"_s);
    cardLayout()->addWidget(title);

    m_bar = new QProgressBar(card());
    // A range of 1000 gives the bar steps of a tenth of a percent, the precision of the label.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(300);
    m_bar->setFixedHeight(8);
    m_bar->setStyleSheet(
        u"QProgressBar { background: rgba(255,255,255,0.15); border: none; border-radius: 4px; }"
        u"QProgressBar::chunk { background: #7E91FA; border-radius: 4px; }"_s);
    cardLayout()->addWidget(m_bar);

    m_label = new QLabel(progressText(0, 0), card());
    m_label->setFont(Theme::font(10));
    m_label->setStyleSheet(u"color: #F2F2F5;"_s);
    cardLayout()->addWidget(m_label);

    m_cancel = new QPushButton(u"取消"_s, card());
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(u"QPushButton { min-width: 76px; min-height: 32px; border-radius: 8px;"
                            u" background: rgba(255,255,255,0.10); color: #F2F2F5;"
                            u" border: 1px solid rgba(255,255,255,0.16); }"_s);
    cardLayout()->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finishWith(false); });
}

// A negative total selects the size text: 1572864 bytes read as 1.5 MB. A total of 0 gives 0.0%,
// which avoids dividing by zero and serves as the initial label.
QString DownloadProgressDialog::progressText(qint64 received, qint64 total) {
    if (total < 0)
        return u"下载进度：已下载 %1 MB"_s.arg(double(received) / (1024.0 * 1024.0), 0, 'f', 1);
    const double fraction = total > 0 ? double(received) / double(total) : 0.0;
    return u"下载进度："_s + QString::number(fraction * 100.0, 'f', 1) + u'%';
}

void DownloadProgressDialog::setProgress(qint64 received, qint64 total) {
    if (total < 0) {
        m_bar->setRange(0, 0);
    } else {
        // Ends the busy state that an earlier report without a length may have set.
        m_bar->setRange(0, 1000);
        // Multiplying before the integer division keeps the fraction: 2621440 of 20971520 bytes
        // gives 125, drawn as 12.5%. Clamping comes before the narrowing to int.
        m_bar->setValue(total > 0 ? int(std::clamp<qint64>(received * 1000 / total, 0, 1000)) : 0);
    }
    m_label->setText(progressText(received, total));
}

DialogVersionUpdateUi::DialogVersionUpdateUi(QWidget *context)
    : m_context(context) {}

QCoro::Task<std::optional<bool>> DialogVersionUpdateUi::confirm(const QString &text, bool isForced) {
    return DialogManager::showConfirmDialog(m_context, text, isForced);
}

void DialogVersionUpdateUi::openProgress() {
    // Ends a leftover dialog first, since the pointer can track only one.
    closeProgress();
    m_progress = new DownloadProgressDialog(m_context);
    // Shown without waiting: the download runs while it is open.
    OverlayDialog::run(m_progress);
}

void DialogVersionUpdateUi::updateProgress(qint64 received, qint64 total) {
    if (m_progress)
        m_progress->setProgress(received, total);
}

void DialogVersionUpdateUi::closeProgress() {
    if (m_progress)
        m_progress->finishWith(std::nullopt);
    // Cleared at once, so later reports cannot reach a dialog that has been finished.
    m_progress = nullptr;
}

void DialogVersionUpdateUi::showErrorToast(const QString &text) {
    customSnackbar::showErrorToast(m_context, text);
}
