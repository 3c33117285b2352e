#pragma once

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "platform/state/container.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"

#include <memory>

namespace qv::studio::test {

// A container whose API client talks to the service fake on loopback, under
// the fake clock.
class StudioServiceFixture {
public:
    StudioServiceFixture() : client_(std::make_shared<ApiClient>(service.baseUrl())) {
        container.overrideWith(apiClientProvider, testClient_);
    }

    qv::test::FakeTimeSource time;
    qv::test::FakeService service;

private:
    std::shared_ptr<ApiClient> client_;
    state::Provider<std::shared_ptr<ApiClient>> testClient_{
        "apiClientProvider", [this](state::Ref&) { return client_; }};

public:
    state::Container container;
};

} // namespace qv::studio::test
