/*
 * A text field draws its own rounded box around a frameless line edit, with an optional icon and
 * suffix, and paints a faded completion after the typed text. The text is held both in the line
 * edit and in a controller; two signal connections keep them in step, and equality tests stop the
 * echo between them. The ghost lives in the controller alone and is only painted, so callbacks
 * receive just the typed text. applyLook() resolves font and colours at construction and on each
 * theme change, then hands them to the inner edit, which restores its colours when a style
 * replaces its palette.
 */
#include "core/ui/quorvantis_input.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace qv::ui {

namespace {

// Modifiers are left to the callers: event() claims these keys only when unmodified, while
// keyPressEvent() keeps them with any modifier.
bool isKeptKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up ||
           key == Qt::Key_Down;
}

} // namespace

std::vector<TextRun> ghostTextRuns(const QString& text, const QString& ghost,
                                   std::optional<QColor> fieldColor) {
    const QColor base = fieldColor.value_or(QColor(Qt::black));
    std::vector<TextRun> runs{{text, base}};
    // The ghost must stay the last run, because GhostLineEdit::paintEvent() takes it from the
    // back.
    if (!ghost.isEmpty())
        runs.push_back({ghost, colorAt(base, 35)});
    return runs;
}

GhostTextEditingController::GhostTextEditingController(QObject* parent) : QObject(parent) {}

// The equality test ends the round trip with the line edit, which writes each change it receives
// back here.
void GhostTextEditingController::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    emit changed();
}

void GhostTextEditingController::setGhostText(const QString& ghost) {
    if (ghost == ghostText_)
        return;
    ghostText_ = ghost;
    emit changed();
}

void GhostTextEditingController::clear() {
    // Both strings are emptied before the signal, so listeners never see a ghost without its text.
    // The line edit's echo then stops at the test in setText().
    ghostText_.clear();
    // Notifies once, as clearing the text does, even when it was empty.
    text_.clear();
    emit changed();
}

std::vector<TextRun>
GhostTextEditingController::buildTextSpan(std::optional<QColor> fieldColor) const {
    return ghostTextRuns(text_, ghostText_, fieldColor);
}

GhostLineEdit::GhostLineEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // The field draws its own box; the app-wide line-edit look must not
    // apply to this inner edit.
    setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void GhostLineEdit::setController(GhostTextEditingController* controller) {
    controller_ = controller;
    if (!controller)
        return;
    // The first copy is made before the connections exist, so it is not written back to the
    // controller.
    setText(controller->text());
    connect(controller, &GhostTextEditingController::changed, this, [this] {
        // When the change came from typing the texts already match. Calling setText() anyway would
        // move the caret to the end, in the middle of an edit.
        if (controller_ && controller_->text() != text())
            setText(controller_->text());
        // Needed for a change of the ghost alone, which leaves the line edit's text as it was.
        update();
    });
    // textChanged also fires for setText(), so text set directly on the edit reaches the
    // controller too.
    connect(this, &QLineEdit::textChanged, controller, [this](const QString& t) {
        if (controller_)
            controller_->setText(t);
    });
}

void GhostLineEdit::setTextColor(const QColor& color) {
    textColor_ = color;
    applyColors();
}

void GhostLineEdit::setPlaceholderColor(const QColor& color) {
    placeholderColor_ = color;
    applyColors();
}

void GhostLineEdit::applyColors() {
    QPalette p = palette();
    bool changed = false;
    for (const auto& [role, color] : {std::pair{QPalette::Text, textColor_},
                                      std::pair{QPalette::PlaceholderText, placeholderColor_}}) {
        // An invalid colour was never given and is skipped. A matching colour still counts as
        // missing if the palette does not set it itself, since an inherited one could change
        // later.
        if (!color.isValid() || (p.color(role) == color && p.isBrushSet(QPalette::Active, role)))
            continue;
        p.setColor(role, color);
        changed = true;
    }
    if (!changed)
        return;
    // setPalette() sends a PaletteChange back into event() before it returns; the flag keeps that
    // from calling this method again.
    applying_ = true;
    setPalette(p);
    applying_ = false;
}

