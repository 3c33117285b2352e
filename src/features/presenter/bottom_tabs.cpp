/*
 * Maps tabs and detection modes to labels and stored names, and holds the current choice of each
 * in a notifier. Both notifiers start on a fixed default, then a queued call reads the stored name
 * and replaces the default if the name is known. Changes made through setActive and toggle go the
 * other way: the state is set first and the preference written after. The detection mode also
 * drives the scripture detection flag and, on toggle, the active tab.
 */
#include "features/presenter/bottom_tabs.h"

#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/transcription/transcript_stream.h"

#include <QCoreApplication>

namespace qv::presenter {
namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

QString bottomTabLabel(BottomTab tab) {
    switch (tab) {
    case BottomTab::context:
        return QStringLiteral("Verse Context");
    case BottomTab::songs:
        return QStringLiteral("Songs");
    case BottomTab::notes:
        return QStringLiteral("Notes");
    case BottomTab::dictionary:
        return QStringLiteral("Dictionary");
    case BottomTab::media:
        return QStringLiteral("Media");
    }
    return {};
}

// These strings are what the preferences hold, so renaming one makes values already stored
// unreadable unless bottomTabFromName maps the old name, as it does for "library".
QString bottomTabName(BottomTab tab) {
    switch (tab) {
    case BottomTab::context:
        return QStringLiteral("context");
    case BottomTab::songs:
        return QStringLiteral("songs");
    case BottomTab::notes:
        return QStringLiteral("notes");
    case BottomTab::dictionary:
        return QStringLiteral("dictionary");
    case BottomTab::media:
        return QStringLiteral("media");
    }
    return {};
}

std::optional<BottomTab> bottomTabFromName(const QString& name) {
    const QString wanted = name == QLatin1String("library") ? QStringLiteral("media") : name;
    for (BottomTab tab : kBottomTabs)
        if (bottomTabName(tab) == wanted)
            return tab;
    return std::nullopt;
}

QString detectionModeName(DetectionMode mode) {
    return mode == DetectionMode::song ? QStringLiteral("song") : QStringLiteral("scripture");
}

std::optional<DetectionMode> detectionModeFromName(const QString& name) {
    if (name == QLatin1String("scripture"))
        return DetectionMode::scripture;
    if (name == QLatin1String("song"))
        return DetectionMode::song;
    return std::nullopt;
}

BottomTabsNotifier::BottomTabsNotifier() : alive_(std::make_shared<bool>(true)) {}

BottomTabsNotifier::~BottomTabsNotifier() {
    *alive_ = false;
}

BottomTab BottomTabsNotifier::build(state::Ref&) {
    // After the build has returned, so the stored tab replaces the default.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            // The call's context is the application, so Qt still delivers it after this notifier
            // is gone. The copied flag outlives the notifier and is tested first, because
            // mounted() already needs a live object.
            if (*alive && mounted())
                _restore();
        },
        Qt::QueuedConnection);
    return BottomTab::context;
}

void BottomTabsNotifier::_restore() {
    const auto stored = ref().read(preferencesProvider)->getString(key(kBottomTabKey));
    if (!stored)
        return;
    // Uses setState rather than setActive, as a value that came from the preferences needs no
    // writing back. An unknown name leaves the default.
    if (const auto tab = bottomTabFromName(*stored))
        setState(*tab);
}

void BottomTabsNotifier::setActive(BottomTab tab) {
    if (tab == state())
        return;
    setState(tab);
    ref().read(preferencesProvider)->setString(key(kBottomTabKey), bottomTabName(tab));
}

DetectionModeNotifier::DetectionModeNotifier() : alive_(std::make_shared<bool>(true)) {}

DetectionModeNotifier::~DetectionModeNotifier() {
    *alive_ = false;
}

DetectionMode DetectionModeNotifier::build(state::Ref& ref) {
    // Read before queuing, so that if this is what first builds the tabs, their restore is posted
    // ahead of this one.
    ref.read(bottomTabsProvider);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            if (*alive && mounted())
                _restore();
        },
        Qt::QueuedConnection);
    return DetectionMode::scripture;
}

void DetectionModeNotifier::_restore() {
    const auto stored = ref().read(preferencesProvider)->getString(key(kDetectionModeKey));
    if (!stored)
        return;
    if (const auto mode = detectionModeFromName(*stored)) {
        setState(*mode);
        // With nothing stored, or an unknown name, the flag is left as it was.
        _syncScriptureFlag(*mode);
    }
}

void DetectionModeNotifier::_syncScriptureFlag(DetectionMode mode) {
    ref()
        .notifier(transcription::scriptureDetectionEnabledProvider)
        .set(mode == DetectionMode::scripture);
}

// From scripture this changes to song, turns the detection flag off, activates the songs tab and
// stores "song". From song it returns to scripture with the flag on and the context tab, whichever
// tab was shown before. The tab is stored as well, through setActive.
void DetectionModeNotifier::toggle() {
    const DetectionMode next =
        state() == DetectionMode::scripture ? DetectionMode::song : DetectionMode::scripture;
    setState(next);
    _syncScriptureFlag(next);
    ref()
        .notifier(bottomTabsProvider)
        .setActive(next == DetectionMode::song ? BottomTab::songs : BottomTab::context);
    ref().read(preferencesProvider)->setString(key(kDetectionModeKey), detectionModeName(next));
}

const state::NotifierProvider<BottomTabsNotifier> bottomTabsProvider("bottomTabsProvider");
const state::NotifierProvider<DetectionModeNotifier> detectionModeProvider("detectionModeProvider");

} // namespace qv::presenter
