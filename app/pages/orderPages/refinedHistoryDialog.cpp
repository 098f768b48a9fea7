/*
 * Builds a scrolling list with one before/after view and one toggle per picture version, all
 * compared with a single chosen version. The choice lives in RefinedHistoryState, not in the
 * buttons: a click writes it there, and showComparison then sets every toggle and view from the
 * state. The rows are built once in the constructor, and the row number is the shared index into
 * the state, m_views and m_toggles.
 */
#include "pages/orderPages/refinedHistoryDialog.h"

#include "controls/beforeAfter.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "provider/workspace/refinedHistory.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "services/format/formatDate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal dialogShare = 0.9;
// 0.81 is 0.9 times 0.9, so a view takes 90 % of the card in each direction.
constexpr qreal viewShare = 0.81;

// For a window of 1280 by 720 the card becomes 1152 by 648 and a view 1037 by 583.
QSize shareOf(const QSize &window, qreal share) {
    return {qRound(window.width() * share), qRound(window.height() * share)};
}

const QString toggleStyle =
    u"QPushButton { border: 1px solid #7E91FA; border-radius: 14px; padding: 4px 14px; color: #7E91FA;"
    " background: #FFFFFF; }"
    "QPushButton:checked { color: #FFFFFF; background: #7E91FA; }"_s;

} // namespace

RefinedHistoryDialog::RefinedHistoryDialog(QWidget *context, NetworkImageCache &pictures,
                                           RefinedHistoryState &state, int reworkLimit)
    : OverlayDialog(context)
    , m_state(state) {
    setObjectName(u"refinedHistoryDialog"_s);
    setCardColor(Qt::white);
    setCardRadius(8);
    const QWidget *window = context ? context->window() : nullptr;
    // The size is read once, with a fallback for a missing context. Card and views are fixed to it
    // and do not follow a later resize of the window.
    const QSize windowSize = window ? window->size() : QSize(1280, 720);
    card()->setFixedSize(shareOf(windowSize, dialogShare));
    cardLayout()->setContentsMargins(0, 0, 0, 0);
    cardLayout()->setSpacing(0);

    auto *bar = new QWidget(card());
    bar->setFixedHeight(48);
    auto *barRow = new QHBoxLayout(bar);
    // The left margin of 48 balances the 36-pixel close button plus the right margin of 12, which
    // keeps the title near the middle of the card.
    barRow->setContentsMargins(48, 0, 12, 0);
    auto *title = new QLabel(RefinedHistoryState::title(reworkLimit), bar);
    title->setObjectName(u"historyTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(12, QFont::DemiBold));
    title->setStyleSheet(u"color: #333333;"_s);
    auto *close = new QPushButton(bar);
    close->setObjectName(u"historyClose"_s);
    close->setFlat(true);
    close->setFixedSize(36, 36);
    close->setIcon(Icons::icon(Icon::X, QColor(0x66, 0x66, 0x66)));
    close->setIconSize({20, 20});
    close->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(title, 1);
    barRow->addWidget(close);
    cardLayout()->addWidget(bar);
    connect(close, &QPushButton::clicked, this, [this] { finishWith(std::nullopt); });

    m_list = new QScrollArea(card());
    m_list->setObjectName(u"historyList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the content widget take the viewport's width; without it the entries would be centred
    // only within the widget's own size.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(u"QScrollArea, #historyEntries { background: #FFFFFF; }"_s);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *entries = new QWidget;
    entries->setObjectName(u"historyEntries"_s);
    auto *column = new QVBoxLayout(entries);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(24);
    const QSize viewSize = shareOf(windowSize, viewShare);
    const QUrl comparison = CloudDiskImageSource::urlFor(state.comparison());
    for (int row = 0; row < state.entryCount(); ++row) {
        const netdisk::CloudDiskFile &version = state.entry(row);
        auto *entry = new QWidget(entries);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        auto *name = new QLabel(version.serverFilename, entry);
        name->setObjectName(u"versionName"_s);
        name->setStyleSheet(u"color: #333333;"_s);
        auto *time = new QLabel(FormatDate::int2DateTime(version.serverCtime), entry);
        time->setObjectName(u"versionTime"_s);
        time->setStyleSheet(u"color: #999999;"_s);
        // The version of this row is the fixed first picture. The comparison is the second one,
        // which showComparison replaces later through setAfter.
        auto *view = new BeforeAfter(pictures, CloudDiskImageSource::urlFor(version), comparison, entry);
        view->setFixedSize(viewSize);
        auto *toggle = new QPushButton(entry);
        toggle->setObjectName(u"compareToggle"_s);
        toggle->setCheckable(true);
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setStyleSheet(toggleStyle);
        auto *toggleRow = new QHBoxLayout;
        toggleRow->addStretch();
        toggleRow->addWidget(toggle);
        lines->addWidget(name, 0, Qt::AlignHCenter);
        lines->addWidget(time, 0, Qt::AlignHCenter);
        lines->addWidget(view, 0, Qt::AlignHCenter);
        lines->addLayout(toggleRow);
        entry->setFixedWidth(viewSize.width());
        column->addWidget(entry, 0, Qt::AlignHCenter);
        // Both lists must grow in row order, one element per entry, because showComparison uses
        // the same index for them and for the state.
        m_views.append(view);
        m_toggles.append(toggle);
        // Listens to clicked and not toggled, since showComparison calls setChecked, which would
        // emit toggled again. A click on a checked button unchecks it before this runs, so the
        // direct call to showComparison is what restores the mark. The row is captured by value
        // because the loop variable is gone by then.
        connect(toggle, &QPushButton::clicked, this, [this, row] {
            m_state.chooseComparison(row);
            showComparison(); // a click on the chosen entry leaves it chosen
        });
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch();
    m_list->setWidget(entries);
    cardLayout()->addWidget(m_list, 1);
    // Also covers a comparison changed outside this dialog. With this as the receiver, the
    // connection ends with the dialog although the state lives on.
    connect(&state.compareIndex(), &ObservableBase::changed, this, &RefinedHistoryDialog::showComparison);
    // The toggles were created without text or mark, and this first call gives them both.
    showComparison();
}

// Rewrites every row and not just the two affected, so it needs no memory of the previous choice.
// All views get the same comparison picture, including the row that is itself the comparison.
void RefinedHistoryDialog::showComparison() {
    const QUrl comparison = CloudDiskImageSource::urlFor(m_state.comparison());
    for (int row = 0; row < m_views.size(); ++row) {
        const bool chosen = m_state.isComparison(row);
        m_toggles[row]->setChecked(chosen);
        m_toggles[row]->setText(chosen ? u"已选择"_s : u"设为对比"_s);
        m_views[row]->setAfter(comparison);
    }
}

// Only references to the pictures and the state are kept while this waits, so both must live until
// the returned task completes.
QCoro::Task<void> RefinedHistoryDialog::show(QWidget *context, NetworkImageCache &pictures,
                                             RefinedHistoryState &state, int reworkLimit) {
    auto *dialog = new RefinedHistoryDialog(context, pictures, state, reworkLimit);
    auto running = OverlayDialog::run(dialog);
    co_await running;
}
