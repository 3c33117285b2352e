#pragma once

// The dictionary of the local development service: the three definition
// endpoints of the service API (signed-in only) and the public dictionary's
// entries path, answered from a few seeded words in each source's own shape.
// An unknown word has no entry ("entry": null, or 404 on the public path).

#include <functional>

namespace qv::test {

class FakeService;
struct RecordedRequest;

void serveDevDictionary(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn);

} // namespace qv::test
