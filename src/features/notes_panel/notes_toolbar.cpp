/*
 * Provides the formatting controls around the note editor: a toolbar for the selection, buttons
 * that align the whole note, and buttons for its vertical position. In the first two, a click
 * becomes a call on the NoteEditorController, and the controller's signals lead to refresh, which
 * reads the style or document back and sets what the buttons show. The controller can be absent or
 * replaced at run time through setController, so handlers check it when they run. The vertical
 * buttons know no controller: they report a choice through a callback and show the value given to
 * setValue.
 */
#include "features/notes_panel/notes_toolbar.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"
#include "core/ui/vertical_align_icon.h"
#include "features/notes_panel/note_editor_controller.h"
#include "features/notes_panel/notes_widgets.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace qv::notes_panel {

namespace {

constexpr const char* kIcons = "assets/images/icons/";

QString iconPath(const char* name) {
    return QString::fromLatin1(kIcons) + QString::fromLatin1(name);
}

// The ink for the disabled look is chosen here, so whoever changes a button's enabled state must
// set its icon again, as refresh does for Undo and Redo.
void setIcon(QToolButton* button, const char* name, const ui::Ink& color, bool enabled = true) {
    button->setIcon(ui::inkIcon(iconPath(name), enabled ? color : color.at(40)));
}

// The accent colour is written into the text as numbers, so a sheet keeps the colour of the moment
// it was built. The popupMode value "2" is InstantPopup; those buttons get extra room on the right
// for the menu arrow.
QString pressedStyle() {
    const QColor tint = notesAccent();
    return QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 6px; "
                          "padding: 2px; background: transparent; }"
                          "QToolButton:checked { background: rgba(%1,%2,%3,46); border-color: %4; }"
                          "QToolButton:hover { background: rgba(%1,%2,%3,26); }"
                          "QToolButton[popupMode=\"2\"] { padding-right: 12px; }")
        .arg(tint.red())
        .arg(tint.green())
        .arg(tint.blue())
        .arg(tint.name());
}

QToolButton* squareButton(const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(18, 18));
    // A click must leave the keyboard focus in the editor, so that typing goes on there after a
    // format is chosen.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(pressedStyle());
    return button;
}

// A missing key and a value that is not a string both come back as an empty text, so callers need
// one fallback for both.
QString textOf(const Json& style, const char* key) {
    const auto it = style.find(key);
    return it != style.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
}

QIcon alignGlyph(ui::VerticalAlignSlot slot, const ui::Ink& color) {
    return ui::inkIcon(
        [slot](QPainter& painter, const QRectF& box, const QColor& c) {
            // paintGlyph is given a size but no position, so the origin is moved to the box first;
            // save and restore undo the move for whoever paints next.
            painter.save();
            painter.translate(box.topLeft());
            ui::VerticalAlignIcon::paintGlyph(painter, box.size(), slot, c);
            painter.restore();
        },
        color);
}

} // namespace

// Looks the stored value up and returns its label. A style without a size, or with one that is not
// in kFontSizes, reads "Default".
QString fontSizeLabel(const Json& style) {
    const QString size = textOf(style, "size");
    for (const FontSizeEntry& entry : kFontSizes) {
        if (size == QLatin1String(entry.value))
            return QString::fromLatin1(entry.label);
    }
    return QStringLiteral("Default");
}

QString fontLabel(const Json& style) {
    const QString font = textOf(style, "font");
    for (const FontEntry& entry : kFonts) {
        if (font == QLatin1String(entry.value))
            return QString::fromLatin1(entry.label);
    }
    return QStringLiteral("Font");
}

// Whatever is neither "center" nor "right", a missing attribute included, counts as left.
QString lineAlignOf(const Json& style) {
    const QString align = textOf(style, "align");
    return align == QLatin1String("center") || align == QLatin1String("right")
               ? align
               : QStringLiteral("left");
}

