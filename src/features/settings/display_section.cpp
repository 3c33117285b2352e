/*
 * Lays out the controls for one text style above a live preview, inside a scroll area. buildRows()
 * takes a snapshot of the draft and creates every row from it; the callbacks write back through
 * DraftAccess, mostly by way of writeStyle(). refresh() replaces the whole set of rows, hands the
 * draft to the preview and restores the scroll position. Switching between verse and reference
 * changes target_ and refreshes, without touching the draft. SizePicker is a button of its own
 * that opens a popup of presets and reports the chosen size through a callback.
 */
#include "features/settings/display_section.h"

#include "core/ui/app_icon.h"
#include "core/ui/modal_layer.h"
#include "core/ui/quorvantis_dropdown.h"
#include "core/ui/theme_host.h"
#include "core/ui/vertical_align_icon.h"
#include "features/settings/display_preview.h"
#include "features/settings/settings_controls.h"
#include "features/settings/settings_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace qv::settings {

using display_settings::DisplaySettings;
using display_settings::TextAlign;
using display_settings::TextStyleSettings;
using display_settings::VerseVerticalAlign;

namespace {

constexpr auto kSizeIcon = "assets/images/icons/ms--text-increase-rounded.svg";
constexpr auto kDownIcon = "assets/images/icons/mingcute--down-fill.svg";
constexpr auto kCheckIcon = "assets/images/icons/mingcute--check-fill.svg";

// The size is in pixels, so it does not vary with the screen's DPI as a point size would. The cast
// lets the plain numeric weights of the offered list be used as font weights.
QFont fontOf(const QString& family, int weight, int pixelSize) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

SquareButton* verticalButton(ui::VerticalAlignSlot slot, const QString& tooltip, bool active) {
    auto glyph = [slot](QPainter& p, const QRectF& box, const QColor& color) {
        p.save();
        // The glyph is drawn 16 by 16 from the origin, so the origin is moved to half that size
        // before the centre. In a 32 by 32 box at zero the centre is 16,16 and the glyph starts at
        // 8,8. The save and restore keep this shift from reaching whatever is painted next.
        p.translate(box.center() - QPointF(8, 8));
        ui::VerticalAlignIcon::paintGlyph(p, QSizeF(16, 16), slot, color);
        p.restore();
    };
    return new SquareButton(glyph, tooltip, active);
}

// One entry of the size menu: check or space, "S  ·  80px".
class SizeMenuEntry : public QWidget {
public:
    SizeMenuEntry(const SizePreset& preset, bool chosen, std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(preset.name);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 8, 16, 8);
        line->setSpacing(8);
        // The gap is as wide as the check icon, so the labels line up whether or not an entry is
        // chosen.
        if (chosen)
            line->addWidget(new ui::AppIcon(QLatin1String(kCheckIcon), 14, look::accent()));
        else
            line->addSpacing(14);
        auto* text = new QLabel(
            QStringLiteral("%1  ·  %2px").arg(preset.name).arg(std::llround(preset.size)), this);
        QFont f = text->font();
        f.setPixelSize(13);
        f.setWeight(chosen ? QFont::Bold : QFont::Medium);
        text->setFont(f);
        ui::setLookStyleSheet(
            text, [] { return QStringLiteral("color: %1;").arg(look::text().now().name()); });
        line->addWidget(text, 1);
    }

protected:
    // The tap dismisses the popup that holds this entry, so nothing here should use the entry
    // after the call.
    void mouseReleaseEvent(QMouseEvent*) override { onTap_(); }

private:
    std::function<void()> onTap_;
};

} // namespace