bool GhostLineEdit::event(QEvent* event) {
    // Claim the keys before any window shortcut sees them, so that typing
    // Enter or arrows in a field never drives the live screen.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier, so that bit is masked out. Ctrl+Enter
        // fails the test and stays available to shortcuts.
        if (isKeptKey(key->key()) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    // The base class goes first, so that its polish has already replaced the palette when the
    // colours are put back.
    const bool handled = QLineEdit::event(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) && !applying_)
        applyColors();
    return handled;
}

void GhostLineEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    // QLineEdit lets these bubble up to its ancestors; the field keeps them.
    if (isKeptKey(event->key()))
        event->accept();
}

void GhostLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // This test also guarantees that buildTextSpan() returns two runs, so back() below is the
    // ghost and not the typed text.
    if (!controller_ || controller_->ghostText().isEmpty())
        return;
    const QString typed = text();
    const std::vector<TextRun> runs = controller_->buildTextSpan(textColor_);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QFontMetricsF fm(font());
    // The ghost starts where the caret sits at the end of the typed text.
    const double x = cursorRect().center().x() -
                     fm.horizontalAdvance(typed.left(cursorPosition())) +
                     fm.horizontalAdvance(typed);
    QPainter p(this);
    p.setFont(font());
    p.setPen(runs.back().color);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               runs.back().text);
}

QuorvantisInput::QuorvantisInput(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    edit_ = new GhostLineEdit(this);
    // A controller passed in stays the caller's; one made here is a child of the field and is
    // deleted with it.
    controller_ = options_.controller ? options_.controller : new GhostTextEditingController(this);
    edit_->setController(controller_);
    edit_->setPlaceholderText(options_.hintText);
    edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    // Content padding 12 horizontal, 8 vertical.
    const int side = options_.sidePadding.value_or(12);
    row->setContentsMargins(side, 8, side, 8);
    row->setSpacing(0);
    if (!options_.prefixIconAsset.isEmpty()) {
        // With an icon the left margin is at most 10: a side of 12 becomes 10, while a side of 6
        // stays 6.
        row->setContentsMargins(std::min(side, 10), 8, side, 8);
        prefix_ = new AppIcon(options_.prefixIconAsset, 16, std::nullopt, this);
        row->addWidget(prefix_);
        row->addSpacing(6);
    }
    row->addWidget(edit_, 1);
    // Adding the suffix to the layout makes it a child of the field, which then owns it.
    if (options_.suffix)
        row->addWidget(options_.suffix);
    if (options_.width)
        setFixedWidth(*options_.width);
    setSizePolicy(options_.width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Giving focus to the field puts the caret in the inner edit.
    setFocusProxy(edit_);

    // Typing is told apart from programmatic changes.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (options_.onChanged)
            options_.onChanged(t);
    });
    // The action key completes the editing, then submits; losing the focus
    // does neither.
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (options_.onEditingComplete)
            options_.onEditingComplete();
        if (options_.onSubmitted)
            options_.onSubmitted(edit_->text());
    });
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, &QuorvantisInput::applyLook);
    applyLook();
}

QColor QuorvantisInput::textColor() const {
    return options_.textColor.value_or(Ink::rgba(AppColors::slate200, AppColors::slate800)).now();
}

QColor QuorvantisInput::borderColor() const {
    return lookColor(AppColors::slate600, AppColors::slate300);
}

QColor QuorvantisInput::fillColor() const {
    return lookColor(AppColors::slate800, AppColors::slate50);
}

void QuorvantisInput::applyLook() {
    // A given style replaces the form style whole, and its colour, if it has one, wins over
    // textColor().
    const TextStyle style =
        options_.style ? *options_.style : AppTypography::formInput({.color = textColor()});
    edit_->setFont(style.font(effectiveTextScale(this)));
    edit_->setTextColor(style.colorOr(textColor()));
    edit_->setPlaceholderColor(mutedText().now());
    // The cast yields null when there is no prefix, so a field without an icon passes through
    // here.
    if (auto* icon = qobject_cast<AppIcon*>(prefix_))
        icon->setColor(textColor());
    update();
}

void QuorvantisInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus does not change the look.
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace qv::ui

#include "moc_quorvantis_input.cpp"
