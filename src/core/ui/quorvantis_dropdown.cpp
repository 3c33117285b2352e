/*
 * A button shows the chosen entry and opens a scrolling list of entries on a layer laid over its
 * whole window. toggle() builds that layer from copies of the entries and the value, so later
 * changes to the button do not reach an open list. A tap runs from the rows through tapRow() and
 * select() to onChanged_, and hidePopover() then takes the layer down. Picking an entry leaves
 * value_ as it was: the owner must call setValue() for the button to show the new choice. Both
 * widgets find the selected entry through dropdownIndexOf().
 */
#include "core/ui/quorvantis_dropdown.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace {

// An entry with a font of its own is written in that family and weight; the
// size is the place's: the open list's or the closed box's.
TextStyle entryStyle(const std::optional<QFont>& font, double size = 14) {
    TextStyle s = AppTypography::body({.fontSize = 14});
    if (font) {
        s.family = font->family();
        s.fontWeight = font->weight();
        // The size counts only for an entry with its own font; without one the style stays at 14
        // whatever was passed.
        s.fontSize = size;
    }
    return s;
}

const QString kDownIcon = QStringLiteral("assets/images/icons/mingcute--down-fill.svg");
const QString kCheckIcon = QStringLiteral("assets/images/icons/mingcute--check-fill.svg");

// The rows of the popover list.
class DropdownRows : public QWidget {
public:
    DropdownRows(const std::vector<DropdownItem>& items, int selected,
                 std::function<void(int)> onTap)
        : items_(items), selected_(selected), onTap_(std::move(onTap)) {
        // The height is fixed to the full content, 480 px for 12 rows, so the resizable scroll
        // area stretches only the width and scrolls the rest.
        setFixedHeight(int(items.size() * kDropdownRowHeight));
        // Without tracking, move events would arrive only while a button is held and the hover
        // tint would not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = activeThemeIsDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text =
            dark ? QColor::fromRgba(AppColors::slate200) : QColor::fromRgba(AppColors::slate800);
        for (int i = 0; i < int(items_.size()); ++i) {
            const QRectF row(0, i * kDropdownRowHeight, width(), kDropdownRowHeight);
            // Selection wins over hover, and an entry without a value gets no hover tint because
            // tapRow() refuses it.
            if (i == selected_)
                p.fillRect(row,
                           dark ? colorAt(AppColors::sky500, 22) : colorAt(AppColors::sky200, 55));
            else if (i == hover_ && items_[size_t(i)].value.isValid())
                p.fillRect(row, colorAt(text, 6));
            // The check column is kept free in every row, so labels are cut at the same place: in
            // a 200 px row the check starts at 172 and the label runs from 12 to 164.
            const QRectF check(row.right() - 12 - 16, row.top(), 16, row.height());
            const QRectF label(row.left() + 12, row.top(), check.left() - 8 - (row.left() + 12),
                               row.height());
            const DropdownItem& item = items_[size_t(i)];
            // pixelSize() is -1 for a font sized in points, so such an entry falls back to 14.
            drawElidedLine(p, item.label,
                           entryStyle(item.font, item.font && item.font->pixelSize() > 0
                                                     ? item.font->pixelSize()
                                                     : 14),
                           text, label, effectiveTextScale(this));
            if (i == selected_)
                paintIcon(p, QRectF(check.left(), check.center().y() - 7, 14, 14), kCheckIcon,
                          text);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // At y = 85 this gives row 2. An index past the last row matches nothing in paintEvent(),
        // so it needs no check here.
        hover_ = int(e->position().y() / kDropdownRowHeight);
        update();
    }
    void leaveEvent(QEvent*) override {
        hover_ = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The index is passed on unchecked, since a drag may end below the last row; tapRow() does
        // the range test.
        if (e->button() == Qt::LeftButton)
            onTap_(int(e->position().y() / kDropdownRowHeight));
    }

private:
    std::vector<DropdownItem> items_;
    int selected_;
    int hover_ = -1;
    std::function<void(int)> onTap_;
};

} // namespace

// Three entries give 120; twelve would need 480 and are held at 320.
double dropdownListHeight(int entryCount) {
    return std::min(entryCount * kDropdownRowHeight, kDropdownMaxListHeight);
}

// An invalid QVariant on either side matches nothing, so an entry without a value is never
// reported as the selected one.
int dropdownIndexOf(const std::vector<DropdownItem>& items, const QVariant& value) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value.isValid() && value.isValid() && items[i].value == value)
            return int(i);
    return -1;
}

