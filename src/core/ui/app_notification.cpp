/*
 * Builds, places and paints toasts: notices that lie over a window's content and leave after a
 * time, on a click or on request. AppNotification turns a message into a ToastSpec, and show hands
 * it to a new ToastCard, a child of the window that deletes itself after its exit animation. place
 * picks the form: docked in a band registered with dockToastsIn when the card fits there, else
 * floating below the bands marked by keepToastsClearOf and below an open menu. It stores the
 * rectangles that painting and hit testing share. Window, band and popup events lead back to it.
 */
#include "core/ui/app_notification.h"

#include "core/ui/ink.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::ui {

namespace {

constexpr double kSidePadding = 16;
constexpr double kShadowRoom = 34; // room under the card for its shadow
constexpr double kCardRadius = 16;
constexpr double kPadLeft = 16, kPadTop = 14, kPadRight = 12, kPadBottom = 14;
constexpr double kTile = 36;
// A 16 px cross with 6 px around it; paintEvent takes the same 6 off again to draw the cross.
constexpr double kCloseBox = 16 + 2 * 6;

bool dark() {
    return activeThemeIsDark();
}

TextStyle titleStyle() {
    return AppTypography::label({.fontSize = 14, .fontWeight = 700});
}
TextStyle messageStyle() {
    return AppTypography::caption({.fontSize = 13});
}
TextStyle actionStyle() {
    return AppTypography::label({.fontSize = 13, .fontWeight = 700});
}
TextStyle secondaryStyle() {
    return AppTypography::label({.fontSize = 13, .fontWeight = 600});
}
QColor mutedColor() {
    return mutedText().now();
}

} // namespace

// A window 1000 wide gives a box of 380 at left 620 with a card of 348; one 600 wide gives a box
// of 440 at left 80 with a card of 408.
ToastPlacement toastPlacement(double windowWidth, double topInset) {
    ToastPlacement p;
    p.wide = windowWidth >= 720;
    p.top = topInset + 16;
    p.maxWidth = p.wide ? 380 : 440;
    p.width = std::min(p.maxWidth, windowWidth);
    // Wide: pinned to the right edge. Narrow: stretched edge to edge, the
    // card centred inside.
    p.left = p.wide ? windowWidth - p.width : (windowWidth - p.width) / 2.0;
    // The box is wider than the card by kSidePadding on each side, which leaves room for the
    // shadow. In a box under 32 wide the card stops at 0 instead of going negative.
    p.cardWidth = std::max(0.0, p.width - 2 * kSidePadding);
    return p;
}

namespace {
constexpr char kToastHeader[] = "qvToastHeader";
constexpr double kToastGap = 16;

// A popup menu open over window (a separate window of its own, which a toast
// inside window cannot lie above).
QWidget* openPopupOver(const QWidget* window) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || !popup->isVisible())
        return nullptr;
    // Starts at the popup's parent, since the popup is its own window. A popup without a parent
    // cannot be tied to this window and does not count.
    for (const QWidget* w = popup->parentWidget(); w; w = w->parentWidget())
        if (w->window() == window)
            return popup;
    return nullptr;
}
} // namespace

namespace {
// A band that moves, changes size, shows or hides (a panel laid out anew
// after the window changed size) sends the toasts of its window to their
// places again.
class ToastBandWatch : public QObject {
public:
    static ToastBandWatch& instance() {
        // Never deleted: bands may outlive any order of static destruction.
        static auto* watch = new ToastBandWatch;
        return *watch;
    }

protected:
    // It only watches: the result is false in every case, so the bands still get their events. The
    // cast below holds because this filter is installed only on QWidget bands.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Cards are direct children of the window, so the search need not go deeper. placeSoon
            // rather than place, because one layout pass may move several bands and only their
            // final places count.
            if (QWidget* window = static_cast<QWidget*>(watched)->window())
                for (ToastCard* toast :
                     window->findChildren<ToastCard*>(Qt::FindDirectChildrenOnly))
                    toast->placeSoon();
            break;
        default:
            break;
        }
        return false;
    }
};
} // namespace

// The mark is a dynamic property that toastTop looks for, so there is no list to keep and nothing
// to undo when the band is destroyed.
void keepToastsClearOf(QWidget* band) {
    band->setProperty(kToastHeader, true);
    band->installEventFilter(&ToastBandWatch::instance());
}

