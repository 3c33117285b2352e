#pragma once

// Which tool the console's lower area shows, and whether the live transcript
// is searched for Scripture or for songs. Both stay on this device, in the
// local preferences.

#include "platform/state/providers.h"

#include <QString>
#include <array>
#include <optional>

namespace qv::presenter {

enum class BottomTab { context, songs, notes, dictionary, media };
enum class DetectionMode { scripture, song };

inline constexpr std::array<BottomTab, 5> kBottomTabs{BottomTab::context, BottomTab::songs,
                                                      BottomTab::notes, BottomTab::dictionary,
                                                      BottomTab::media};

QString bottomTabLabel(BottomTab tab);
QString bottomTabName(BottomTab tab);
// The stored name; "library", an older name of the media tab, reads as media.
std::optional<BottomTab> bottomTabFromName(const QString& name);
QString detectionModeName(DetectionMode mode);
std::optional<DetectionMode> detectionModeFromName(const QString& name);

inline constexpr const char* kBottomTabKey = "quorvantis_bottom_active_tab";
inline constexpr const char* kDetectionModeKey = "quorvantis_detection_mode";

// Starts on the verse context and switches to the stored tab right after.
class BottomTabsNotifier : public state::Notifier<BottomTab> {
public:
    BottomTabsNotifier();
    ~BottomTabsNotifier() override;

    BottomTab build(state::Ref& ref) override;
    // Shows the tab and stores it; the tab already shown writes nothing.
    void setActive(BottomTab tab);

private:
    void _restore();

    std::shared_ptr<bool> alive_;
};

extern const state::NotifierProvider<BottomTabsNotifier> bottomTabsProvider;

// Starts on scripture and switches to the stored mode right after, without
// touching the tab; only toggle moves the tab with the mode.
class DetectionModeNotifier : public state::Notifier<DetectionMode> {
public:
    DetectionModeNotifier();
    ~DetectionModeNotifier() override;

    DetectionMode build(state::Ref& ref) override;
    // Scripture <-> song, with the service's scripture detection and the tab.
    void toggle();

private:
    void _restore();
    void _syncScriptureFlag(DetectionMode mode);

    std::shared_ptr<bool> alive_;
};

extern const state::NotifierProvider<DetectionModeNotifier> detectionModeProvider;

} // namespace qv::presenter