// With 20 entries, 8 rows are visible and the maximum is 800 - 320 = 480. Index 10 wants 400 - 140
// = 260 and gets it, index 2 wants -60 and gets 0, and index 19 wants 620 and gets 480. Index 0
// and "not found" (-1) both start at the top.
double dropdownInitialScroll(int entryCount, int selectedIndex) {
    const int perView = int(std::floor(kDropdownMaxListHeight / kDropdownRowHeight));
    const int visible = std::min(std::max(perView, 1), entryCount);
    const double wanted = selectedIndex < 1 ? 0.0
                                            : selectedIndex * kDropdownRowHeight -
                                                  (visible - 1) * kDropdownRowHeight / 2.0;
    // The floor of 0 keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double maximum =
        std::max(0.0, entryCount * kDropdownRowHeight - visible * kDropdownRowHeight);
    return std::clamp(wanted, 0.0, maximum);
}

QuorvantisDropdown::QuorvantisDropdown(std::vector<DropdownItem> items, QVariant value,
                                       std::function<void(const QVariant&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), items_(std::move(items)), value_(std::move(value)),
      onChanged_(std::move(onChanged)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are looked up during painting, so a repaint is enough to follow a theme change.
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, qOverload<>(&QWidget::update));
}

QuorvantisDropdown::~QuorvantisDropdown() {
    // The list lives in the window, not in the button: it must not outlive
    // the button whose handlers it calls.
    hidePopover();
}

// Does not call onChanged_, so the owner can set the value from inside that handler without
// starting a loop.
void QuorvantisDropdown::setValue(const QVariant& value) {
    value_ = value;
    update();
}

void QuorvantisDropdown::setItems(std::vector<DropdownItem> items) {
    items_ = std::move(items);
    update();
}

void QuorvantisDropdown::setSelectedItemBuilder(SelectedItemBuilder builder) {
    selectedItemBuilder_ = std::move(builder);
    update();
}

// Without a builder, a value that matches no entry falls back to the first label: entries A and B
// with value C show A. With a builder the same case shows nothing, as does a builder list too
// short for the index.
QString QuorvantisDropdown::selectedDisplay() const {
    const int index = dropdownIndexOf(items_, value_);
    if (selectedItemBuilder_) {
        // The builder runs on each call, and so on each paint of the button; it should be cheap.
        const std::vector<QString> displays = selectedItemBuilder_();
        if (index < 0 || index >= int(displays.size()))
            return {};
        return displays[size_t(index)];
    }
    if (items_.empty())
        return {};
    return items_[size_t(std::max(index, 0))].label;
}

// Uses the same fallback to the first entry as selectedDisplay(), so that label and font come from
// the same entry.
std::optional<QFont> QuorvantisDropdown::selectedFont() const {
    if (items_.empty())
        return std::nullopt;
    const int index = dropdownIndexOf(items_, value_);
    // A builder shows nothing for a value outside the list, so no font either.
    if (index < 0 && selectedItemBuilder_)
        return std::nullopt;
    return items_[size_t(std::max(index, 0))].font;
}

QSize QuorvantisDropdown::sizeHint() const {
    const QFontMetricsF fm(AppTypography::body({.fontSize = 14}).font(effectiveTextScale(this)));
    return QSize(200, int(std::ceil(std::max(fm.height(), 14.0) + 20)));
}

void QuorvantisDropdown::toggle() {
    if (popover_) {
        hidePopover();
        return;
    }
    if (items_.empty())
        return;
    // The window is the popover's parent and may delete it first; popover_ is a QPointer and turns
    // null in that case.
    popover_ = new DropdownPopover(
        this, items_, value_, [this](const QVariant& v) { select(v); }, [this] { hidePopover(); });
}

// The value refers to an entry in the popover's own copy of the list, so it stays valid even if
// the handler calls setItems() on the button.
void QuorvantisDropdown::select(const QVariant& value) {
    if (onChanged_)
        onChanged_(value);
    hidePopover();
}

// Deletion is deferred because this is usually reached from a mouse handler of the popover or its
// rows, which must return before they are destroyed. Clearing popover_ at once lets toggle() open
// a new list straight away and makes a second call harmless.
void QuorvantisDropdown::hidePopover() {
    if (popover_) {
        popover_->hide();
        popover_->deleteLater();
    }
    popover_ = nullptr;
}

void QuorvantisDropdown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void QuorvantisDropdown::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press recorded here belongs to a gesture that began elsewhere and must not
    // open the list.
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    // Dragging off the button before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        toggle();
}

void QuorvantisDropdown::paintEvent(QPaintEvent*) {
    const bool dark = activeThemeIsDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(dark ? AppColors::slate600 : AppColors::slate300), 1));
    p.setBrush(QColor::fromRgba(dark ? AppColors::slate800 : AppColors::slate50));
    p.drawRoundedRect(box, 12, 12);
    if (pressed_) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorAt(activeTheme().scheme.onSurface, 8));
        p.drawRoundedRect(box, 12, 12);
    }
    const QColor text = QColor::fromRgba(dark ? AppColors::slate200 : AppColors::slate800);
    const QRectF content = QRectF(rect()).adjusted(12, 10, -12, -10);
    // At a width of 200 the content runs from 12 to 188, the icon starts at 174 and the label ends
    // at 170.
    const QRectF icon(content.right() - 14, content.center().y() - 7, 14, 14);
    const QRectF label(content.left(), content.top(), icon.left() - 4 - content.left(),
                       content.height());
    drawElidedLine(p, selectedDisplay(), entryStyle(selectedFont()), text, label,
                   effectiveTextScale(this));
    paintIcon(p, icon, kDownIcon, text);
}