// Finds the highest y, from kToastGap down, that the steps below reach without meeting a band.
// With a band from 0 to 56 across the box, the start at 16 meets it, the first round moves to 72,
// and the second finds nothing in the way and stops. A band beside the box does not push it down.
double toastTop(const QWidget* window, double left, double width, double height) {
    std::vector<QRectF> bands;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo rather than isVisible, so that a band counts even while the window itself is
        // not shown yet. The last test leaves out bands in dialogs that are children of this
        // window but windows of their own.
        if (!w->property(kToastHeader).toBool() || !w->isVisibleTo(window) || w->window() != window)
            continue;
        bands.emplace_back(QPointF(w->mapTo(window, QPoint(0, 0))), QSizeF(w->size()));
    }
    // A popup is a top-level window: its geometry is in screen coordinates and has to be mapped
    // into the window, where the bands are measured.
    if (const QWidget* popup = openPopupOver(window))
        bands.emplace_back(QPointF(window->mapFromGlobal(popup->geometry().topLeft())),
                           QSizeF(popup->size()));
    // Down past every band the box meets, until it meets none (each step
    // moves below one more band, so this ends).
    double top = kToastGap;
    for (std::size_t step = 0; step <= bands.size(); ++step) {
        const QRectF box(left, top, width, height);
        double below = top;
        for (const QRectF& band : bands)
            if (band.intersects(box))
                below = std::max(below, band.bottom() + kToastGap);
        if (below == top)
            break;
        top = below;
    }
    return top;
}

namespace {
constexpr double kDockMargin = 3;     // between a docked card and its band's edges
constexpr double kDockMaxWidth = 860; // longer lines are hard to read at a glance
constexpr double kDockMinWidth = 480;
constexpr double kDockPadX = 12, kDockPadY = 6;
constexpr double kDockTile = 28;

constexpr char kToastDockName[] = "qvToastDock";

class ToastDock : public QObject {
public:
    // The band is the parent, so the dock goes with it and band_ stays valid for the dock's whole
    // life. area is a function because the free room changes with the band's layout; it is asked
    // again at each placement.
    ToastDock(QWidget* band, std::function<QRect()> area)
        : QObject(band), band_(band), area_(std::move(area)) {
        setObjectName(QLatin1String(kToastDockName));
    }

    // The dock's area in window, when the band shows there.
    std::optional<QRectF> areaIn(const QWidget* window) const {
        if (!band_->isVisibleTo(window) || band_->window() != window)
            return std::nullopt;
        // Cut to the band, as the function may name an area that reaches beyond it. What is left
        // must be at least kDockMinWidth wide, or the toast floats.
        const QRect area = area_().intersected(band_->rect());
        if (area.width() < kDockMinWidth)
            return std::nullopt;
        return QRectF(QPointF(band_->mapTo(window, area.topLeft())), QSizeF(area.size()));
    }

private:
    QWidget* band_;
    std::function<QRect()> area_;
};

std::optional<QRectF> toastDockIn(const QWidget* window) {
    // ToastDock declares no Q_OBJECT, so findChildren cannot look for the type itself: the object
    // name finds candidates and the cast confirms them. The first dock with a usable area wins.
    for (const QObject* o : window->findChildren<QObject*>(QLatin1String(kToastDockName)))
        if (const auto* dock = dynamic_cast<const ToastDock*>(o))
            if (auto area = dock->areaIn(window))
                return area;
    return std::nullopt;
}
} // namespace

namespace {
constexpr double kWholeMinWidth = 360, kWholeMaxWidth = 560;
constexpr double kWholeGap = 6, kWholeMargin = 8;
constexpr double kWholePadX = 14, kWholePadY = 10;

// The whole of a cut toast, under it. It takes no clicks: what lies beneath
// loses none.
class ToastWholeText : public QWidget {
public:
    ToastWholeText(const ToastSpec& spec, QWidget* window)
        : QWidget(window), title_(spec.title), message_(spec.message), accent_(spec.accent) {
        setObjectName(QStringLiteral("toastWholeText"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAccessibleName(title_);
        setAccessibleDescription(message_);
        // The colours are picked in paintEvent, so a repaint is enough to follow a new theme.
        connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this,
                qOverload<>(&QWidget::update));
    }

    // Lays the words out `width` wide; the height they need.
    double layOut(double width) {
        // Has to run before the widget is painted, because paintEvent uses the rectangles set
        // here. At width 360 the words get 332, that is 360 less 14 on each side.
        const double scale = appTextScale();
        const double textWidth = std::max(1.0, width - 2 * kWholePadX);
        const QSizeF title = measurePlainText(title_, titleStyle(), textWidth, scale);
        const QSizeF message = measurePlainText(message_, messageStyle(), textWidth, scale);
        titleAt_ = QRectF(kWholePadX, kWholePadY, textWidth, title.height());
        messageAt_ = QRectF(kWholePadX, titleAt_.bottom() + 2, textWidth, message.height());
        return std::ceil(messageAt_.bottom() + kWholePadY);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool isDark = dark();
        const double scale = appTextScale();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(accent_, 1.5));
        p.setBrush(QColor::fromRgba(isDark ? AppColors::slate800 : AppColors::slate50));
        // The 1.5 px pen is centred on the outline. Without the inset of 0.75 the outer half of
        // the rim would fall outside the widget and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        drawPlainText(p, title_, titleStyle(),
                      QColor::fromRgba(isDark ? AppColors::slate200 : AppColors::slate800),
                      titleAt_, scale);
        drawPlainText(p, message_, messageStyle(), mutedColor(), messageAt_, scale);
    }

private:
    QString title_, message_;
    QColor accent_;
    QRectF titleAt_, messageAt_;
};
} // namespace

