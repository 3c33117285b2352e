/*
 * Builds and paints the small controls of the settings sections by hand: rows through box layouts,
 * buttons and the switch through their own paintEvent. Click handling stays with QAbstractButton,
 * so the classes here add only size, cursor, tooltip and drawing. Colours are looked up while
 * painting, so a repaint shows the theme then in force. Rows and cards take over the widgets
 * handed to them through Qt parenting, so a caller must not delete those itself.
 */
#include "features/settings/settings_controls.h"

#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/theme_host.h"
#include "features/settings/settings_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace qv::settings {

void setTip(QWidget* widget, const QString& text) {
    ui::QuorvantisTooltip::attach(widget, text);
    widget->setAccessibleName(text);
}

// A gap is used up only from the second widget on, so the first one starts at the left edge. When
// the gaps run out the remaining widgets touch, and surplus gaps are ignored: three widgets with
// the gaps {6} give 6 pixels, then none.
QWidget* hRow(std::initializer_list<QWidget*> widgets, std::initializer_list<int> gaps,
              QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto gap = gaps.begin();
    bool first = true;
    for (QWidget* w : widgets) {
        if (!first && gap != gaps.end())
            line->addSpacing(*gap++);
        first = false;
        line->addWidget(w, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width and so keeps the widgets packed to the left.
    line->addStretch(1);
    return row;
}

QWidget* controlRow(const QString& label, QWidget* controls, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* name = new QLabel(label, row);
    name->setFixedWidth(90);
    name->setFont(ui::AppTypography::label({.fontSize = 13, .fontWeight = 600}).font());
    ui::setLookStyleSheet(
        name, [] { return QStringLiteral("color: %1;").arg(look::muted().now().name()); });
    line->addWidget(name, 0, Qt::AlignVCenter);
    auto* scroll = new QScrollArea(row);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the controls fill the viewport while there is room; the horizontal bar appears only
    // once they can shrink no further.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    controls->setAutoFillBackground(false);
    scroll->setWidget(controls);
    // Measured once, here, so controls that grow taller later are cut off. Buttons 32 high give a
    // row of 34.
    scroll->setFixedHeight(controls->sizeHint().height() + 2);
    line->addWidget(scroll, 1);
    return row;
}

// Passes no gaps, so these controls stand edge to edge; a caller who wants space between them
// builds the hRow itself. The row starts without a parent because the scroll area adopts it.
QWidget* controlRow(const QString& label, std::initializer_list<QWidget*> controls,
                    QWidget* parent) {
    return controlRow(label, hRow(controls, {}, nullptr), parent);
}

// The active state is set here and has no setter, so showing another state takes a new button.
SquareButton::SquareButton(Glyph glyph, const QString& tooltip, bool active, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), active_(active) {
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setTip(this, tooltip);
}

// The glyph copies its arguments because it runs at every repaint, long after this call has
// returned. Painting goes through the glyph alone; the text is also stored in the button so that
// text() answers with it.
SquareButton* SquareButton::letter(const QString& text, int weight, bool italic, bool underline,
                                   const QString& tooltip, bool active) {
    auto glyph = [text, weight, italic, underline](QPainter& p, const QRectF& box,
                                                   const QColor& color) {
        QFont f = p.font();
        f.setPixelSize(14);
        f.setWeight(QFont::Weight(weight));
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, text);
    };
    auto* button = new SquareButton(glyph, tooltip, active);
    button->setText(text);
    return button;
}

SquareButton* SquareButton::icon(const QString& asset, int size, const QString& tooltip,
                                 bool active) {
    auto glyph = [asset, size](QPainter& p, const QRectF& box, const QColor& color) {
        // Centres the icon: in the 32-pixel box a size of 18 starts at 16 - 9 = 7. Dividing by 2.0
        // keeps the half pixel of odd sizes.
        const QRectF r(box.center().x() - size / 2.0, box.center().y() - size / 2.0, size, size);
        ui::paintIcon(p, r, asset, color);
    };
    return new SquareButton(glyph, tooltip, active);
}

void SquareButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel puts the centre of the 1-pixel pen on pixel centres, so the border
    // stays sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fg = active_ ? ui::accentText(look::accent().rgb()).now() : look::text().now();
    p.setPen(QPen(active_ ? look::accent() : look::border().now(), 1));
    p.setBrush(active_ ? QBrush(look::withAlpha(look::accent(), 0.18)) : Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
    // Drawn last, because a glyph may change the painter's font and pen and does not restore them.
    glyph_(p, QRectF(rect()), fg);
}

FramedButton::FramedButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(0);
}

// The cast relies on the QHBoxLayout set in the constructor, so the layout must not be replaced by
// another kind. The child lets mouse events through; otherwise it could take clicks meant for the
// button.
void FramedButton::addChild(QWidget* child, int gapBefore) {
    auto* line = static_cast<QHBoxLayout*>(layout());
    if (gapBefore)
        line->addSpacing(gapBefore);
    child->setParent(this);
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(child, 0, Qt::AlignVCenter);
}

void FramedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look::border().now(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

QWidget* divider(const ui::Ink& color, QWidget* parent) {
    QWidget* line = ui::divider(color, parent);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

} // namespace qv::settings

namespace qv::settings {

namespace {

// The layout margin of 1 keeps the content off the border line, which is painted by the frame
// underneath it.
class PopupFrame : public QWidget {
public:
    explicit PopupFrame(QWidget* content) {
        setObjectName(QStringLiteral("popupCard"));
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(1, 1, 1, 1);
        content->setParent(this);
        box->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(look::border().now(), 1));
        p.setBrush(look::menuFill().now());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
};

} // namespace

// The card has no parent yet, so the caller owns it until it is placed in a layer or another
// widget.
QWidget* popupCard(QWidget* content) {
    return new PopupFrame(content);
}

// Being checkable, the button flips its own state on a click. The start value is set before anyone
// can connect, so it reaches no listener.
SwitchButton::SwitchButton(bool on, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(on);
    setFixedSize(40, 22);
    setCursor(Qt::PointingHandCursor);
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? look::accent() : QColor(0xFF64748B));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // With the fixed 40 by 22 size the track is 38 by 20 from (1, 1), so the knob is 16 across. It
    // sits at x = 3 when off and at 39 - 2 - 16 = 21 when on.
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

} // namespace qv::settings

#include "moc_settings_controls.cpp"
