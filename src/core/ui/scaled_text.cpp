/*
 * Carries a font scale from a feed to the text below a ScaledText. The feed's change signal
 * reaches ScaledText::apply, which stores the scale as a property on itself and has the labels
 * below look it up again through effectiveTextScale. A StyledLabel sets its font from that scale
 * and its palette from its style's colour, and repeats this when its parent, palette or polish
 * changes. It also caches its heights by width.
 */
#include "core/ui/scaled_text.h"

#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"
#include "core/ui/wrapped_text.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::ui {

FontScaleFeed& FontScaleFeed::instance() {
    static FontScaleFeed feed;
    return feed;
}

void FontScaleFeed::setValue(double value) {
    if (value == value_)
        return;
    value_ = value;
    emit changed(value);
}

ScaledText::ScaledText(QWidget* child, QWidget* parent)
    : ScaledText(child, FontScaleFeed::instance(), parent) {}

ScaledText::ScaledText(QWidget* child, FontScaleFeed& feed, QWidget* parent)
    : QWidget(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    connect(&feed, &FontScaleFeed::changed, this, &ScaledText::apply);
    // Runs after the layout has taken the child in, so the child's labels are already found as
    // descendants.
    apply(feed.value());
}

double ScaledText::scale() const {
    return property("qvTextScale").toDouble();
}

void ScaledText::apply(double scale) {
    // The property must be set before the labels refresh, since they read it on their way up the
    // parents. Labels inside a nested ScaledText are refreshed too, but still find the nearer
    // scale.
    setProperty("qvTextScale", scale);
    for (StyledLabel* label : findChildren<StyledLabel*>())
        label->refreshScale();
    for (WrappedText* text : findChildren<WrappedText*>())
        text->refreshScale();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

StyledLabel::StyledLabel(const QString& text, TextStyle style, QWidget* parent)
    : QLabel(parent), style_(std::move(style)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    refreshScale();
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &StyledLabel::applyInk);
}

void StyledLabel::setStyle(const TextStyle& style) {
    style_ = style;
    refreshScale();
}

void StyledLabel::refreshScale() {
    // setFont and setPalette can send change events back into event(); the flag keeps those from
    // starting another refresh.
    refreshing_ = true;
    setFont(style_.font(effectiveTextScale(this)));
    refreshing_ = false;
    applyInk();
}

void StyledLabel::applyInk() {
    if (!style_.color)
        return;
    const QColor now = style_.color->now();
    // An equal colour may merely be inherited from the parent. Only when the label has the brush
    // set itself is there nothing to do; otherwise a later change of the parent's palette would
    // alter the ink.
    if (palette().color(QPalette::WindowText) == now &&
        palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    refreshing_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, now);
    setPalette(p);
    refreshing_ = false;
}

QColor StyledLabel::shownColor() const {
    return palette().color(QPalette::WindowText);
}

void StyledLabel::setElide(bool elide) {
    elide_ = elide;
    setWordWrap(false);
    updateGeometry();
    update();
}

QSize StyledLabel::minimumSizeHint() const {
    if (!elide_)
        return QLabel::minimumSizeHint();
    // A minimum width of 0 lets a layout squeeze the label below its text's width, which is when
    // the ellipsis is needed.
    return QSize(0, QLabel::minimumSizeHint().height());
}

int StyledLabel::heightForWidth(int width) const {
    // A picture's height is not its text's.
    if (!pixmap().isNull() || movie())
        return QLabel::heightForWidth(width);
    HeightInputs inputs{text(),       font(),      contentsMargins(), margin(),  indent(),
                        frameWidth(), alignment(), textFormat(),      wordWrap()};
    // A kept height holds only for the inputs it was worked out from, so a change in any of them
    // drops all kept widths.
    if (!(inputs == heightInputs_)) {
        heights_.forget();
        heightInputs_ = std::move(inputs);
    }
    if (const std::optional<int> known = heights_.at(width))
        return *known;
    ++heightLayouts_;
    const int height = QLabel::heightForWidth(width);
    heights_.keep(width, height);
    return height;
}

void StyledLabel::paintEvent(QPaintEvent* event) {
    if (!elide_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect();
    const QString shown = elideForBox(p, fontMetrics(), text(), r, alignment());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, int(alignment() | Qt::TextSingleLine), shown);
}

bool StyledLabel::event(QEvent* event) {
    // Moving into or out of a ScaledText changes the scale in force.
    if (event->type() == QEvent::ParentChange && !refreshing_)
        refreshScale();
    const bool handled = QLabel::event(event);
    // A style sheet's polish puts back the palette it found at an earlier
    // polish (one made before a change of look): the ink is given again.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) && !refreshing_)
        applyInk();
    return handled;
}

} // namespace qv::ui

#include "moc_scaled_text.cpp"
