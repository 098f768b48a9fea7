#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QVBoxLayout;

// A modal dialog drawn as a card in the middle of a dimmed copy of its owner window, the way
// in-app dialogs look on modern desktops. The dialog window covers the owner window exactly, so
// a click beside the card reaches the dialog and can dismiss it.
//
// Answers are awaited, never exec()'d: run() opens the dialog window-modally and completes when
// it closes, with true/false for the buttons and nullopt when dismissed or destroyed.
class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    // `context` is any widget of the window to cover; nullptr uses the active window.
    explicit OverlayDialog(QWidget *context);

    // Clicking beside the card or pressing Esc closes the dialog with no answer.
    void setBarrierDismissible(bool dismissible) { m_barrierDismissible = dismissible; }
    bool barrierDismissible() const { return m_barrierDismissible; }

    // The card holding the content; subclasses fill its layout.
    QWidget *card() const { return m_card; }
    QVBoxLayout *cardLayout() const { return m_cardLayout; }
    void setCardColor(const QColor &color);
    // Where the card sits in the window: the middle unless told otherwise (the bottom sheets of
    // the script editor sit at the bottom edge, as wide as the window).
    void setCardAlignment(Qt::Alignment alignment);
    void setCardRadius(int radius);
    // The card fills the whole window in its colour, with no dimmed surroundings and no margins
    // (full-window dialogs such as the image editor).
    void setEdgeToEdge();

    std::optional<bool> answer() const { return m_answer; }

    // The widest content a card can hold inside the owner window (small windows such as the
    // sign-in window leave less room than the usual dialog width).
    int contentWidthLimit(int preferred) const;

    // Closes with `answer`. The first answer wins.
    void finishWith(std::optional<bool> answer);

    // Opens the dialog and completes with its answer once it has closed. The dialog deletes
    // itself afterwards; a dialog destroyed with its window answers nullopt.
    static QCoro::Task<std::optional<bool>> run(OverlayDialog *dialog);

    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void coverOwner();

    QPointer<QWidget> m_owner;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QColor m_cardColor;
    int m_cardRadius = 12;
    bool m_edgeToEdge = false;
    bool m_barrierDismissible = true;
    bool m_finished = false;
    std::optional<bool> m_answer;
};
