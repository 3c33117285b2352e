/*
 * Runs dictionary lookups against local fakes, with no panel involved. Reading the search provider
 * in the container builds its clients from the overrides here, which point at the two fake hosts.
 * restart() swaps the container while the fakes, clock and preferences stay, so a test can see
 * what survives a new start. Replies arrive through the event loop, so a test waits with
 * waitForState() or lets pending events run with settle().
 */
#pragma once

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/public_dictionary_client.h"
#include "platform/state/container.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <memory>

namespace qv::dictionary::test {

using qv::test::FakeResponse;
using qv::test::FakeService;

// The service and the public dictionary host as two fakes on loopback, the
// preferences in memory (kept across restarts) and the fake clock.
class DictionaryFixture {
public:
    DictionaryFixture() { restart(); }

    // A new container over the same preferences, as a new start of the program.
    void restart() {
        // The old container is destroyed here along with its overrides and notifier states, so the
        // three overrides have to be installed again on the new one. References obtained from
        // search() before a restart are dangling afterwards.
        container = std::make_unique<state::Container>();
        container->overrideWith(preferencesProvider, prefsProvider);
        container->overrideWith(apiClientProvider, apiProvider);
        container->overrideWith(publicDictionaryClientProvider, webProvider);
    }
    DictionarySearch& search() { return container->notifier(dictionarySearchProvider); }
    DictionarySearchState state() { return container->read(dictionarySearchProvider); }
    static void settle() { QCoreApplication::processEvents(); }
    bool waitForState(const std::function<bool(const DictionarySearchState&)>& pred) {
        // Reads the state afresh at every poll; a copy taken once before the wait would not show a
        // reply that came later.
        return qv::test::waitUntil([&] { return pred(state()); });
    }

    qv::test::FakeTimeSource clock;
    FakeService service;
    FakeService web;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsProvider{
        "preferencesProvider", [this](state::Ref&) { return prefs; }};
    state::Provider<std::shared_ptr<ApiClient>> apiProvider{
        "apiClientProvider", [this](state::Ref&) {
            auto api = std::make_shared<ApiClient>(service.baseUrl());
            api->setToken(QStringLiteral("tok-1"));
            return api;
        }};
    state::Provider<std::shared_ptr<PublicDictionaryClient>> webProvider{
        "publicDictionaryClientProvider",
        [this](state::Ref&) { return std::make_shared<PublicDictionaryClient>(web.baseUrl()); }};
    // Declared last and so destroyed first, while the providers it refers to and the fakes behind
    // them still exist.
    std::unique_ptr<state::Container> container;
};

} // namespace qv::dictionary::test