// Finds the one alignment shared by the lines of the document, or nothing when they differ. A
// delta keeps a line's attributes on its line break, so text without one is passed over. A centred
// title followed by a plain body line yields "center" and then "left", hence nullopt.
std::optional<QString> commonNoteAlignment(const delta::Document& document) {
    std::optional<QString> common;
    for (const delta::Op& op : document.delta().ops()) {
        if (op.kind != delta::Op::Kind::InsertText || !op.text.contains(QLatin1Char('\n')))
            continue;
        QString align = textOf(op.attributes, "align");
        // An unset alignment is compared as left, so lines with an explicit "left" and lines with
        // none agree.
        if (align.isEmpty())
            align = QStringLiteral("left");
        if (common && *common != align)
            return std::nullopt;
        common = align;
    }
    // Without a single line break in the document there is nothing to compare, and the answer is
    // left.
    return common.value_or(QStringLiteral("left"));
}

// Writes the alpha first, as in #AARRGGBB: pure red at alpha 128 becomes "#80FF0000". Padding to
// eight digits keeps the leading zeros of a low alpha.
QString noteColorAttribute(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

NotesToolbar::NotesToolbar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    auto* scroll = new QScrollArea(this);
    // A scroll area takes the focus of a click on any button inside it, which
    // would take it from the editor: typing after a click on Bold went nowhere.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The row stretches to the toolbar's width, and scrolls sideways once the buttons need more
    // than that.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    // The row and its layout have to exist before the first addButton call, which adds to
    // row_->layout().
    row_ = new QWidget;
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(2);
    scroll->setWidget(row_);
    row_->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(this);
    // The one pixel left free at the bottom is where paintEvent draws the dividing line.
    outer->setContentsMargins(0, 0, 0, 1);
    outer->addWidget(scroll);

    // Wraps an editor operation as a click handler. The controller is looked up at the click, not
    // now, since the buttons are built before setController is called and the controller may
    // change later.
    auto call = [this](auto fn) {
        return [this, fn] {
            if (controller_)
                fn(*controller_);
        };
    };
    // The tooltip is also the key by which control() finds a button. refresh uses the result
    // without a null check, so a tooltip changed here must be changed there too.
    addButton("qv--undo.svg", QStringLiteral("Undo"), call([](auto& c) { c.undo(); }));
    addButton("qv--redo.svg", QStringLiteral("Redo"), call([](auto& c) { c.redo(); }));

    fontButton_ = squareButton(QStringLiteral("Font"), row_);
    fontButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fontButton_->setFixedSize(110, 28);
    fontButton_->setPopupMode(QToolButton::InstantPopup);
    // Given as a function rather than finished text, so that building the sheet again picks up the
    // accent and text colours of that time.
    ui::setLookStyleSheet(fontButton_, [] {
        return pressedStyle() + QStringLiteral("QToolButton { color: %1; font-size: 12px; }")
                                    .arg(notesTextColor().now().name());
    });
    auto* fonts = new QMenu(fontButton_);
    for (const FontEntry& entry : kFonts) {
        const QString value = QString::fromLatin1(entry.value);
        fonts->addAction(QString::fromLatin1(entry.label), this,
                         [this, value] { chooseFont(value); });
    }
    fonts->addAction(QStringLiteral("Clear"), this,
                     [this] { chooseFont(QStringLiteral("Clear")); });
    fontButton_->setMenu(fonts);
    row->addWidget(fontButton_);
    // This button does not come from addButton, so it is added to buttons_ by hand for control()
    // to find it.
    buttons_.push_back(fontButton_);

    sizeButton_ = squareButton(QStringLiteral("Font size"), row_);
    sizeButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sizeButton_->setFixedSize(64, 28);
    sizeButton_->setPopupMode(QToolButton::InstantPopup);
    ui::setLookStyleSheet(sizeButton_, [] {
        return pressedStyle() + QStringLiteral("QToolButton { color: %1; font-size: 12px; }")
                                    .arg(notesTextColor().now().name());
    });
    sizeMenu_ = new QMenu(sizeButton_);
    sizeMenu_->setFont(ui::AppTypography::body({.fontSize = 14}).font());
    // The shown size is the checked entry: bold, in the accent colour, with
    // no check mark. Every entry is drawn by the style sheet: with a rule for
    // the checked one alone, the others fell to the base style, which drew
    // an empty check box beside each as a chequered square.
    sizeMenu_->setStyleSheet(
        QStringLiteral("QMenu::item { padding: 4px 24px 4px 12px; }"
                       "QMenu::item:selected { background: rgba(14, 165, 233, 0.22); }"
                       "QMenu::item:checked, QMenu::item:on { color: %1; font-weight: bold; }"
                       "QMenu::indicator { image: none; width: 0px; height: 0px; }")
            .arg(notesAccent().name()));
    for (const FontSizeEntry& entry : kFontSizes) {
        const QString label = QString::fromLatin1(entry.label);
        // The entry passes its label, which chooseFontSize turns back into the stored value. It is
        // checkable so that refresh can mark the current size.
        sizeMenu_->addAction(label, this, [this, label] { chooseFontSize(label); })
            ->setCheckable(true);
    }
    sizeButton_->setMenu(sizeMenu_);
    row->addWidget(sizeButton_);
    buttons_.push_back(sizeButton_);

    for (const auto& [icon, tip, key] :
         {std::tuple{"mingcute--bold-line.svg", "Bold", "bold"},
          std::tuple{"mingcute--italic-line.svg", "Italic", "italic"},
          std::tuple{"mingcute--underline-line.svg", "Underline", "underline"}}) {
        // Copied into the handler, which outlives the loop variables.
        const std::string k = key;
        addButton(icon, QString::fromLatin1(tip), call([k](auto& c) { c.toggle(k, true); }))
            ->setCheckable(true);
    }
    for (const auto& [icon, tip, key] :
         {std::tuple{"mingcute--text-color-line.svg", "Text colour", "color"},
          std::tuple{"mingcute--paint-line.svg", "Highlight colour", "background"}}) {
        // The click handler is empty because InstantPopup opens the menu on press; addButton still
        // supplies the icon, the layout place and the entry in buttons_.
        QToolButton* button = addButton(icon, QString::fromLatin1(tip), [] {});
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        // Points at a string literal, so the menu handlers can still use it after the loop has
        // ended.
        const char* attribute = key;
        menu->addAction(QStringLiteral("Choose colour\u2026"), this, [this, attribute] {
            const QColor picked =
                QColorDialog::getColor(Qt::white, this, QString(), QColorDialog::ShowAlphaChannel);
            // A cancelled dialog returns an invalid colour, and the selection then keeps the
            // colour it had.
            if (picked.isValid())
                chooseColor(attribute, picked);
        });
        menu->addAction(QStringLiteral("No colour"), this,
                        [this, attribute] { chooseColor(attribute, std::nullopt); });
        button->setMenu(menu);
    }
    // The icon given here is a starting point; refresh replaces it with the one for the
    // selection's alignment.
    alignButton_ =
        addButton("mingcute--align-left-line.svg", QStringLiteral("Align current line"), [] {});
    alignButton_->setPopupMode(QToolButton::InstantPopup);
    auto* aligns = new QMenu(alignButton_);
    for (const auto& [icon, tip, value] :
         {std::tuple{"mingcute--align-left-line.svg", "Align left", "left"},
          std::tuple{"mingcute--align-center-line.svg", "Align centre", "center"},
          std::tuple{"mingcute--align-right-line.svg", "Align right", "right"}}) {
        const QString v = QString::fromLatin1(value);
        QAction* action = aligns->addAction(ui::inkIcon(iconPath(icon), notesTextColor()),
                                            QString(), this, [this, v] { chooseLineAlign(v); });
        action->setToolTip(QString::fromLatin1(tip));
        action->setData(QString::fromLatin1(icon));
    }
    // The entries have icons but no text, and a QMenu does not show its actions' tooltips unless
    // told to.
    aligns->setToolTipsVisible(true);
    alignButton_->setMenu(aligns);
    // Both list buttons write the same "list" attribute with different values, so a line is a
    // bullet or a numbered one, and refresh checks at most one of them.
    addButton("qv--list-bullet.svg", QStringLiteral("Bullet list"),
              call([](auto& c) { c.toggle("list", "bullet"); }))
        ->setCheckable(true);
    addButton("mingcute--list-ordered-fill.svg", QStringLiteral("Numbered list"),
              call([](auto& c) { c.toggle("list", "ordered"); }))
        ->setCheckable(true);
    addButton("mingcute--eraser-line.svg", QStringLiteral("Clear formatting"),
              call([](auto& c) { c.clearFormatting(); }));
    row->addStretch(1);
    // Has to come last: refresh looks up the buttons by tooltip and uses the font, size and
    // alignment buttons made above.
    refresh();
}