// The band owns the dock, so nobody has to keep or delete it. The event filter is the one
// keepToastsClearOf installs: when the band moves or changes size, the toasts of its window are
// placed again.
void dockToastsIn(QWidget* band, std::function<QRect()> area) {
    new ToastDock(band, std::move(area));
    band->installEventFilter(&ToastBandWatch::instance());
}

// A link needs both a text and something to do. With either missing there is no action at all, so
// the layout gives it no room and a click cannot reach an empty handler.
std::optional<ToastAction> toastAction(const QString& label, std::function<void()> handler) {
    if (label.isEmpty() || !handler)
        return std::nullopt;
    return ToastAction{label, std::move(handler)};
}

// The order counts: place runs before show, so that the card does not appear at a wrong spot
// first, and raise then puts it above its siblings. The tween and both timers are children of the
// card and go with it.
ToastCard::ToastCard(ToastSpec spec, QWidget* window)
    : QWidget(window), spec_(std::move(spec)), entry_(new Tween(this)), timer_(new Timer(this)),
      wholeWait_(new Timer(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    connect(entry_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    // One tween runs both entry and exit, and only the end of the exit may remove the card.
    // deleteLater, because this runs inside a signal of the card's own child.
    connect(entry_, &Tween::finished, this, [this] {
        if (dismissing_)
            deleteLater();
    });
    timer_->setSingleShot(true);
    connect(timer_, &Timer::timeout, this, &ToastCard::dismiss);
    wholeWait_->setSingleShot(true);
    connect(wholeWait_, &Timer::timeout, this, &ToastCard::showWhole);
    connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, qOverload<>(&QWidget::update));
    window->installEventFilter(this);
    watchOpenPopup();
    place();
    show();
    raise();
    entry_->forward(kEnterMs, QEasingCurve::OutCubic);
    if (!spec_.untilDismissed)
        runFor(spec_.durationMs);
}

// hideWhole clears whole_ when it hands the text to deleteLater, so nothing is deleted twice here.
ToastCard::~ToastCard() {
    // The whole text lives in the window, beside the card.
    delete whole_;
}

// Notes the due time as well as starting the timer: enterEvent needs it to work out how much time
// is left.
void ToastCard::runFor(int ms) {
    dueAtMs_ = nowMs() + ms;
    timer_->start(ms);
}

double ToastCard::opacity() const {
    return entry_->value();
}

// An entry value of 0 gives 0.96, 0.5 gives 0.98 and 1 gives full size. Only the painting is
// scaled; the geometry and the click areas stay as laid out.
double ToastCard::scale() const {
    return 0.96 + 0.04 * entry_->value();
}

// A second call does nothing, so the timer, a click and an outside caller may all end the same
// card. dismissed is emitted when the exit starts, not when the card is gone.
void ToastCard::dismiss() {
    if (dismissing_)
        return;
    dismissing_ = true;
    timer_->stop();
    pausedLeftMs_.reset();
    hideWhole();
    entry_->reverse(kExitMs, QEasingCurve::InCubic);
    emit dismissed();
}

// Lays out the floating card in widget coordinates, where the card begins kSidePadding from the
// left. A card of 348 has its tile from 32 to 68, its text from 80 to 320 and its close box from
// 324 to 352.
ToastCard::Layout ToastCard::computeLayout(double cardWidth) const {
    const double scale = appTextScale();
    Layout l;
    const double x0 = kSidePadding;
    l.tile = QRectF(x0 + kPadLeft, kPadTop, kTile, kTile);
    const double textLeft = l.tile.right() + 12;
    const double textRight = x0 + cardWidth - kPadRight - kCloseBox - 4;
    const double textWidth = std::max(1.0, textRight - textLeft);
    l.close = QRectF(x0 + cardWidth - kPadRight - kCloseBox, kPadTop, kCloseBox, kCloseBox);
    const QSizeF title = measurePlainText(spec_.title, titleStyle(), textWidth, scale);
    l.title = QRectF(textLeft, kPadTop, textWidth, title.height());
    const QSizeF message = measurePlainText(spec_.message, messageStyle(), textWidth, scale);
    l.message = QRectF(textLeft, l.title.bottom() + 2, textWidth, message.height());
    double bottom = l.message.bottom();
    if (spec_.action || spec_.secondaryAction) {
        double x = textLeft;
        const double y = bottom + 8;
        // Measured at a width of 1e6, so a label does not wrap. The added 16 and 8 are the 8 px at
        // each side and 4 px above and below that paintEvent takes off again; the two places must
        // change together. The next link starts where this one ends.
        auto link = [&](const QString& label, const TextStyle& style) {
            const QSizeF s = measurePlainText(label, style, 1e6, scale);
            QRectF r(x, y, s.width() + 16, s.height() + 8);
            x = r.right();
            return r;
        };
        if (spec_.action)
            l.action = link(spec_.action->label, actionStyle());
        if (spec_.secondaryAction)
            l.secondary = link(spec_.secondaryAction->label, secondaryStyle());
        // A link that is absent leaves an empty rectangle with bottom 0, so the maximum comes from
        // the one that is there.
        bottom = std::max(l.action.bottom(), l.secondary.bottom());
    }
    // The text may be lower than the tile: 30 px of text still gives a content height of 36 and a
    // card of 64.
    const double content = std::max({kTile, bottom - kPadTop, kCloseBox});
    l.card = QRectF(x0, 0, cardWidth, kPadTop + content + kPadBottom);
    l.text = QRectF(textLeft, kPadTop, textWidth, bottom - kPadTop);
    l.shownTitle = spec_.title;
    l.shownMessage = spec_.message;
    return l;
}

// Lays out the card for a band as one row: tile, title, message, links, close box. Coordinates
// start at the card's corner, because the docked widget is nothing but the card. The result can be
// higher than maxCardHeight, since at least one line is kept; place checks this and lets the toast
// float instead.
ToastCard::Layout ToastCard::computeDockedLayout(double maxCardWidth, double maxCardHeight) const {
    const double scale = appTextScale();
    Layout l;
    // As many lines as the band holds; the rest shows on hover.
    const double textRoom = std::max(1.0, maxCardHeight - 2 * kDockPadY);
    auto linesIn = [&](const TextStyle& style) {
        const double line = measurePlainText(QStringLiteral("X"), style, 1e6, scale).height();
        // A room of 38 with lines of 17 gives 2 lines. At least 1, even in a band lower than a
        // single line.
        return std::max(1, int(std::floor(textRoom / line)));
    };
    const double titleLeft = kDockPadX + kDockTile + 10;
    // A ceiling for the title that grows with the text scale, so that a long title does not take
    // the message's room.
    const double titleRoom = 220 * scale;
    l.shownTitle = firstLinesOf(spec_.title, titleStyle(), titleRoom, scale, linesIn(titleStyle()));
    const QSizeF title = measurePlainText(l.shownTitle, titleStyle(), titleRoom, scale);
    const double messageLeft = titleLeft + title.width() + 14;
    auto linkSize = [&](const std::optional<ToastAction>& a, const TextStyle& style) {
        if (!a)
            return QSizeF();
        const QSizeF s = measurePlainText(a->label, style, 1e6, scale);
        return QSizeF(s.width() + 16, s.height() + 8);
    };
    const QSizeF action = linkSize(spec_.action, actionStyle());
    const QSizeF secondary = linkSize(spec_.secondaryAction, secondaryStyle());
    const double links = action.width() + secondary.width();
    // The width kept free to the right of the message: the links with 8 px before them, if there
    // are any, then 4, the close box and the padding. Without links that is 44.
    const double trailing = (links > 0 ? links + 8 : 0) + 4 + kCloseBox + kDockPadX;
    // With a title 80 wide messageLeft is 144, and a card of up to 860 without links leaves 672
    // for the message.
    const double room = std::max(1.0, maxCardWidth - messageLeft - trailing);
    // A short message keeps the card short too.
    const double natural = measurePlainText(spec_.message, messageStyle(), 1e6, scale).width();
    // Rounded up with 1 px to spare, so that a message that fits on one line does not wrap at its
    // own measured width.
    const double messageWidth = std::min(room, std::ceil(natural) + 1);
    l.shownMessage =
        firstLinesOf(spec_.message, messageStyle(), messageWidth, scale, linesIn(messageStyle()));
    // cut switches the hover behaviour on: without it enterEvent and showWhole do nothing.
    l.cut = l.shownTitle != spec_.title || l.shownMessage != spec_.message;
    const QSizeF message = measurePlainText(l.shownMessage, messageStyle(), messageWidth, scale);
    // The tile and the close box are both 28 high, so the content is never lower than that and the
    // card never lower than 40.
    const double content = std::max({kDockTile, title.height(), message.height(), action.height(),
                                     secondary.height(), kCloseBox});
    // Whole pixels, so that the widget is the card to the pixel.
    const double height = std::ceil(content + 2 * kDockPadY);
    const double width = std::ceil(messageLeft + messageWidth + trailing);
    l.card = QRectF(0, 0, width, height);
    l.tile = QRectF(kDockPadX, (height - kDockTile) / 2, kDockTile, kDockTile);
    l.title = QRectF(titleLeft, kDockPadY, title.width(), title.height());
    l.message = QRectF(messageLeft, kDockPadY, messageWidth, message.height());
    double x = l.message.right() + 8;
    if (spec_.action) {
        l.action = QRectF(QPointF(x, (height - action.height()) / 2), action);
        x = l.action.right();
    }
    if (spec_.secondaryAction)
        l.secondary = QRectF(QPointF(x, (height - secondary.height()) / 2), secondary);
    l.close = QRectF(width - kDockPadX - kCloseBox, (height - kCloseBox) / 2, kCloseBox, kCloseBox);
    l.text = QRectF(titleLeft, kDockPadY, messageLeft + messageWidth - titleLeft, content);
    return l;
}

// Tries the dock first and falls back to floating. Geometry and layout are worked out anew on each
// call, so it can run after any change. docked_ and layout_ have to be set before showWhole is
// called, because that reads both.
void ToastCard::place() {
    QWidget* window = parentWidget();
    if (const auto dock = toastDockIn(window)) {
        const Layout docked = computeDockedLayout(std::min(dock->width(), kDockMaxWidth),
                                                  dock->height() - 2 * kDockMargin);
        // Only the card itself: the room around it would take clicks.
        const QRectF at(QPointF(dock->center().x() - docked.card.width() / 2,
                                dock->center().y() - docked.card.height() / 2),
                        docked.card.size());
        // A menu over the docked spot would hide the toast. The floating form is used then, as
        // toastTop moves it below the menu.
        const QWidget* popup = openPopupOver(window);
        const bool underPopup =
            popup && QRectF(QPointF(window->mapFromGlobal(popup->geometry().topLeft())),
                            QSizeF(popup->size()))
                         .intersects(at);
        // With the margin of 3 above and below, a card 40 high needs a dock at least 46 high.
        if (docked.card.height() <= dock->height() - 2 * kDockMargin && !underPopup) {
            docked_ = true;
            layout_ = docked;
            setGeometry(QRect(QPoint(int(std::floor(at.x())), int(std::floor(at.y()))),
                              docked.card.size().toSize()));
            // When the card has moved, an open whole text is laid out again under it; when nothing
            // is cut any longer, it goes.
            if (!layout_.cut)
                hideWhole();
            else if (whole_)
                showWhole();
            return;
        }
    }
    docked_ = false;
    hideWhole();
    // Only left, width and cardWidth are used from here; the top comes from toastTop, which knows
    // the bands and the popup.
    const ToastPlacement p = toastPlacement(window->width());
    layout_ = computeLayout(p.cardWidth);
    const double height = layout_.card.height() + kShadowRoom;
    // The shadow's room takes clicks too: it keeps clear as the card does.
    const double top = toastTop(window, p.left, p.width, height);
    setGeometry(QRectF(p.left, top, p.width, height).toRect());
}

// Waits for the event loop, so that the events now being handled are finished first. Further calls
// until then are folded into one. The card is the context object, so the call is dropped if the
// card is destroyed before it runs.
void ToastCard::placeSoon() {
    if (placePending_)
        return;
    placePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before place, so that a change set off by the placement can ask for another
            // round.
            placePending_ = false;
            place();
        },
        Qt::QueuedConnection);
}

