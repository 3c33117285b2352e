#pragma once

// The background image library of the local development service: one system
// collection of a few generated pictures, the user's own collections kept in
// memory, multipart uploads, renames, deletes and a name search. The images
// themselves are served from "/dev-images/<id>.png" (and "-thumb.png").

#include "base/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace qv::test {

class FakeService;
class FakeResponse;
struct RecordedRequest;

class DevBackgroundData {
public:
    static constexpr const char* kSystemCollectionId = "sys-defaults";

    DevBackgroundData(FakeService& service, std::function<QString()> baseUrl,
                      std::function<bool(const RecordedRequest&)> signedIn);

    // A PNG of the given size: a diagonal gradient between two colours.
    static QByteArray generatedPng(int width, int height, quint32 from, quint32 to);

private:
    struct Image {
        std::string id;
        std::string collectionId;
        std::string fileName;
        std::string displayName;
        int width = 0;
        int height = 0;
        QByteArray bytes;
    };
    struct Collection {
        std::string id;
        std::string name;
        bool system = false;
        std::string fitMode;
    };

    void seed();
    Json collectionJson(const Collection& c) const;
    Json imageJson(const Image& i) const;
    Collection* findCollection(const std::string& id);
    FakeResponse collections(const RecordedRequest& r);
    FakeResponse collectionPath(const RecordedRequest& r);
    FakeResponse upload(const RecordedRequest& r, const std::string& collectionId);
    FakeResponse imagePath(const RecordedRequest& r);
    FakeResponse search(const RecordedRequest& r);
    FakeResponse imageBytes(const RecordedRequest& r);

    std::function<QString()> baseUrl_;
    std::function<bool(const RecordedRequest&)> signedIn_;
    std::vector<Collection> collections_;
    std::vector<Image> images_;
    int next_ = 1;
};

} // namespace qv::test