QToolButton* NotesToolbar::addButton(const char* icon, const QString& tooltip,
                                     std::function<void()> click) {
    QToolButton* button = squareButton(tooltip, row_);
    // Remembers the file name so that refresh can build the icon again when Undo or Redo is
    // enabled or disabled.
    button->setProperty("qvIcon", QString::fromLatin1(icon));
    setIcon(button, icon, notesTextColor());
    connect(button, &QToolButton::clicked, this, [click = std::move(click)] { click(); });
    row_->layout()->addWidget(button);
    buttons_.push_back(button);
    return button;
}

// The old connection is cut first, so a previous controller no longer triggers refresh. Null is
// accepted: refresh then shows the controls unpressed, with Undo and Redo disabled.
void NotesToolbar::setController(NoteEditorController* controller) {
    disconnect(link_);
    controller_ = controller;
    if (controller)
        link_ = connect(controller, &NoteEditorController::changed, this, [this] { refresh(); });
    refresh();
}

// Returns the first button with exactly this tooltip, or null when none has it.
QToolButton* NotesToolbar::control(const QString& tooltip) const {
    for (QToolButton* button : buttons_) {
        if (button->toolTip() == tooltip)
            return button;
    }
    return nullptr;
}

bool NotesToolbar::isPressed(const QString& tooltip) const {
    const QToolButton* button = control(tooltip);
    return button && button->isChecked();
}