// The label shows the nearest preset, not the exact size: 95 reads "M". onPick must not be empty,
// because a menu choice calls it without a check.
SizePicker::SizePicker(double size, std::function<void(double)> onPick, QWidget* parent)
    : QWidget(parent), size_(size), name_(nearestSizePreset(size).name),
      onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("sizePicker"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    setTip(this, QStringLiteral("Verse size"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 0, 6, 0);
    line->setSpacing(4);
    line->addWidget(new ui::AppIcon(QLatin1String(kSizeIcon), 18, look::text()));
    auto* name = new QLabel(name_, this);
    name->setObjectName(QStringLiteral("sizePresetName"));
    QFont f = name->font();
    f.setPixelSize(12);
    f.setBold(true);
    name->setFont(f);
    ui::setLookStyleSheet(
        name, [] { return QStringLiteral("color: %1;").arg(look::text().now().name()); });
    line->addWidget(name);
    line->addWidget(new ui::AppIcon(QLatin1String(kDownIcon), 14, look::text()));
    // Clicks on the icons and the name pass through to the picker, which handles them in its own
    // mouse handler. This has to come after the last child is added, since it reaches only the
    // children present now.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Closes an open menu or opens a new one. A menu that is already closing counts as closed, so a
// tap during that time opens another.
void SizePicker::toggle() {
    if (menu_ && !menu_->isClosing()) {
        menu_->dismiss();
        return;
    }
    // The popup is placed relative to this widget, so none is opened while the widget is hidden.
    if (!isVisible())
        return;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("sizeMenu"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    const QString chosen = name_;
    for (const SizePreset& preset : sizePresets()) {
        const double value = preset.size;
        // The check follows the preset name, so a size of 95 ticks M, and picking M then writes
        // exactly 100. The menu is dismissed before onPick_ runs, because the write may lead to
        // the rows, and this picker with them, being replaced.
        column->addWidget(new SizeMenuEntry(preset, preset.name == chosen, [this, value] {
            if (menu_)
                menu_->dismiss();
            onPick_(value);
        }));
    }
    menu_ = ModalLayer::showPopup(this, popupCard(list));
}

void SizePicker::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed even when the pointer has moved away, so
    // dragging off before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        toggle();
}

void SizePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look::border().now(), 1));
    // A line one pixel wide is centred on its path. Moving the path in by half a pixel puts the
    // line on whole pixels and keeps it inside the widget: a left edge at 0.5 covers 0 to 1.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