void ToastCard::watchOpenPopup() {
    // A menu open when the toast came keeps it below itself; when the menu
    // changes size or goes, the toast takes its place again.
    if (QWidget* popup = openPopupOver(parentWidget())) {
        // The card itself becomes the filter here, not ToastBandWatch, since only this card has to
        // follow the menu.
        popup->installEventFilter(this);
        watchedPopup_ = popup;
    }
}

QRectF ToastCard::cardRect() const {
    return layout_.card;
}
QRectF ToastCard::closeButtonRect() const {
    return layout_.close;
}
QRectF ToastCard::actionRect() const {
    return layout_.action;
}
QRectF ToastCard::secondaryActionRect() const {
    return layout_.secondary;
}

// Watches two other objects, the window and the popup, without holding back their events. When the
// window's resize arrives its new size is already set, so place can run at once; bands that are
// laid out later report through ToastBandWatch.
bool ToastCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == watchedPopup_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
         event->type() == QEvent::Hide)) {
        // After the popup has taken its new place (or gone).
        placeSoon();
    }
    return QWidget::eventFilter(watched, event);
}

// The close box and the links come first, because they lie inside the card and would otherwise
// read as the card. Hit::none is left for the room around a floating card.
ToastCard::Hit ToastCard::hitAt(QPointF pos) const {
    if (layout_.close.contains(pos))
        return Hit::close;
    if (spec_.action && layout_.action.contains(pos))
        return Hit::action;
    if (spec_.secondaryAction && layout_.secondary.contains(pos))
        return Hit::secondary;
    if (layout_.card.contains(pos))
        return Hit::card;
    return Hit::none;
}

void ToastCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (dismissing_ || !docked_ || !layout_.cut)
        return;
    // Whoever reads a cut notice keeps it until the pointer leaves.
    if (timer_->isActive()) {
        // A toast that stays until dismissed has no running timer. pausedLeftMs_ then stays empty,
        // and leaveEvent does not start a timer for it.
        pausedLeftMs_ = std::max<qint64>(0, dueAtMs_ - nowMs());
        timer_->stop();
    }
    // The wait keeps the text shut for a pointer that is only passing: leaveEvent stops it.
    wholeWait_->start(kWholeWaitMs);
}

void ToastCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    wholeWait_->stop();
    hideWhole();
    // Gives back the time that enterEvent put aside, but at least kAfterHoverMs, so that a toast
    // whose time was nearly up does not vanish as soon as the pointer leaves.
    if (pausedLeftMs_ && !dismissing_)
        runFor(int(std::max<qint64>(*pausedLeftMs_, kAfterHoverMs)));
    pausedLeftMs_.reset();
}

// Called by the hover timer, and by place for a text that is already open; an existing text is
// therefore kept and only laid out anew. The conditions are checked again, because the card may
// have changed its form while the timer ran.
void ToastCard::showWhole() {
    QWidget* window = parentWidget();
    if (dismissing_ || !docked_ || !layout_.cut || !window)
        return;
    if (!whole_)
        whole_ = new ToastWholeText(spec_, window);
    auto* whole = static_cast<ToastWholeText*>(whole_.data());
    // As wide as the card, but held between 360 and 560: a card of 300 gives 360, one of 860 gives
    // 560.
    const double width = std::min(std::max(double(this->width()), kWholeMinWidth), kWholeMaxWidth);
    const double height = whole->layOut(width);
    // Centred under the card and kept 8 px off the window's sides. In a very narrow window the
    // upper bound would fall below the lower one, which std::clamp does not allow; the max
    // prevents that.
    const double left = std::clamp(geometry().center().x() - width / 2, kWholeMargin,
                                   std::max(kWholeMargin, window->width() - kWholeMargin - width));
    // QRect::bottom is the last row inside the rectangle, hence the + 1: a card at y 10 with
    // height 40 has bottom 49, and the text starts at 56, 6 px below the card.
    whole->setGeometry(QRectF(left, geometry().bottom() + 1 + kWholeGap, width, height).toRect());
    whole->show();
    whole->raise();
}

