#pragma once

// The Bible versions of the local development service: besides the built-in
// King James text of the device, a few passages of the World English Bible (a
// public-domain translation), so that switching the reading version, typed
// or spoken ("switch to the World English Bible"), can be tried by hand.
// Chapters it does not hold are answered empty.

#include "base/json/json.h"

#include <QString>
#include <functional>
#include <map>

namespace qv::test {

class FakeService;
struct RecordedRequest;

struct DevBibleVersion {
    static constexpr int kWebId = 2;
    static constexpr const char* kWebAbbreviation = "WEB";
    static constexpr const char* kWebName = "World English Bible";
};

// The "/api/v1/bible-versions" list.
Json devBibleVersions();
// The verses of one chapter of the World English Bible held here (empty when
// it holds none of that chapter).
std::map<int, QString> devWebChapter(const QString& book, int chapter);

void serveDevBibleVersions(FakeService& service,
                           std::function<bool(const RecordedRequest&)> signedIn);

} // namespace qv::test
