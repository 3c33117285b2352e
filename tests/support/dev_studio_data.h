#pragma once

// The studio endpoints of the local development service: three saved
// transcripts and canned study material for every panel, answered after a
// short pause so that the loading state shows.

#include "base/json/json.h"

#include <functional>

namespace qv::test {

class FakeService;
struct RecordedRequest;

class DevStudioData {
public:
    static constexpr int kGenerateDelayMs = 1200;

    // signedIn tells whether a request carries a signed-in user's token.
    DevStudioData(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn);

    static Json transcripts();
    // The canned generation of the panel for the ids; null for an unknown panel.
    static Json generation(const std::string& panel, const Json& sessionIds);

private:
    std::function<bool(const RecordedRequest&)> signedIn_;
};

} // namespace qv::test