// Also cancels an opening that is still waiting. whole_ is cleared at once, although the widget
// goes later, so that the next showWhole builds a new one.
void ToastCard::hideWhole() {
    wholeWait_->stop();
    if (whole_)
        whole_->deleteLater();
    whole_ = nullptr;
}

void ToastCard::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position()) : Hit::none;
    // An ignored press goes on to the parent, which is the window, and not to a sibling that lies
    // beneath the toast.
    if (pressed_ == Hit::none)
        event->ignore();
    update();
}

// Acts only when press and release fall on the same target, so moving off before letting go
// cancels the click. The card and the close box just dismiss; a link runs its handler first and
// dismisses after it.
void ToastCard::mouseReleaseEvent(QMouseEvent* event) {
    const Hit pressed = pressed_;
    pressed_ = Hit::none;
    update();
    if (pressed == Hit::none || hitAt(event->position()) != pressed)
        return;
    // Once leaving, taps do nothing.
    if (dismissing_)
        return;
    // hitAt names a link only when its action is set, so the optional can be dereferenced here.
    if (pressed == Hit::action)
        spec_.action->handler();
    else if (pressed == Hit::secondary)
        spec_.secondaryAction->handler();
    dismiss();
}

// Draws from layout_ and does not measure again, so the links and the close box appear exactly
// where hitAt looks for them.
void ToastCard::paintEvent(QPaintEvent*) {
    const bool isDark = dark();
    // This is the text scale. It hides the method of the same name, which is why the animation
    // below has to write this->scale().
    const double scale = appTextScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(opacity(), 0.0, 1.0));
    // Grow about the top centre of the card.
    const QPointF pivot(layout_.card.center().x(), layout_.card.top());
    // Points are moved so that the pivot is the origin, scaled, then moved back: the pivot itself
    // stays where it is and the card grows downwards and to both sides.
    p.translate(pivot);
    p.scale(this->scale(), this->scale());
    p.translate(-pivot);

    const QRectF card = layout_.card;
    if (docked_) {
        // No room for a shadow in the band: the accent rim sets it apart.
    } else if (isDark) {
        paintShadow(p, card, kCardRadius, colorAt(AppColors::black, 50), {0, 6}, 20);
        paintShadow(p, card, kCardRadius, colorAt(AppColors::black, 25), {0, 1}, 2);
    } else {
        paintShadow(p, card, kCardRadius, colorAt(AppColors::black, 8), {0, 8}, 24);
        paintShadow(p, card, kCardRadius, colorAt(AppColors::black, 4), {0, 1}, 2);
    }
    const double radius = docked_ ? 12 : kCardRadius;
    p.setPen(docked_
                 ? QPen(spec_.accent, 1.5)
                 : QPen(QColor::fromRgba(isDark ? AppColors::slate700 : AppColors::slate200), 1));
    p.setBrush(QColor::fromRgba(isDark ? AppColors::slate800 : AppColors::slate50));
    p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    // Drawn over the fill but before the tile and the words, so that the tint does not dull them.
    if (pressed_ == Hit::card) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorAt(activeTheme().scheme.onSurface, 6));
        p.drawRoundedRect(card, radius, radius);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(colorAt(spec_.accent, 14));
    p.drawRoundedRect(layout_.tile, docked_ ? 9 : 12, docked_ ? 9 : 12);
    const double icon = docked_ ? 18 : 20;
    paintIcon(p, QRectF(layout_.tile.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
              spec_.iconAsset, spec_.accent);

    drawPlainText(p, layout_.shownTitle, titleStyle(),
                  QColor::fromRgba(isDark ? AppColors::slate200 : AppColors::slate800),
                  layout_.title, scale);
    drawPlainText(p, layout_.shownMessage, messageStyle(), mutedColor(), layout_.message, scale);
    // r is the whole click area including its padding; the pressed tint fills all of it, the label
    // only the inner part.
    auto link = [&](const QRectF& r, const QString& label, const TextStyle& style, QColor color,
                    bool pressed) {
        if (pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorAt(color, 12));
            p.drawRoundedRect(r, 6, 6);
        }
        drawPlainText(p, label, style, color, r.adjusted(8, 4, -8, -4), scale);
    };
    if (spec_.action)
        link(layout_.action, spec_.action->label, actionStyle(),
             accentText(spec_.accent.rgba()).in(isDark), pressed_ == Hit::action);
    if (spec_.secondaryAction)
        link(layout_.secondary, spec_.secondaryAction->label, secondaryStyle(), mutedColor(),
             pressed_ == Hit::secondary);

    if (pressed_ == Hit::close) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorAt(activeTheme().scheme.onSurface, 12));
        p.drawEllipse(layout_.close);
    }
    paintIcon(p, layout_.close.adjusted(6, 6, -6, -6),
              QStringLiteral("assets/images/icons/mingcute--close-line.svg"),
              QColor::fromRgba(isDark ? AppColors::slate500 : AppColors::slate400));
}

