/*
 * Builds the audio settings column: a microphone choice with a re-scan button, a permission note
 * and the transcription engine choice. The device list comes from micSelectorProvider, and
 * showDevices copies it into the widgets at construction and on later notifications. User choices
 * leave through the callbacks in inputs_, and the handlers do not store them; the stored values
 * change only through setEngine and setMicDevice.
 */
#include "features/settings/audio_section.h"

#include "base/async/spawn.h"
#include "core/ui/quorvantis_dropdown.h"
#include "core/ui/theme_host.h"
#include "features/settings/audio_settings.h"
#include "features/settings/settings_controls.h"
#include "features/settings/settings_look.h"
#include "features/transcription/mic_selector.h"
#include "platform/state/providers.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::settings {

namespace {

constexpr auto kRefreshIcon = "assets/images/icons/mingcute--refresh-2-line.svg";

QLabel* wrappedCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    ui::setLookStyleSheet(
        label, [] { return QStringLiteral("color: %1;").arg(look::muted().now().name()); });
    return label;
}

// The label serves as both value and text, so a device is known by its label alone. The default
// entry comes first and is there even when no device was found.
std::vector<ui::DropdownItem> micItems(const transcription::MicSelectorState& state) {
    std::vector<ui::DropdownItem> items{
        {transcription::kDefaultMicLabel, QStringLiteral("System default")}};
    for (const auto& device : state.devices)
        items.push_back({device.label, device.label});
    return items;
}

// An engine that is not offered is displayed as the default; inputs_.engine still keeps the real
// id.
QString shownEngine(const QString& engine) {
    return isOfferedEngine(engine) ? engine : kDefaultEngine;
}

} // namespace

AudioSection::AudioSection(state::Container& container, Inputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("audioSection"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    const auto& micState = container_.read(transcription::micSelectorProvider);
    mic_ = new ui::QuorvantisDropdown(micItems(micState), inputs_.micDevice,
                                      [this](const QVariant& v) {
                                          const QString label = v.toString();
                                          // Picking the current device again reports nothing, and
                                          // an unset callback is skipped.
                                          if (label != inputs_.micDevice && inputs_.onMicChanged)
                                              inputs_.onMicChanged(label);
                                      });
    mic_->setObjectName(QStringLiteral("micDropdown"));
    mic_->setFixedWidth(260);
    rescan_ = SquareButton::icon(QLatin1String(kRefreshIcon), 16,
                                 QStringLiteral("Re-scan microphones"), false);
    // The handler only starts the refresh. New devices reach the dropdown through the listener set
    // up at the end of the constructor.
    connect(rescan_, &QAbstractButton::clicked, this,
            [this] { spawn(container_.notifier(transcription::micSelectorProvider).refresh()); });
    column->addWidget(controlRow(QStringLiteral("Microphone"), hRow({mic_, rescan_}, {8})));

    permission_ =
        wrappedCaption(QStringLiteral("Microphone permission not granted yet — devices will "
                                      "appear after the first Start."),
                       content);
    permission_->setObjectName(QStringLiteral("micPermissionNote"));
    permission_->setContentsMargins(90, 6, 0, 0);
    column->addWidget(permission_);
    column->addSpacing(14);

    std::vector<ui::DropdownItem> engines;
    for (const EngineOption& option : offeredEngines())
        engines.push_back({option.id, option.label});
    engine_ =
        new ui::QuorvantisDropdown(engines, shownEngine(inputs_.engine), [this](const QVariant& v) {
            const QString id = v.toString();
            // Compares with the stored id, not the displayed one. If the stored engine is not
            // offered, a pick of the default therefore counts as a change and is reported.
            if (id != inputs_.engine && inputs_.onEngineChanged)
                inputs_.onEngineChanged(id);
        });
    engine_->setObjectName(QStringLiteral("engineDropdown"));
    engine_->setFixedWidth(320);
    column->addWidget(controlRow(QStringLiteral("Transcription"), {engine_}));
    column->addSpacing(8);
    auto* note = wrappedCaption(
        QStringLiteral("Higher accuracy bands are clearer in noisy rooms and on accents."),
        content);
    note->setContentsMargins(90, 0, 0, 0);
    column->addWidget(note);
    column->addStretch(1);

    // Gives the permission note its first visibility, so it must run after the widgets exist and
    // not wait for a state change.
    showDevices();
    container_.listenWhile(this, transcription::micSelectorProvider,
                           [this](const transcription::MicSelectorState&) { showDevices(); });
}

// Replaces the items and then applies the stored choice again. inputs_.micDevice is left alone
// even if that device is missing from the new list, so the choice is not lost when a device is
// unplugged.
void AudioSection::showDevices() {
    const auto& state = container_.read(transcription::micSelectorProvider);
    mic_->setItems(micItems(state));
    mic_->setValue(inputs_.micDevice);
    permission_->setVisible(state.permissionDenied);
}

void AudioSection::setEngine(const QString& engine) {
    inputs_.engine = engine;
    engine_->setValue(shownEngine(engine));
}

void AudioSection::setMicDevice(const QString& label) {
    // Stored before the dropdown is set, so that the pick handler, if setValue were to run it,
    // would see no difference and report nothing.
    inputs_.micDevice = label;
    mic_->setValue(label);
}

} // namespace qv::settings

#include "moc_audio_section.cpp"
