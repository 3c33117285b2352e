/*
 * Builds the rows of the casting menu from the casting and NDI states. The constructor and both
 * state listeners lead to rebuild(), which replaces the whole body instead of updating single
 * rows. A tap changes no row itself: it is put off to a later turn of the event loop, where it
 * calls a notifier or starts NDI, and a change of state then brings the next rebuild. The ticks
 * therefore show the state as it was at the last rebuild, not what was tapped.
 */
#include "features/casting/casting_menu_content.h"

#include "base/async/spawn.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/scaled_text.h"
#include "features/casting/casting_look.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_toggle_button.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::casting {

namespace {

// Side of the tick box and of the stop icon. Both rows start their text at 8 + 18 + 10 = 36
// pixels, so the labels line up.
constexpr int kBox = 18;

// Runs an action after the current event: the action may rebuild the menu,
// which deletes the row that was tapped.
void later(QObject* context, std::function<void()> action) {
    // The timer is bound to the context object: if that is destroyed first, the action is dropped.
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace

CheckboxRow::CheckboxRow(QString label, std::optional<QString> sublabel, bool ticked,
                         std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), sublabel_(std::move(sublabel)), ticked_(ticked),
      onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
}

QSize CheckboxRow::sizeHint() const {
    // The taller height makes room for the second line of text.
    return {300, sublabel_ ? 44 : 34};
}

void CheckboxRow::tap() {
    // Calling an empty std::function would throw, so a row without an action ignores the tap.
    if (onTap_)
        onTap_();
}

void CheckboxRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void CheckboxRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(kActiveGreen);
    // The 1.5 pixel outline is centred on the edge of the rectangle, so an inset of 0.75 keeps it
    // within the 18 pixel square. In a row 34 high the box runs from 8.75 to 25.25 both ways, and
    // the outline from 8 to 26.
    const QRectF box(8.75, (height() - kBox) / 2.0 + 0.75, kBox - 1.5, kBox - 1.5);
    p.setPen(QPen(ticked_ ? green : mutedColor().now(), 1.5));
    p.setBrush(ticked_ ? QBrush(green) : Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);
    if (ticked_) {
        QPainterPath check;
        // The tick is drawn relative to the box. In a row 34 high it goes from (12.25, 17) down to
        // (15.75, 21.25) and up to (22.25, 12.75).
        check.moveTo(box.left() + 3.5, box.center().y());
        check.lineTo(box.left() + 7, box.bottom() - 4);
        check.lineTo(box.right() - 3, box.top() + 4);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
    const int textX = 8 + kBox + 10;
    // Leaves 8 pixels free on the right: a row 300 wide has 300 - 36 - 8 = 256 for text.
    const QRect textRect(textX, 0, width() - textX - 8, height());
    const ui::TextStyle body = ui::AppTypography::body({.color = bodyColor()});
    p.setFont(body.font());
    p.setPen(bodyColor().now());
    if (!sublabel_) {
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label_);
        return;
    }
    // The two lines meet just below the middle. In a row 44 high the label sits at the bottom of 0
    // to 24 and the sublabel at the top of 24 to 44.
    const int mid = height() / 2;
    p.drawText(QRect(textX, 0, textRect.width(), mid + 2),
               Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine, label_);
    const ui::TextStyle caption = ui::AppTypography::caption({.color = mutedColor()});
    p.setFont(caption.font());
    p.setPen(mutedColor().now());
    p.drawText(QRect(textX, mid + 2, textRect.width(), height() - mid - 2),
               Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, *sublabel_);
}

StopAllRow::StopAllRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Stop all"));
}

void StopAllRow::tap() {
    if (onTap_)
        onTap_();
}

void StopAllRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void StopAllRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(kDangerRed);
    ui::paintIcon(p, QRectF(8, (height() - kBox) / 2.0, kBox, kBox),
                  QStringLiteral("assets/images/icons/mingcute--stop-circle-fill.svg"), red);
    const ui::TextStyle body = ui::AppTypography::body({.color = red});
    p.setFont(body.font());
    p.setPen(red);
    // The 26 is the 8 before the icon, the 10 after it and the 8 at the right edge, which gives
    // the same text width as in CheckboxRow.
    p.drawText(QRect(8 + kBox + 10, 0, width() - kBox - 26, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("Stop all"));
}

CastingMenuContent::CastingMenuContent(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("castingMenuContent"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 6, 0, 6);
    column_->setSpacing(0);
    // Both listeners are needed, because the NDI row and the "Stop all" row also depend on the NDI
    // state.
    container_.listenWhile(this, castingProvider, [this](const auto&) { rebuild(); });
    container_.listenWhile(this, ndiNotifierProvider, [this](const auto&) { rebuild(); });
    // Makes the first layout here, without relying on a state change.
    rebuild();
}

