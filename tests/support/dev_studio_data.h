#pragma once

// The studio endpoints of the local development service: the sessions it
// recorded with a saved transcript, then three sample transcripts, and canned
// study material for every panel, answered after a short pause so that the
// loading state shows.

#include "base/json/json.h"

#include <functional>

namespace qv::test {

class DevSessionLog;
class FakeService;
struct RecordedRequest;

class DevStudioData {
public:
    static constexpr int kGenerateDelayMs = 1200;

    // signedIn tells whether a request carries a signed-in user's token.
    // Lists the recorded sessions of `log` (when given) before the samples.
    DevStudioData(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn,
                  const DevSessionLog* log = nullptr);

    // The recorded sessions, then the samples.
    Json listed() const;
    static Json transcripts();
    // The canned generation of the panel for the ids; null for an unknown panel.
    static Json generation(const std::string& panel, const Json& sessionIds);

private:
    std::function<bool(const RecordedRequest&)> signedIn_;
    const DevSessionLog* log_;
};

} // namespace qv::test