// Brings the controls in line with the selection. Without a controller the style is an empty
// object, which gives the labels "Font" and "Default" and the left icon.
void NotesToolbar::refresh() {
    const Json style = controller_ ? controller_->selectionStyle() : Json::object();
    // Compares the whole value, not just the presence of the key: "list" set to "ordered" presses
    // the numbered button and leaves the bullet one up.
    auto flag = [&](const char* key, const Json& value) {
        const auto it = style.find(key);
        return it != style.end() && *it == value;
    };
    // A click has already flipped a checkable button by itself; this puts back what the style
    // says. setChecked does not emit clicked, so no edit is sent to the controller from here.
    control(QStringLiteral("Bold"))->setChecked(flag("bold", true));
    control(QStringLiteral("Italic"))->setChecked(flag("italic", true));
    control(QStringLiteral("Underline"))->setChecked(flag("underline", true));
    control(QStringLiteral("Bullet list"))->setChecked(flag("list", "bullet"));
    control(QStringLiteral("Numbered list"))->setChecked(flag("list", "ordered"));
    for (const auto& [tip, can] : {std::pair{"Undo", controller_ && controller_->canUndo()},
                                   std::pair{"Redo", controller_ && controller_->canRedo()}}) {
        QToolButton* button = control(QString::fromLatin1(tip));
        button->setEnabled(can);
        setIcon(button, button->property("qvIcon").toString().toLatin1().constData(),
                notesTextColor(), can);
    }
    fontButton_->setText(fontLabel(style));
    const QString size = fontSizeLabel(style);
    sizeButton_->setText(size);
    for (QAction* action : sizeMenu_->actions()) {
        // Matched by label, so the marked entry is the one whose text the button shows.
        const bool shown = action->text() == size;
        action->setChecked(shown);
        QFont font = action->font();
        font.setBold(shown);
        action->setFont(font);
    }
    const QString align = lineAlignOf(style);
    const char* icon = align == QLatin1String("center")  ? "mingcute--align-center-line.svg"
                       : align == QLatin1String("right") ? "mingcute--align-right-line.svg"
                                                         : "mingcute--align-left-line.svg";
    setIcon(alignButton_, icon, notesTextColor());
}

