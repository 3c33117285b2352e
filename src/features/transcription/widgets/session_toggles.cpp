/*
 * Builds the microphone picker and the icon switches of the panel headers. The picker keeps no
 * choice of its own: it turns the state of micSelectorProvider into pill text and menu entries,
 * sends a choice back through the notifier, and is refreshed by its listener when the state
 * changes. A message about an unplugged device comes with the same state, is shown as a toast and
 * then acknowledged. The switches follow a similar pattern: a tap only reports the opposite value,
 * and the look changes when setValue is called.
 */
#include "features/transcription/widgets/session_toggles.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_pill.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>

namespace qv::transcription {

namespace {

const QString kUnnamedDevice = QStringLiteral("Unnamed device");
const QString kDefaultText = QStringLiteral("Default");
const QRgb kOnGreen = 0xFF10B981;

ui::Ink mutedForeground() {
    return ui::Ink::rgba(ui::AppColors::slate300, ui::AppColors::slate600);
}

} // namespace

// The default entry carries kDefaultMicLabel as its value, which choose() tests for before it
// looks at the devices.
std::vector<MicMenuEntry> micMenuEntries(const MicSelectorState& state) {
    std::vector<MicMenuEntry> entries{{kDefaultMicLabel, kDefaultText, state.useDefault}};
    for (const InputDevice& device : state.devices) {
        // A device is ticked only while the default is off, and it is recognised by its label, the
        // same key that choose() looks up.
        const bool checked =
            !state.useDefault && state.selected && state.selected->label == device.label;
        // The value keeps the raw label even when it is empty, so choose() can still find the
        // device; only the shown text is replaced.
        entries.push_back(
            {device.label, device.label.isEmpty() ? kUnnamedDevice : device.label, checked});
    }
    return entries;
}

QString micPillText(const MicSelectorState& state) {
    // With no device selected the pill reads "Default" even if useDefault is off.
    if (state.useDefault || !state.selected)
        return kDefaultText;
    return state.selected->label.isEmpty() ? kUnnamedDevice : state.selected->label;
}

MicPickerSubHeader::MicPickerSubHeader(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("micPickerSubHeader"));
    const ui::Ink fg = sessionControlForeground();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(new ui::AppIcon(kMicIcon, 16, mutedForeground(), this));
    row->addWidget(new ui::StyledLabel(
        QStringLiteral("Mic"), ui::AppTypography::caption({.color = mutedForeground()}), this));
    pill_ = new SessionPill(nullptr, this);
    pill_->setOnTap([this] {
        // The menu is built anew for each tap, so its entries and tick match the selector's state
        // at that moment.
        QMenu* menu = buildMenu();
        // Opens 4 pixels below the pill's lower left corner; popup() returns at once and the menu
        // frees itself when closed.
        menu->popup(pill_->mapToGlobal(QPoint(0, pill_->height() + 4)));
    });
    auto* inside = new QHBoxLayout(pill_);
    inside->setContentsMargins(10, 3, 8, 3);
    inside->setSpacing(4);
    choice_ = new ui::StyledLabel(QString(), ui::AppTypography::caption({.color = fg}), pill_);
    choice_->setElide(true);
    choice_->setMaximumWidth(kMenuWidth);
    inside->addWidget(choice_, 1);
    inside->addWidget(new ui::AppIcon(QStringLiteral("assets/images/icons/mingcute--down-fill.svg"),
                                      14, fg, pill_));
    ui::QuorvantisTooltip::attach(pill_, QStringLiteral("Switch microphone"));
    row->addWidget(pill_, 0);
    row->addStretch(1);

    container_.listenWhile(this, micSelectorProvider, [this](const MicSelectorState& s) {
        refresh(s);
        showUnplugMessage(s);
    });
    // The current state is applied once by hand, so the pill has its text and a message already
    // waiting is shown without a change having to come first.
    const MicSelectorState& now = container_.read(micSelectorProvider);
    refresh(now);
    showUnplugMessage(now);
}

QString MicPickerSubHeader::pillText() const {
    return choice_->text();
}

std::vector<MicMenuEntry> MicPickerSubHeader::entries() const {
    return micMenuEntries(container_.read(micSelectorProvider));
}

void MicPickerSubHeader::refresh(const MicSelectorState& state) {
    choice_->setText(micPillText(state));
}

