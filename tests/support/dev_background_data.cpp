/*
 * Answers requests for image collections and their pictures out of two vectors in memory, which
 * start with generated samples and change as requests come in. The constructor seeds the vectors,
 * then registers handlers that cut ids out of the path, look up the record and build JSON from it.
 * Images name their collection by id, so the two vectors must stay in step: a collection leaves
 * together with its images. The JSON for an image carries links built on the base address, and a
 * request for such a link comes back to the handler that sends the picture's bytes.
 */
#include "support/dev_background_data.h"

#include "support/fake_service.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QUrlQuery>
#include <algorithm>

namespace qv::test {

namespace {

const char* kCollectionsPath = "/api/v1/image-collections";

FakeResponse unauthenticated() {
    return FakeResponse::json(401, {{"message", "Unauthenticated."}});
}

FakeResponse notFound() {
    return FakeResponse::json(404, {{"message", "Not found."}});
}

// The path's segments after the given prefix, percent-decoded.
QStringList segmentsAfter(const RecordedRequest& r, const char* prefix) {
    const QByteArray path = r.path();
    // The prefix is cut off by length without being compared, so it has to be the one the route
    // was registered with.
    const QByteArray rest = path.mid(qstrlen(prefix));
    QStringList segments;
    // Splitting comes before decoding, so an encoded slash stays inside its segment.
    // "col-5/images" gives two segments; empty parts are dropped, so a trailing slash changes
    // nothing.
    for (const QByteArray& part : rest.split('/'))
        if (!part.isEmpty())
            segments << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    return segments;
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char. It
    // works byte by byte, so it does not fold letters that UTF-8 spreads over several bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

QByteArray DevBackgroundData::generatedPng(int width, int height, quint32 from, quint32 to) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    // The gradient runs from the top left to the bottom right corner; the colours are 0xAARRGGBB
    // values whose alpha QColor::fromRgb ignores.
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromRgb(from));
    gradient.setColorAt(1, QColor::fromRgb(to));
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // A faint white disc, placed in proportion to the size: at 480 by 270 its centre is at (336,
    // 94.5) and its radius 75.6.
    p.drawEllipse(QPointF(width * 0.7, height * 0.35), height * 0.28, height * 0.28);
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The handlers capture this, so the object must stay at its address for as long as the service may
// call them. baseUrl is kept as a function and asked for each image's JSON, so it need not know
// the address yet at construction.
DevBackgroundData::DevBackgroundData(FakeService& service, std::function<QString()> baseUrl,
                                     std::function<bool(const RecordedRequest&)> signedIn)
    : baseUrl_(std::move(baseUrl)), signedIn_(std::move(signedIn)) {
    seed();
    service.on("GET", kCollectionsPath,
               [this](const RecordedRequest& r) { return collections(r); });
    service.on("POST", kCollectionsPath,
               [this](const RecordedRequest& r) { return collections(r); });
    // The wildcard takes both "<id>" and "<id>/images"; collectionPath tells them apart by the
    // number of segments.
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
        service.on(method, "/api/v1/image-collections/*",
                   [this](const RecordedRequest& r) { return collectionPath(r); });
    service.on("DELETE", "/api/v1/background-images/*",
               [this](const RecordedRequest& r) { return imagePath(r); });
    service.on("PATCH", "/api/v1/media/items/*",
               [this](const RecordedRequest& r) { return imagePath(r); });
    service.on("GET", "/api/v1/background-images/search",
               [this](const RecordedRequest& r) { return search(r); });
    service.on("GET", "/dev-images/*", [this](const RecordedRequest& r) { return imageBytes(r); });
}

void DevBackgroundData::seed() {
    collections_.push_back({kSystemCollectionId, "Church defaults", true, "fill"});
    collections_.push_back({"sys-scenic", "Scenic (fit)", true, "fit"});
    struct Seed {
        const char* collection;
        const char* file;
        int width, height;
        quint32 from, to;
    };
    const Seed seeds[] = {
        {kSystemCollectionId, "Dawn.png", 1920, 1080, 0xFF1E3A8A, 0xFFF59E0B},
        {kSystemCollectionId, "Deep sea.png", 1920, 1080, 0xFF0F172A, 0xFF0EA5E9},
        {kSystemCollectionId, "Meadow.png", 1600, 1200, 0xFF14532D, 0xFFA3E635},
        {"sys-scenic", "Tall window.png", 1080, 1920, 0xFF4C1D95, 0xFFF472B6},
    };
    for (const Seed& s : seeds) {
        Image image;
        // Images and new collections draw from the same counter: the four samples become img-1 to
        // img-4, and the first thing added by a request gets number 5.
        image.id = "img-" + std::to_string(next_++);
        image.collectionId = s.collection;
        image.fileName = s.file;
        image.width = s.width;
        image.height = s.height;
        // The pixels are a quarter of the stated size in both directions: "Dawn.png" reports 1920
        // by 1080 but holds 480 by 270. For uploads the two agree.
        image.bytes = generatedPng(s.width / 4, s.height / 4, s.from, s.to);
        images_.push_back(std::move(image));
    }
}

Json DevBackgroundData::collectionJson(const Collection& c) const {
    Json list = Json::array();
    for (const Image& i : images_)
        if (i.collectionId == c.id)
            list.push_back(imageJson(i));
    Json json{{"id", c.id},
              {"name", c.name},
              {"is_system", c.system},
              {"image_count", list.size()},
              {"images", list}};
    // Both branches are wrapped in Json because nullptr and a string have no common type. An empty
    // fit mode goes out as null.
    json["default_fit_mode"] = c.fitMode.empty() ? Json(nullptr) : Json(c.fitMode);
    return json;
}

Json DevBackgroundData::imageJson(const Image& i) const {
    const std::string base = baseUrl_().toStdString() + "/dev-images/" + i.id;
    Json json{{"id", i.id},
              {"collection_id", i.collectionId},
              {"url", base + ".png?v=1"},
              {"thumbnail_url", base + "-thumb.png"},
              {"original_filename", i.fileName},
              {"mime_type", "image/png"},
              {"width", i.width},
              {"height", i.height},
              {"file_size_bytes", i.bytes.size()}};
    json["display_name"] = i.displayName.empty() ? Json(nullptr) : Json(i.displayName);
    // A loop of its own, since findCollection is not const and cannot be called from here.
    for (const Collection& c : collections_)
        if (c.id == i.collectionId) {
            json["collection"] = {{"name", c.name}};
            json["collection"]["default_fit_mode"] =
                c.fitMode.empty() ? Json(nullptr) : Json(c.fitMode);
        }
    return json;
}

// The pointer leads into the vector, so it is good only until a collection is added or removed.
DevBackgroundData::Collection* DevBackgroundData::findCollection(const std::string& id) {
    for (Collection& c : collections_)
        if (c.id == id)
            return &c;
    return nullptr;
}

FakeResponse DevBackgroundData::collections(const RecordedRequest& r) {
    if (!signedIn_(r))
        return unauthenticated();
    if (r.method == "GET") {
        Json list = Json::array();
        for (const Collection& c : collections_)
            list.push_back(collectionJson(c));
        return FakeResponse::json({{"collections", list}});
    }
    Json body;
    try {
        body = r.json();
    } catch (...) {
        return FakeResponse::json(422, {{"message", "The body is not JSON."}});
    }
    const std::string name = body.value("name", std::string());
    if (name.empty())
        return FakeResponse::json(422, {{"message", "The name field is required."}});
    // A new collection has no fit mode, so its default_fit_mode is null, and it is not a system
    // one, so it can be renamed, filled and deleted.
    collections_.push_back({"col-" + std::to_string(next_++), name, false, {}});
    return FakeResponse::json(201, {{"collection", collectionJson(collections_.back())}});
}

FakeResponse DevBackgroundData::collectionPath(const RecordedRequest& r) {
    if (!signedIn_(r))
        return unauthenticated();
    const QStringList segments = segmentsAfter(r, "/api/v1/image-collections/");
    if (segments.isEmpty())
        return notFound();
    const std::string id = segments.front().toStdString();
    Collection* collection = findCollection(id);
    if (!collection)
        return notFound();
    // Requests for the images are settled before the read-only check below, so that the pictures
    // of a system collection can still be listed. Uploads make that check themselves.
    const bool images = segments.size() == 2 && segments[1] == QLatin1String("images");
    if (images && r.method == "GET") {
        Json list = Json::array();
        for (const Image& i : images_)
            if (i.collectionId == id)
                list.push_back(imageJson(i));
        return FakeResponse::json({{"images", list}});
    }
    if (images && r.method == "POST")
        return upload(r, id);
    if (segments.size() != 1 || collection->system)
        return FakeResponse::json(403, {{"message", "This collection is read-only."}});
    if (r.method == "PATCH") {
        const std::string name = r.json().value("name", std::string());
        if (name.empty())
            return FakeResponse::json(422, {{"message", "The name field is required."}});
        collection->name = name;
        return FakeResponse::json({{"collection", collectionJson(*collection)}});
    }
    if (r.method == "DELETE") {
        // The images go along with their collection, because imagePath looks up an image's
        // collection without a null check. Both predicates compare with the local copy of the id:
        // the string inside the collection may move while the vector is being compacted, and the
        // pointer must not be used afterwards.
        std::erase_if(images_, [&](const Image& i) { return i.collectionId == id; });
        std::erase_if(collections_, [&](const Collection& c) { return c.id == id; });
        return FakeResponse::json({{"ok", true}});
    }
    // Reached for a user's own collection with a method other than PATCH or DELETE, such as a GET
    // of the bare id.
    return notFound();
}

FakeResponse DevBackgroundData::upload(const RecordedRequest& r, const std::string& collectionId) {
    // The id must belong to an existing collection; collectionPath has looked it up before
    // calling.
    if (findCollection(collectionId)->system)
        return FakeResponse::json(403, {{"message", "This collection is read-only."}});
    // The first part named "image" that has a file name decides the answer. A plain form field of
    // that name is passed over, and without a match the loop ends in the 422 below.
    for (const MultipartPart& part : parseMultipart(r)) {
        if (part.name != "image" || !part.fileName)
            continue;
        const QImage decoded = QImage::fromData(part.data);
        if (decoded.isNull())
            return FakeResponse::json(422, {{"message", "The image could not be read."}});
        // The limit is 10485760 bytes, and a file of exactly that size still passes. Data that
        // cannot be decoded has already been turned down, whatever its size.
        if (part.data.size() > 10 * 1024 * 1024)
            return FakeResponse::json(422, {{"message", "The image may not be larger than 10MB."}});
        Image image;
        image.id = "img-" + std::to_string(next_++);
        image.collectionId = collectionId;
        image.fileName = QString::fromUtf8(*part.fileName).toStdString();
        image.width = decoded.width();
        image.height = decoded.height();
        // The uploaded bytes are kept as they came; the decoded image serves just to check them
        // and to read the size.
        image.bytes = part.data;
        images_.push_back(image);
        return FakeResponse::json(201, {{"image", imageJson(image)}});
    }
    return FakeResponse::json(422, {{"message", "The image field is required."}});
}

FakeResponse DevBackgroundData::imagePath(const RecordedRequest& r) {
    if (!signedIn_(r))
        return unauthenticated();
    // Renames and deletes arrive under different paths, so the method also picks the prefix to cut
    // off.
    const bool rename = r.method == "PATCH";
    const QStringList segments =
        segmentsAfter(r, rename ? "/api/v1/media/items/" : "/api/v1/background-images/");
    if (segments.size() != 1)
        return notFound();
    const std::string id = segments.front().toStdString();
    const auto it =
        std::find_if(images_.begin(), images_.end(), [&](const Image& i) { return i.id == id; });
    if (it == images_.end())
        return notFound();
    if (findCollection(it->collectionId)->system)
        return FakeResponse::json(403, {{"message", "This collection is read-only."}});
    if (!rename) {
        images_.erase(it);
        return FakeResponse::json({{"ok", true}});
    }
    // A missing or empty name clears the display name: the JSON then shows null and the search
    // goes back to the file name.
    it->displayName = r.json().value("display_name", std::string());
    return FakeResponse::json({{"image", imageJson(*it)}});
}

FakeResponse DevBackgroundData::search(const RecordedRequest& r) {
    if (!signedIn_(r))
        return unauthenticated();
    // The value is fetched still encoded so that a plus sign for a blank can be told from an
    // encoded one: "deep+sea" becomes "deep sea", while "a%2Bb" becomes "a+b". Decoding first
    // would mix them up.
    QByteArray raw = QUrlQuery(QString::fromUtf8(r.query()))
                         .queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded)
                         .toUtf8();
    raw.replace('+', ' ');
    const std::string q = lower(QByteArray::fromPercentEncoding(raw).toStdString());
    Json list = Json::array();
    for (const Image& i : images_) {
        const std::string name = lower(i.displayName.empty() ? i.fileName : i.displayName);
        // An empty search finds nothing; without this test it would match every name, as an empty
        // string is found anywhere. "SEA" finds "Deep sea.png", but once an image has a display
        // name its file name no longer counts.
        if (!q.empty() && name.find(q) != std::string::npos)
            list.push_back(imageJson(i));
    }
    return FakeResponse::json({{"images", list}});
}

FakeResponse DevBackgroundData::imageBytes(const RecordedRequest& r) {
    QString file = segmentsAfter(r, "/dev-images/").value(0);
    // Takes the links of imageJson apart again: "img-3-thumb.png" loses its ending, then "-thumb",
    // and leaves the id "img-3". With no segment the string stays empty, matches no id and ends in
    // the 404.
    file.chop(4); // ".png"
    const bool thumb = file.endsWith(QLatin1String("-thumb"));
    if (thumb)
        file.chop(6);
    for (const Image& i : images_)
        if (i.id == file.toStdString()) {
            if (!thumb)
                return FakeResponse::raw(200, i.bytes, "image/png");
            // Thumbnails are made anew on each request, 240 pixels wide with the height in
            // proportion: 480 by 270 becomes 240 by 135. A narrower picture is enlarged.
            QImage small = QImage::fromData(i.bytes).scaledToWidth(240, Qt::SmoothTransformation);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            small.save(&buffer, "PNG");
            return FakeResponse::raw(200, bytes, "image/png");
        }
    return FakeResponse::status(404);
}

} // namespace qv::test