// The parent is the button's window rather than the button, so the list can reach beyond the
// button's bounds.
DropdownPopover::DropdownPopover(QWidget* button, const std::vector<DropdownItem>& items,
                                 const QVariant& selected,
                                 std::function<void(const QVariant&)> onSelect,
                                 std::function<void()> onClose)
    : QWidget(button->window()), items_(items), selectedIndex_(dropdownIndexOf(items, selected)),
      onSelect_(std::move(onSelect)), onClose_(std::move(onClose)) {
    button_ = button;
    list_ = placeList();

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    // A slim thumb instead of the platform's arrowed bar.
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 6px 2px 6px 0; }"
        "QScrollBar::handle:vertical { background: rgba(148,163,184,140); border-radius: 3px; "
        "min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // The scroll area takes ownership of the rows, so they go when the popover goes.
    scroll_->setWidget(new DropdownRows(items_, selectedIndex_, [this](int i) { tapRow(i); }));
    relayout();
    // setValue() clamps to the current range, and the area has not yet been shown at its new size,
    // so the range is set first. Twenty entries give 800 - 318 = 482.
    scroll_->verticalScrollBar()->setRange(
        0, std::max(0, int(items_.size() * kDropdownRowHeight) - (list_.height() - 2)));
    scroll_->verticalScrollBar()->setValue(
        int(dropdownInitialScroll(int(items_.size()), selectedIndex_)));
    button->window()->installEventFilter(this);
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    show();
    raise();
}

QRect DropdownPopover::placeList() const {
    // At the button's left edge, 4 px below it, exactly as wide; never
    // flipped or moved when it runs past the bottom of the window.
    const QPoint topLeft = button_->mapTo(button_->window(), QPoint(0, 0));
    // A 200 x 38 button at (20, 100) puts the list at (20, 142), 200 wide.
    return QRect(topLeft.x(), topLeft.y() + button_->height() + 4, button_->width(),
                 int(dropdownListHeight(int(items_.size()))));
}

void DropdownPopover::relayout() {
    // A queued call from eventFilter() can run after the button is gone.
    if (!button_)
        return;
    // The layer covers the whole window and catches taps outside the list.
    setGeometry(button_->window()->rect());
    list_ = placeList();
    // One pixel is left on each side for the border that paintEvent() draws; the mask radius of 11
    // is the box's 12 less that pixel.
    scroll_->setGeometry(list_.adjusted(1, 1, -1, -1));
    // Rounded, anti-aliased clipping would need the rows painted through a
    // path; a mask keeps the corners clean enough at this radius.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, list_.width() - 2, list_.height() - 2), 11, 11);
    scroll_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    update();
}

bool DropdownPopover::eventFilter(QObject* watched, QEvent* event) {
    // The layer and the list follow the window and the button, as a rebuild
    // would place them; after the window's own layout has run.
    if (event->type() == QEvent::Resize && button_ && watched == button_->window())
        QMetaObject::invokeMethod(this, &DropdownPopover::relayout, Qt::QueuedConnection);
    // The event is only observed; the base returns false, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

QRect DropdownPopover::listGeometry() const {
    return list_;
}

int DropdownPopover::scrollOffset() const {
    return scroll_->verticalScrollBar()->value();
}

void DropdownPopover::tapRow(int index) {
    if (index < 0 || index >= int(items_.size()))
        return;
    // An entry without a value is not selectable; the list stays open.
    if (!items_[size_t(index)].value.isValid())
        return;
    onSelect_(items_[size_t(index)].value);
}

// Presses the rows leave unhandled climb up to this layer too, but their position lies within
// list_, so the list stays open.
void DropdownPopover::mousePressEvent(QMouseEvent* event) {
    if (!list_.contains(event->position().toPoint()))
        onClose_();
}

// Only the shadow and the card are painted; the rest of the layer stays see-through. The shadow
// goes first so that the card covers its inner part.
void DropdownPopover::paintEvent(QPaintEvent*) {
    const bool dark = activeThemeIsDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(list_).adjusted(0.5, 0.5, -0.5, -0.5);
    // Elevation 8.
    paintShadow(p, box, 12, colorAt(AppColors::black, dark ? 45 : 18), {0, 5}, 14);
    p.setPen(QPen(QColor::fromRgba(dark ? AppColors::slate600 : AppColors::slate300), 1));
    p.setBrush(QColor::fromRgba(dark ? AppColors::slate800 : AppColors::slate50));
    p.drawRoundedRect(box, 12, 12);
}

} // namespace qv::ui

#include "moc_quorvantis_dropdown.cpp"