// An empty title falls back to a standard one. The link appears only when the options hold both a
// label and a handler, which toastAction checks.
ToastSpec AppNotification::successSpec(const QString& message, const SuccessOptions& o) {
    ToastSpec s;
    s.kind = ToastKind::success;
    s.title = o.title.isEmpty() ? QStringLiteral("Done") : o.title;
    s.message = message;
    s.accent = QColor::fromRgba(AppColors::emerald500);
    s.iconAsset = QStringLiteral("assets/images/icons/mingcute--check-line.svg");
    s.durationMs = o.durationMs;
    s.action = toastAction(o.actionLabel, o.onAction);
    return s;
}

ToastSpec AppNotification::errorSpec(const QString& message, const ErrorOptions& o) {
    ToastSpec s;
    s.kind = ToastKind::error;
    s.title = o.title.isEmpty() ? QStringLiteral("Something went wrong") : o.title;
    s.message = message;
    s.accent = QColor::fromRgba(AppColors::red500);
    s.iconAsset = QStringLiteral("assets/images/icons/mingcute--alert-octagon-line.svg");
    // Comes after title and message are set, because the reading time counts the words of both,
    // the default title included.
    s.durationMs = errorDurationMs(s.title, s.message);
    return s;
}

// 20 words give 2000 + 20 * 330 = 8600 ms. kErrorDurationMs is the lower limit for short texts.
// Runs of white space separate words once, so an empty title or message adds nothing.
int AppNotification::errorDurationMs(const QString& title, const QString& message) {
    // About three words a second, with a moment to notice the toast first.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const qsizetype words = (title + u' ' + message).split(space, Qt::SkipEmptyParts).size();
    return int(std::max<qint64>(kErrorDurationMs, 2000 + qint64(words) * 330));
}

