#pragma once

#include "provider/editor/floatTextModel.h"
#include "utils/observable.h"

#include <QObject>
#include <QPointF>

#include <optional>

// The text note page's choices: weight, size (14 to 36, starting at 20) and colour. "完成"
// turns them and the typed text into a note.
class TextNoteDraft : public QObject {
    Q_OBJECT
public:
    static constexpr int minFontSize = 14;
    static constexpr int maxFontSize = 36;
    static constexpr int initialFontSize = 20;
    static constexpr int fontSizeStep = 2;
    // The note lands where the field was, moved up by the top inset and this much.
    static constexpr qreal fieldOffset = 44;
    // Where a note lands when the field could not be located.
    static constexpr QPointF fallbackPosition{100, 200};

    explicit TextNoteDraft(QObject *parent = nullptr);

    const Observable<bool> &bold() const { return m_bold; }
    const Observable<int> &fontSize() const { return m_fontSize; }
    const Observable<QRgb> &color() const { return m_color; }
    FloatTextStyle style() const;

    void toggleBold() { m_bold.set(!m_bold.value()); }
    void shrink() { setFontSize(m_fontSize.value() - fontSizeStep); }
    void grow() { setFontSize(m_fontSize.value() + fontSizeStep); }
    void setFontSize(int size);
    void setColor(QRgb color) { m_color.set(color); }

    // The note for "完成": `fieldTopLeft` is the field's corner in window coordinates, absent
    // when it cannot be located. Text of blanks only gives no note.
    FloatTextModel *finish(const QString &text, std::optional<QPointF> fieldTopLeft,
                           qreal topInset = 0) const;

private:
    Observable<bool> m_bold{false};
    Observable<int> m_fontSize{initialFontSize};
    Observable<QRgb> m_color{0xFFFA4D32};
};