QList<CheckboxRow*> CastingMenuContent::rows() const {
    // Searches the current body only, so rows of a replaced body that still waits for its deletion
    // are not returned.
    return body_ ? body_->findChildren<CheckboxRow*>() : QList<CheckboxRow*>{};
}

void CastingMenuContent::addHeader(const QString& text) {
    ui::TextStyle style =
        ui::AppTypography::caption({.color = mutedColor(), .fontSize = 10, .fontWeight = 600});
    style.letterSpacing = 0.6;
    auto* label = new ui::StyledLabel(text, style, body_);
    label->setContentsMargins(10, 8, 10, 4);
    // Needs body_ and its layout to exist, so rebuild() creates both before it adds the first
    // header.
    body_->layout()->addWidget(label);
}

void CastingMenuContent::addDivider() {
    QWidget* line = ui::divider(mutedColor().at(15), body_);
    body_->layout()->addWidget(line);
}

void CastingMenuContent::rebuild() {
    // The old body is hidden at once so that it does not show beside the new one, but deleted
    // later, since one of its rows may still be handling an event.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // Both pointers lead into the old body. They are set again below only if their widget is part
    // of the new one.
    stopAll_ = nullptr;
    noDisplays_ = nullptr;
    body_ = new QWidget(this);
    auto* list = new QVBoxLayout(body_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const CastingState& casting = container_.read(castingProvider);
    const NdiState& ndi = container_.read(ndiNotifierProvider);
    QPointer<CastingMenuContent> self(this);
    // Wraps a notifier action for use in a tap. The tap only queues it; when it runs, it checks
    // that the menu content still exists, then fetches the notifier and spawns the task that the
    // action returns.
    const auto act = [this, self](std::function<QCoro::Task<>(CastingNotifier&)> action) {
        later(this, [self, action] {
            if (self)
                spawn(action(self->container_.notifier(castingProvider)));
        });
    };

    addHeader(QStringLiteral("EXTENDED DISPLAYS"));
    // With no displays a hint takes the place of the rows, and the loop below adds nothing.
    if (casting.displays.empty()) {
        noDisplays_ = new QWidget(body_);
        auto* row = new QHBoxLayout(noDisplays_);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        row->addWidget(
            new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--information-line.svg"),
                            16, mutedColor(), noDisplays_));
        ui::TextStyle italic = ui::AppTypography::caption({.color = mutedColor()});
        italic.italic = true;
        auto* text = new ui::StyledLabel(
            QStringLiteral("No extended displays connected. Plug in via HDMI/USB-C to cast."),
            italic, noDisplays_);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        list->addWidget(noDisplays_);
    }
    for (const DisplayInfo& display : casting.displays) {
        const bool ticked = casting.activeDisplayIds.contains(display.id);
        // The callback keeps its own copy of the display, because the list may have changed by the
        // time of the tap.
        list->addWidget(new CheckboxRow(
            display.name, display.resolutionLabel(), ticked,
            [act, display] {
                act([display](CastingNotifier& n) { return n.toggleDisplay(display); });
            },
            body_));
    }
    addDivider();
    addHeader(QStringLiteral("NDI BROADCAST"));
    list->addWidget(new CheckboxRow(
        ndi.isActive ? QStringLiteral("QuorVantis Live Verse (on)")
                     : QStringLiteral("QuorVantis Live Verse"),
        std::nullopt, ndi.isActive,
        [this, self, act] {
            // Reads the state again at the tap instead of using the value from the build.
            // Switching off goes through the casting notifier, while switching on goes through
            // startNdiFromTap(), which gets this widget as well.
            if (container_.read(ndiNotifierProvider).isActive)
                act([](CastingNotifier& n) { return n.toggleNdi(); });
            else
                later(this, [self] {
                    if (self)
                        spawn(startNdiFromTap(self.data(), self->container_));
                });
        },
        body_));
    addDivider();
    addHeader(QStringLiteral("OTHER"));
    // Does not use act(), which expects a task to spawn: toggleBrowserTab() is simply called,
    // though still after the current event.
    list->addWidget(new CheckboxRow(
        QStringLiteral("Open in another browser window"), std::nullopt, casting.browserTabActive,
        [this, self] {
            later(this, [self] {
                if (self)
                    self->container_.notifier(castingProvider).toggleBrowserTab();
            });
        },
        body_));
    // Either state is enough, so the row also appears when NDI alone is on.
    if (casting.hasAnyActive() || ndi.isActive) {
        addDivider();
        stopAll_ =
            new StopAllRow([act] { act([](CastingNotifier& n) { return n.stopAll(); }); }, body_);
        stopAll_->setObjectName(QStringLiteral("stopAllRow"));
        list->addWidget(stopAll_);
    }
    // The body joins the visible column once all its rows are in place.
    column_->addWidget(body_);
}

} // namespace qv::casting

#include "moc_casting_menu_content.cpp"
