/*
 * Settles the look from three sources: the device's local preferences, the signed-in user's
 * record, and a choice made here that the record does not show yet. build decides between them
 * whenever the auth state changes; set and applyRemote then move the state, and both store the
 * look through keepLocally before setState. unsaved_ and userId_ carry a pending choice from one
 * build to the next, while the account id under kUnsavedForKey carries it across a restart.
 */
#include "core/providers/theme_mode_notifier.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/preferences/display_settings_writer.h"

#include <QCoreApplication>

namespace qv {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

QString themeModeName(ThemeMode mode) {
    return mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

ThemeMode themeModeFromName(const QString& name) {
    return name == QLatin1String("light") ? ThemeMode::light : ThemeMode::dark;
}

ThemeModeNotifier::ThemeModeNotifier() : alive_(std::make_shared<bool>(true)) {}

ThemeModeNotifier::~ThemeModeNotifier() {
    *alive_ = false;
}

ThemeMode ThemeModeNotifier::build(state::Ref& ref) {
    const AuthState& auth = ref.watch(authNotifierProvider);
    const std::shared_ptr<Preferences> prefs = ref.read(preferencesProvider);
    const std::optional<QString> kept = prefs->getString(key(kLocalModeKey));
    if (!auth.user) {
        userId_.reset();
        unsaved_.reset();
        return kept ? themeModeFromName(*kept) : ThemeMode::dark;
    }
    ThemeMode fromRecord = ThemeMode::dark;
    const std::optional<QString> userId = auth.user->id;
    if (const auto& settings = auth.user->displaySettings)
        if (auto theme = jsonString(*settings, "theme"))
            fromRecord = themeModeFromName(*theme);
    // Compared before userId_ takes the new id: a pending choice holds only against records of the
    // user who made it.
    const bool sameUser = userId == userId_;
    userId_ = userId;
    // For example, light was chosen here while the record says dark: a rebuild for the same user
    // returns light as long as the record says dark, and drops the pending value once it says
    // light.
    if (unsaved_) {
        if (sameUser && fromRecord != *unsaved_)
            return *unsaved_;
        unsaved_.reset();
    }
    // A look chosen here before the program last closed, its save not yet
    // made: it stays, and goes to the service again.
    const bool pendingHere = prefs->getString(key(kUnsavedForKey)) == userId;
    if (pendingHere && kept && themeModeFromName(*kept) != fromRecord) {
        const ThemeMode mode = themeModeFromName(*kept);
        unsaved_ = mode;
        // Queued so that the writer is reached only after build has returned. The notifier may be
        // gone by then, so alive is tested before mounted() touches the object.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = alive_] {
                if (*alive && mounted())
                    this->ref().notifier(qv::displaySettingsWriterProvider).schedule();
            },
            Qt::QueuedConnection);
        return mode;
    }
    // The record has caught up with the kept look, or no look was kept, so there is nothing to
    // send again at the next start.
    if (pendingHere)
        prefs->remove(key(kUnsavedForKey));
    prefs->setString(key(kLocalModeKey), themeModeName(fromRecord));
    return fromRecord;
}

// Writes the look and its pending mark together. Without an account id an earlier mark is removed,
// so a look from another device is not sent again as a local choice.
void ThemeModeNotifier::keepLocally(ThemeMode mode, const std::optional<QString>& unsavedFor) {
    const std::shared_ptr<Preferences> prefs = ref().read(preferencesProvider);
    prefs->setString(key(kLocalModeKey), themeModeName(mode));
    if (unsavedFor)
        prefs->setString(key(kUnsavedForKey), *unsavedFor);
    else
        prefs->remove(key(kUnsavedForKey));
    prefs->flush();
}

void ThemeModeNotifier::toggle() {
    set(state() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

void ThemeModeNotifier::set(ThemeMode mode) {
    if (mode == state())
        return;
    unsaved_ = mode;
    // Kept before anything else: the program may be closed at any moment.
    keepLocally(mode, userId_);
    setState(mode);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

void ThemeModeNotifier::applyRemote(ThemeMode mode) {
    if (mode == state())
        return;
    // The newer remote look replaces a pending local one; otherwise the next build would bring the
    // old choice back.
    unsaved_.reset();
    keepLocally(mode, std::nullopt);
    ref().notifier(qv::displaySettingsWriterProvider).noteChange();
    applyingRemote = true;
    setState(mode);
    applyingRemote = false;
}

const state::NotifierProvider<ThemeModeNotifier>
    themeModeNotifierProvider("themeModeNotifierProvider");

} // namespace qv