ToastSpec AppNotification::lastingErrorSpec(const QString& message, const QString& title) {
    // durationMs is still filled in by errorSpec, but the card does not start its timer when
    // untilDismissed is set.
    ToastSpec s = errorSpec(message, {.title = title});
    s.untilDismissed = true;
    return s;
}

ToastSpec AppNotification::infoSpec(const QString& message, const InfoOptions& o) {
    ToastSpec s;
    s.kind = ToastKind::info;
    s.title = o.title.isEmpty() ? QStringLiteral("Heads up") : o.title;
    s.message = message;
    s.accent = QColor::fromRgba(AppColors::sky500);
    s.iconAsset = QStringLiteral("assets/images/icons/mingcute--information-line.svg");
    s.durationMs = o.durationMs;
    return s;
}

// Of the four kinds built here, the one that can carry two links. The title is taken as the
// options give it, with no default put in at this point.
ToastSpec AppNotification::warningSpec(const QString& message, const WarningOptions& o) {
    ToastSpec s;
    s.kind = ToastKind::warning;
    s.title = o.title;
    s.message = message;
    s.accent = QColor::fromRgba(AppColors::amber500);
    s.iconAsset = QStringLiteral("assets/images/icons/mingcute--warning-line.svg");
    s.durationMs = o.durationMs;
    s.action = toastAction(o.actionLabel, o.onAction);
    s.secondaryAction = toastAction(o.secondaryActionLabel, o.onSecondaryAction);
    return s;
}

void AppNotification::success(QWidget* context, const QString& message, SuccessOptions options) {
    show(context, successSpec(message, options));
}

void AppNotification::error(QWidget* context, const QString& message, ErrorOptions options) {
    show(context, errorSpec(message, options));
}

void AppNotification::info(QWidget* context, const QString& message, InfoOptions options) {
    show(context, infoSpec(message, options));
}

void AppNotification::warning(QWidget* context, const QString& message, WarningOptions options) {
    show(context, warningSpec(message, options));
}

// Returns the card, so that the caller can dismiss it later. A click dismisses it too, and the
// card then deletes itself, so a caller that keeps the pointer has to expect it to go.
ToastCard* AppNotification::lastingError(QWidget* context, const QString& message,
                                         const QString& title) {
    return show(context, lastingErrorSpec(message, title));
}

// context may be any widget in the window. The card becomes a child of the window itself, which
// owns it until it deletes itself. Without a context nothing is shown and null comes back.
ToastCard* AppNotification::show(QWidget* context, ToastSpec spec) {
    if (!context)
        return nullptr;
    // The window is the overlay: the toast lies on top of everything in it.
    return new ToastCard(std::move(spec), context->window());
}

} // namespace qv::ui

#include "moc_app_notification.cpp"
