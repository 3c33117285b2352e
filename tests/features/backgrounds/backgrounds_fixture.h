/*
 * Builds the JSON bodies a fake background service answers with, and a fixture that runs the
 * repository and the library against that service. The fixture replaces the container's API client
 * with one that points at the fake's address and carries a token, so both go through the same
 * client. startLibrary waits until the first state has left loading, so calls to data belong after
 * it.
 */
#pragma once

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "features/backgrounds/background_library.h"
#include "features/backgrounds/background_library_repository.h"
#include "platform/state/container.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <memory>

namespace qv::backgrounds::test {

using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;

inline Json collectionJson(const char* id, bool system = false, int count = 0) {
    return Json{{"id", id},
                {"name", std::string("Name ") + id},
                {"is_system", system},
                {"image_count", count}};
}

inline Json imageJson(const char* id, const char* collection) {
    return Json{{"id", id}, {"collection_id", collection}, {"url", std::string("http://x/") + id}};
}

inline Json imagesReply(std::initializer_list<const char*> ids, const char* collection) {
    Json list = Json::array();
    for (const char* id : ids)
        list.push_back(imageJson(id, collection));
    return Json{{"images", list}};
}

// The service fake on loopback behind the run's API client, signed in.
class BackgroundsFixture {
public:
    // Done in the constructor, so the override is in place before a test can read a provider.
    BackgroundsFixture() { container.overrideWith(apiClientProvider, apiProvider); }

    BackgroundLibraryRepository repository() {
        return BackgroundLibraryRepository(container.read(apiClientProvider));
    }
    // Keeps the library alive (it goes when nobody listens) and waits for
    // its first state.
    void startLibrary() {
        keep_ = container.listen(backgroundLibraryProvider,
                                 [](const state::AsyncValue<BackgroundLibraryState>&) {});
        qv::test::waitUntil([this] { return !value().isLoading(); });
    }
    const state::AsyncValue<BackgroundLibraryState>& value() {
        return container.read(backgroundLibraryProvider);
    }
    const BackgroundLibraryState& data() { return value().value(); }
    BackgroundLibrary& library() { return container.notifier(backgroundLibraryProvider); }

    // Members are destroyed in reverse order: the subscription goes first, then the container, and
    // the service outlives both.
    FakeService service;
    state::Provider<std::shared_ptr<ApiClient>> apiProvider{
        "apiClientProvider", [this](state::Ref&) {
            auto api = std::make_shared<ApiClient>(service.baseUrl());
            api->setToken(QStringLiteral("tok-1"));
            return api;
        }};
    state::Container container;

private:
    state::Subscription keep_;
};

} // namespace qv::backgrounds::test
