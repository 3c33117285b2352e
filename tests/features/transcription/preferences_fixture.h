#pragma once

#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/transcription/transcript_outbox_store.h"
#include "platform/state/providers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

namespace qv::test {

// A preference file on disk and a container reading it, which a test can throw
// away and make again over the same file, as a restart of the program does.
class PreferencesFixture {
public:
    PreferencesFixture() { restart(); }

    // A new container and a new store over the same file; the old ones go first.
    void restart() {
        container.reset();
        prefs.reset();
        prefs = std::make_shared<qv::SettingsPreferences>(dir.filePath("prefs.ini"));
        container = std::make_unique<qv::state::Container>();
        container->overrideWith(qv::preferencesProvider, prefsProvider);
        container->overrideWith(qv::transcription::transcriptOutboxStoreProvider, outboxProvider);
    }
    // Runs the loads that builds start without waiting.
    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    std::shared_ptr<qv::Preferences> prefs;
    qv::state::Provider<std::shared_ptr<qv::Preferences>> prefsProvider{
        "preferencesProvider", [this](qv::state::Ref&) { return prefs; }};
    // What the transcript buffer keeps on this computer; outlives a restart.
    std::shared_ptr<qv::transcription::MemoryTranscriptOutboxStore> outbox =
        std::make_shared<qv::transcription::MemoryTranscriptOutboxStore>();
    qv::state::Provider<std::shared_ptr<qv::transcription::TranscriptOutboxStore>> outboxProvider{
        "transcriptOutboxStoreProvider", [this](qv::state::Ref&) {
            return std::shared_ptr<qv::transcription::TranscriptOutboxStore>(outbox);
        }};
    std::unique_ptr<qv::state::Container> container;
};

} // namespace qv::test