DisplayPanel::DisplayPanel(state::Container& container, DraftAccess draft,
                           std::function<void()> openBgColorPicker,
                           std::function<void()> openLibrary, QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), openBgColorPicker_(std::move(openBgColorPicker)),
      openLibrary_(std::move(openLibrary)) {
    setObjectName(QStringLiteral("displayPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll_->setWidget(content);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(20);
    preview_ = new PreviewPane(container, content);
    column_->addWidget(preview_);
    // The stretch takes up spare height below the preview, so the rows and the picture stay at the
    // top.
    column_->addStretch(1);
    // Has to come last, because it uses the scroll area, the column and the preview created above.
    refresh();
}

void DisplayPanel::setTarget(StyleTarget target) {
    target_ = target;
    refresh();
}

// Applies a change to the style being edited and keeps all other settings. The target is copied
// first, so the edit depends only on its own captures and not on the panel. The change receives
// the style as it is in the draft now, which is why the toggles can flip a value without having
// captured it.
void DisplayPanel::writeStyle(std::function<void(TextStyleSettings&)> change) {
    const StyleTarget target = target_;
    draft_.apply([target, change](DisplaySettings s) {
        TextStyleSettings next = editedStyle(s, target);
        change(next);
        return withEditedStyle(s, target, next);
    });
}

// Rebuilds the rows from the draft and updates the preview, keeping the scroll position. On the
// first call, from the constructor, rows_ must still be null.
void DisplayPanel::refresh() {
    const int scrolled = scroll_->verticalScrollBar()->value();
    if (rows_) {
        // A control inside the old rows may be what triggered this call, as the "Editing" dropdown
        // does through setTarget(). Deleting them at once would destroy it while its callback is
        // still running, so deletion waits for the event loop. Hiding them takes them out of the
        // layout in the meantime.
        rows_->hide();
        rows_->deleteLater();
    }
    buildRows();
    // Index 0 keeps the rows above the preview, which was added to the column first.
    column_->insertWidget(0, rows_);
    preview_->picture()->setSettings(draft_.current());
    // setValue() clamps to the scroll bar's current range, so the content is sized for the new
    // rows before the old position is restored.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void DisplayPanel::buildRows() {
    const DisplaySettings settings = draft_.current();
    // Points into the local settings copy, which is gone when this method returns. The row
    // builders may read from it, but their callbacks must capture values and never this reference.
    const TextStyleSettings& style = editedStyle(settings, target_);
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("displayRows"));
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The items carry 0 for verse and 1 for reference; the starting selection and the callback
    // both rely on that mapping.
    auto* targetBox = new ui::QuorvantisDropdown(
        {{0, QStringLiteral("Verse")}, {1, QStringLiteral("Reference")}},
        target_ == StyleTarget::verse ? 0 : 1, [this](const QVariant& v) {
            setTarget(v.toInt() == 0 ? StyleTarget::verse : StyleTarget::reference);
        });
    targetBox->setObjectName(QStringLiteral("targetDropdown"));
    targetBox->setFixedWidth(160);
    column->addWidget(controlRow(QStringLiteral("Editing"), {targetBox}));
    column->addWidget(controlRow(QStringLiteral("Typeface"), typefaceRow(style)));
    column->addWidget(controlRow(QStringLiteral("Alignment"), alignmentRow(style)));
    DraftAccess draft = draft_;
    column->addWidget(controlRow(
        QStringLiteral("Decoration"),
        {new DecorationControls(target_, settings, draft, openBgColorPicker_, openLibrary_)}));
    auto* kjv = new SwitchButton(settings.showKjvItalics);
    kjv->setObjectName(QStringLiteral("kjvItalicsSwitch"));
    setTip(kjv, QStringLiteral("Show translator-added words in italics"));
    // Connected after the switch has its starting state, so building the row does not write to the
    // draft. This setting belongs to the display as a whole, so it goes through the draft directly
    // and not through writeStyle().
    connect(kjv, &QAbstractButton::toggled, this, [draft](bool on) {
        draft.apply([on](DisplaySettings s) {
            s.showKjvItalics = on;
            return s;
        });
    });
    column->addWidget(controlRow(QStringLiteral("KJV Italics"), {kjv}));
}

// Builds the row for font family, weight, bold, italic, underline and size. Each family in the
// menu is shown in its own typeface, and each weight in the family now in use, so the weight menu
// depends on the family and has to be rebuilt when that changes.
QWidget* DisplayPanel::typefaceRow(const TextStyleSettings& style) {
    std::vector<ui::DropdownItem> families;
    for (const QString& family : offeredFontFamilies())
        families.push_back({family, family, fontOf(family, 400, 16)});
    auto* family =
        new ui::QuorvantisDropdown(families, style.fontFamily, [this](const QVariant& v) {
            const QString chosen = v.toString();
            writeStyle([chosen](TextStyleSettings& s) { s.fontFamily = chosen; });
        });
    family->setObjectName(QStringLiteral("fontDropdown"));
    // A family or weight outside the offered lists shows an empty box.
    family->setSelectedItemBuilder([] {
        // begin and end come from two separate calls, which works because both return the same
        // static list.
        return std::vector<QString>(offeredFontFamilies().begin(), offeredFontFamilies().end());
    });
    family->setFixedWidth(180);

    std::vector<ui::DropdownItem> weights;
    for (const WeightOption& w : offeredFontWeights())
        weights.push_back({w.weight, w.label, fontOf(style.fontFamily, w.weight, 16)});
    auto* weight = new ui::QuorvantisDropdown(weights, style.fontWeight, [this](const QVariant& v) {
        const int chosen = v.toInt();
        writeStyle([chosen](TextStyleSettings& s) { s.fontWeight = chosen; });
    });
    weight->setObjectName(QStringLiteral("weightDropdown"));
    weight->setSelectedItemBuilder([] {
        std::vector<QString> labels;
        for (const WeightOption& w : offeredFontWeights())
            labels.push_back(w.label);
        return labels;
    });
    weight->setFixedWidth(130);

    // The button lights from 600 up, the same limit toggledBoldWeight() uses. A lit button
    // therefore always leads to 400: SemiBold at 600 shows as bold, and a click makes it Regular.
    auto* bold = SquareButton::letter(QStringLiteral("B"), 700, false, false,
                                      QStringLiteral("Bold"), style.fontWeight >= 600);
    auto* italic = SquareButton::letter(QStringLiteral("I"), 600, true, false,
                                        QStringLiteral("Italic"), style.italic);
    auto* underline = SquareButton::letter(QStringLiteral("U"), 600, false, true,
                                           QStringLiteral("Underline"), style.underline);
    connect(bold, &QAbstractButton::clicked, this, [this] {
        writeStyle([](TextStyleSettings& s) { s.fontWeight = toggledBoldWeight(s.fontWeight); });
    });
    connect(italic, &QAbstractButton::clicked, this,
            [this] { writeStyle([](TextStyleSettings& s) { s.italic = !s.italic; }); });
    connect(underline, &QAbstractButton::clicked, this,
            [this] { writeStyle([](TextStyleSettings& s) { s.underline = !s.underline; }); });
    auto* size = new SizePicker(style.size, [this](double value) {
        writeStyle([value](TextStyleSettings& s) { s.size = value; });
    });
    // The second list holds the gaps between neighbours, five for six widgets. Adding or removing
    // a control means changing both lists.
    return hRow({family, weight, bold, italic, underline, size}, {8, 12, 4, 4, 12});
}

// Builds the three horizontal buttons followed by the vertical ones: three for the verse, two for
// the reference, which has no middle position.
QWidget* DisplayPanel::alignmentRow(const TextStyleSettings& style) {
    struct Align {
        const char* icon;
        const char* tip;
        TextAlign value;
    };
    static constexpr Align aligns[] = {
        {"assets/images/icons/mingcute--align-left-line.svg", "Align left", TextAlign::left},
        {"assets/images/icons/mingcute--align-center-line.svg", "Align centre", TextAlign::center},
        {"assets/images/icons/mingcute--align-right-line.svg", "Align right", TextAlign::right}};
    std::vector<QWidget*> buttons;
    for (const Align& a : aligns) {
        const TextAlign value = a.value;
        auto* b = SquareButton::icon(QLatin1String(a.icon), 18, QString::fromUtf8(a.tip),
                                     style.textAlign == value);
        connect(b, &QAbstractButton::clicked, this, [this, value] {
            writeStyle([value](TextStyleSettings& s) { s.textAlign = value; });
        });
        buttons.push_back(b);
    }
    struct Vertical {
        ui::VerticalAlignSlot slot;
        const char* tip;
        VerseVerticalAlign value;
    };
    std::vector<Vertical> verticals;
    if (target_ == StyleTarget::verse)
        verticals = {{ui::VerticalAlignSlot::top, "Upper third", VerseVerticalAlign::top},
                     {ui::VerticalAlignSlot::fill, "Regular — full-screen verse",
                      VerseVerticalAlign::middle},
                     {ui::VerticalAlignSlot::bottom, "Lower third", VerseVerticalAlign::bottom}};
    else
        verticals = {
            {ui::VerticalAlignSlot::top, "Reference above the verse", VerseVerticalAlign::top},
            {ui::VerticalAlignSlot::bottom, "Reference below the verse",
             VerseVerticalAlign::bottom}};
    const bool verse = target_ == StyleTarget::verse;
    for (const Vertical& v : verticals) {
        const VerseVerticalAlign value = v.value;
        // The reference has only above and below, so any value other than bottom counts as above.
        // With middle stored, below is false: the top button is lit and the bottom one is not. The
        // verse compares exactly.
        const bool below = style.verticalAlign == VerseVerticalAlign::bottom;
        const bool active =
            verse ? style.verticalAlign == value : (value == VerseVerticalAlign::bottom) == below;
        // The tips are read as UTF-8 because one of them contains a dash outside Latin-1.
        auto* b = verticalButton(v.slot, QString::fromUtf8(v.tip), active);
        // The verse's active button does nothing; the reference's writes again.
        const bool writes = !(verse && active);
        connect(b, &QAbstractButton::clicked, this, [this, value, writes] {
            if (writes)
                writeStyle([value](TextStyleSettings& s) { s.verticalAlign = value; });
        });
        buttons.push_back(b);
    }
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Index 3 is the first vertical button, so the wider gap separates the two groups. The
        // verse row gets gaps of 4, 4, 12, 4, 4 and the reference row 4, 4, 12, 4. Another
        // horizontal button would move that index.
        if (i)
            line->addSpacing(i == 3 ? 12 : 4);
        line->addWidget(buttons[i]);
    }
    line->addStretch(1);
    return row;
}

} // namespace qv::settings

#include "moc_display_section.cpp"