// A message can stay in the state over several changes until it is acknowledged. unplugShown_ lets
// only the first of them raise a toast, and a state without a message resets it, so the next
// unplugging is announced again.
void MicPickerSubHeader::showUnplugMessage(const MicSelectorState& state) {
    if (!state.lastUnplugMessage) {
        unplugShown_ = false;
        return;
    }
    // Sets the flag and tests its former value in one step: the first call gets false and goes on,
    // the second gets true and stops.
    if (std::exchange(unplugShown_, true))
        return;
    ui::AppNotification::warning(
        this, *state.lastUnplugMessage,
        {.title = QStringLiteral("Mic disconnected"), .durationMs = kUnplugToastMs});
    // Seen once: a later rebuild must not show it again. Acknowledged after
    // this notification has reached every listener.
    Timer::singleShot(
        0, this, [this] { container_.notifier(micSelectorProvider).acknowledgeUnplugMessage(); });
}

void MicPickerSubHeader::choose(const QString& value) {
    auto& selector = container_.notifier(micSelectorProvider);
    if (value == kDefaultMicLabel) {
        selector.selectDefault();
        return;
    }
    // Searches the selector's present list, not the one the menu was built from. A device that has
    // gone in the meantime matches nothing, and the selection stays as it was.
    for (const InputDevice& device : selector.state().devices) {
        if (device.label == value) {
            selector.select(device);
            // Leaves the loop at once, since selecting may change the state whose list is being
            // walked.
            return;
        }
    }
}

// The menu is a child of this widget and is deleted when closed; one that is built but not shown
// lives until the header goes.
QMenu* MicPickerSubHeader::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMaximumWidth(kMenuWidth);
    const QFontMetrics metrics(menu->font());
    for (const MicMenuEntry& entry : entries()) {
        // Text is cut at 260 - 48 = 212 pixels, so a long device name ends in an ellipsis.
        QAction* action =
            menu->addAction(metrics.elidedText(entry.label, Qt::ElideRight, kMenuWidth - 48));
        action->setCheckable(true);
        action->setChecked(entry.checked);
        // The handler carries the entry's full value, because the action's text may have been
        // shortened or replaced.
        const QString value = entry.value;
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    }
    return menu;
}

IconToggle::IconToggle(bool value, std::function<void(bool)> onChanged, Look look, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)), look_(std::move(look)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(28, 28);
    icon_ = new ui::AppIcon(look_.onIcon, 18, std::nullopt, this);
    // Centres the icon: 5 + 18 + 5 fills the fixed 28 pixels.
    icon_->setGeometry(5, 5, 18, 18);
    tooltip_ = ui::QuorvantisTooltip::attach(this, QString());
    // Has to come last, as it writes to both the icon and the tooltip, which is attached with an
    // empty text.
    apply();
}

// Does not call onChanged_, so the owner can pass its state in without setting off another change.
void IconToggle::setValue(bool value) {
    value_ = value;
    apply();
}

// value_ stays untouched here: the owner decides, and until it calls setValue the switch keeps its
// old look.
void IconToggle::tap() {
    if (onChanged_)
        onChanged_(!value_);
}

void IconToggle::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the switch is dropped, so a press can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        tap();
}

void IconToggle::apply() {
    icon_->setIconAsset(value_ ? look_.onIcon : look_.offIcon);
    icon_->setColor(value_ ? look_.onColor : look_.offColor);
    tooltip_->setMessage(value_ ? look_.onTooltip : look_.offTooltip);
}

// Both states use the same icon, so only the colour and the tooltip tell them apart.
SaveTranscriptToggle::SaveTranscriptToggle(bool value, std::function<void(bool)> onChanged,
                                           QWidget* parent)
    : IconToggle(value, std::move(onChanged),
                 {.onIcon = QStringLiteral("assets/images/icons/mingcute--save-line.svg"),
                  .offIcon = QStringLiteral("assets/images/icons/mingcute--save-line.svg"),
                  .onColor = QColor::fromRgba(kOnGreen),
                  .offColor = sessionControlForeground(),
                  .onTooltip = kOnTooltip,
                  .offTooltip = kOffTooltip},
                 parent) {
    setObjectName(QStringLiteral("saveTranscriptToggle"));
}

// The tooltips name what the next tap does, so the "on" state offers to hide the text.
PresenterEyeToggle::PresenterEyeToggle(bool value, std::function<void(bool)> onChanged,
                                       QWidget* parent)
    : IconToggle(value, std::move(onChanged),
                 {.onIcon = QStringLiteral("assets/images/icons/mingcute--eye-fill.svg"),
                  .offIcon = QStringLiteral("assets/images/icons/mingcute--eye-close-fill.svg"),
                  .onColor = QColor::fromRgba(kOnGreen),
                  .offColor = sessionControlForeground(),
                  .onTooltip = QStringLiteral("Hide source text"),
                  .offTooltip = QStringLiteral("Show source text")},
                 parent) {
    setObjectName(QStringLiteral("presenterEyeToggle"));
}

} // namespace qv::transcription

#include "moc_session_toggles.cpp"