// Translates the label back to its stored value and applies it to the selection. A label that is
// not in kFontSizes changes nothing.
void NotesToolbar::chooseFontSize(const QString& label) {
    if (!controller_)
        return;
    for (const FontSizeEntry& entry : kFontSizes) {
        if (label != QLatin1String(entry.label))
            continue;
        // The entry with value "0" stands for no size of its own: it sends null, which in a delta
        // takes the attribute away, instead of storing "0".
        const bool remove = QLatin1String(entry.value) == QLatin1String("0");
        controller_->formatSelection(Json{{"size", remove ? Json() : Json(entry.value)}});
    }
}

void NotesToolbar::chooseFont(const QString& value) {
    if (!controller_)
        return;
    // "Clear" comes from the menu's last entry and is a command, not a font name; it is sent as
    // null to remove the font.
    const bool clear = value == QLatin1String("Clear");
    controller_->formatSelection(Json{{"font", clear ? Json() : Json(toStd(value))}});
}

// An empty optional is sent as null and removes the attribute; a colour is stored in the
// alpha-first form of noteColorAttribute.
void NotesToolbar::chooseColor(const char* key, const std::optional<QColor>& color) {
    if (!controller_)
        return;
    controller_->formatSelection(
        Json{{key, color ? Json(toStd(noteColorAttribute(*color))) : Json()}});
}

// Left is written out as "left" rather than removed; lineAlignOf and commonNoteAlignment read both
// forms alike.
void NotesToolbar::chooseLineAlign(const QString& value) {
    if (controller_)
        controller_->formatSelection(Json{{"align", toStd(value)}});
}

void NotesToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), notesCardColor().now());
    QColor line = notesMutedColor().now();
    line.setAlphaF(0.3f);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

// Builds three checkable buttons that carry their alignment in the "qvValue" property, which
// highlighted, button and refresh use to tell them apart.
GlobalAlignButtons::GlobalAlignButtons(const ui::Ink& iconColor, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::array<std::tuple<const char*, const char*, const char*>, 3> entries{
        {{"mingcute--align-left-line.svg", "Left (whole note)", "left"},
         {"mingcute--align-center-line.svg", "Centre (whole note)", "center"},
         {"mingcute--align-right-line.svg", "Right (whole note)", "right"}}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [icon, tip, value] = entries[i];
        QToolButton* button = squareButton(QString::fromLatin1(tip), this);
        button->setCheckable(true);
        button->setProperty("qvValue", QString::fromLatin1(value));
        button->setProperty("qvIcon", QString::fromLatin1(icon));
        setIcon(button, icon, iconColor);
        const QString v = QString::fromLatin1(value);
        connect(button, &QToolButton::clicked, this, [this, v] { choose(v); });
        row->addWidget(button);
        buttons_[i] = button;
    }
    setToolTip(QStringLiteral("Align the whole note"));
    refresh();
}

// Follows documentChanged where the toolbar follows changed, because the highlight is worked out
// from the document and not from the selection.
void GlobalAlignButtons::setController(NoteEditorController* controller) {
    disconnect(link_);
    controller_ = controller;
    if (controller)
        link_ = connect(controller, &NoteEditorController::documentChanged, this,
                        [this] { refresh(); });
    refresh();
}

