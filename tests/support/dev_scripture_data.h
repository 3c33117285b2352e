#pragma once

// Scripture look-ups of the local development service, so that Strong's mode
// and the passage search can be tried by hand: the word tags of a few verses
// (John 3:16, Genesis 1:1, Psalm 23:1), the entries of their Strong's numbers,
// and the two phrase look-ups over a few well-known passages. Anything else
// has no tags, no entry (404) and no match.

#include <functional>

namespace qv::test {

class FakeService;
struct RecordedRequest;

void serveDevScripture(FakeService& service, std::function<bool(const RecordedRequest&)> signedIn);

} // namespace qv::test