// Empty when the note's lines differ in alignment or no controller is set, since refresh then
// leaves the buttons unchecked.
QString GlobalAlignButtons::highlighted() const {
    for (const QToolButton* button : buttons_) {
        if (button->isChecked())
            return button->property("qvValue").toString();
    }
    return {};
}

QToolButton* GlobalAlignButtons::button(const QString& value) const {
    for (QToolButton* button : buttons_) {
        if (button->property("qvValue").toString() == value)
            return button;
    }
    return nullptr;
}

void GlobalAlignButtons::choose(const QString& value) {
    if (controller_) {
        // Up to the final line break included: a range that ends where an
        // empty last line starts would leave that line out.
        const qsizetype length = controller_->document().length();
        // A length of 1 is just the closing line break of an empty note, and no formatting is sent
        // for it.
        if (length > 1)
            controller_->formatRange(0, length, Json{{"align", toStd(value)}});
    }
    // Also needed when nothing was formatted: the click has flipped the button's own check, and
    // this sets it back to what the document says.
    refresh();
}

// With mixed alignments there is no common value, so no button stays checked.
void GlobalAlignButtons::refresh() {
    const std::optional<QString> common =
        controller_ ? commonNoteAlignment(controller_->document()) : std::nullopt;
    for (QToolButton* button : buttons_)
        button->setChecked(common && button->property("qvValue").toString() == *common);
}

VerticalAlignButtons::VerticalAlignButtons(const ui::Ink& iconColor,
                                           std::function<void(notes::NoteVerticalAlign)> onChange,
                                           QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    using notes::NoteVerticalAlign;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The order here must match the numbers of the enum, because setValue and button use the value
    // as an index into buttons_. Lower thirds borrows the bottom glyph.
    const std::array<std::tuple<NoteVerticalAlign, ui::VerticalAlignSlot, const char*>, 3> entries{
        {{NoteVerticalAlign::top, ui::VerticalAlignSlot::top, "Top"},
         {NoteVerticalAlign::middle, ui::VerticalAlignSlot::middle, "Middle"},
         {NoteVerticalAlign::lowerThirds, ui::VerticalAlignSlot::bottom, "Lower thirds"}}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [value, slot, tip] = entries[i];
        QToolButton* button = squareButton(QString::fromLatin1(tip), this);
        button->setCheckable(true);
        button->setIcon(alignGlyph(slot, iconColor));
        const NoteVerticalAlign v = value;
        connect(button, &QToolButton::clicked, this, [this, v] { choose(v); });
        row->addWidget(button);
        buttons_[i] = button;
    }
    setValue(NoteVerticalAlign::middle);
}

// There is no button for fill, so it is shown as middle while value_ keeps the real setting.
notes::NoteVerticalAlign VerticalAlignButtons::shown() const {
    return value_ == notes::NoteVerticalAlign::fill ? notes::NoteVerticalAlign::middle : value_;
}

// Sets the highlight without calling onChange_, so an owner can pass in a stored value without it
// being reported back as a choice.
void VerticalAlignButtons::setValue(notes::NoteVerticalAlign value) {
    value_ = value;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(int(i) == int(shown()));
}

// Gives null for a value numbered 3 or higher, as there are three buttons.
QToolButton* VerticalAlignButtons::button(notes::NoteVerticalAlign value) const {
    const int i = int(value);
    return i < 3 ? buttons_[std::size_t(i)] : nullptr;
}

// Reports the choice but does not store it. With top shown, a click on Middle calls onChange_ with
// middle, and the highlight moves only if setValue is called in response; otherwise the last line
// puts it back on top.
void VerticalAlignButtons::choose(notes::NoteVerticalAlign value) {
    if (value != shown() && onChange_)
        onChange_(value);
    setValue(value_); // a click on the shown value leaves it highlighted
}

} // namespace qv::notes_panel

#include "moc_notes_toolbar.cpp"
