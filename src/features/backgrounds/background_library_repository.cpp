/*
 * Translates library operations into calls on the service's "/api/v1" paths and turns the JSON
 * replies into records. It keeps nothing but the API client, so the caller has to update any list
 * it shows. Ids and search text are encoded before they enter a path. A failed call, or a
 * single-record reply without the expected object, leaves the task as an exception.
 */
#include "features/backgrounds/background_library_repository.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/uri_component.h"

namespace qv::backgrounds {

namespace {

// Returns a reference into reply, so the reply must outlive its use. A reply that is no object, a
// missing key and a null member all end in the same FormatError, which names the key.
const Json& objectMember(const Json& reply, const char* key) {
    const auto it = reply.is_object() ? reply.find(key) : reply.end();
    if (!reply.is_object() || it == reply.end() || !it->is_object())
        throw FormatError(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
    return *it;
}

// The key differs by target: collections are renamed through "name", images through
// "display_name".
Json nameBody(const char* key, const QString& name) {
    Json body = Json::object();
    body[key] = toStd(name);
    return body;
}

} // namespace

BackgroundLibraryRepository::BackgroundLibraryRepository(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

// Encoding keeps an id inside one path segment: "a/b" becomes "a%2Fb" and cannot add a level to
// the path.
QString BackgroundLibraryRepository::collectionPath(const QString& collectionId) {
    return QStringLiteral("/api/v1/image-collections/") + encodeUriComponent(collectionId);
}

QString BackgroundLibraryRepository::queryValue(const QString& text) {
    // Spaces take the form-style plus: "blue sky" becomes "blue+sky". A plus typed by the user is
    // already "%2B" by then, so the two stay distinct.
    return encodeUriComponent(text).replace(QLatin1String("%20"), QLatin1String("+"));
}

QCoro::Task<std::vector<ImageCollection>> BackgroundLibraryRepository::listCollections() {
    const Json reply = co_await api_->get(QStringLiteral("/api/v1/image-collections"));
    co_return readCollections(reply, "collections");
}

QCoro::Task<std::vector<BackgroundImage>>
BackgroundLibraryRepository::listImages(QString collectionId) {
    const Json reply = co_await api_->get(collectionPath(collectionId) + QStringLiteral("/images"));
    co_return readImages(reply, "images");
}

QCoro::Task<ImageCollection> BackgroundLibraryRepository::createCollection(QString name) {
    const Json body = nameBody("name", name);
    const Json reply = co_await api_->post(QStringLiteral("/api/v1/image-collections"), body);
    co_return ImageCollection::fromJson(objectMember(reply, "collection"));
}

QCoro::Task<ImageCollection> BackgroundLibraryRepository::renameCollection(QString collectionId,
                                                                           QString name) {
    const Json body = nameBody("name", name);
    const Json reply = co_await api_->patch(collectionPath(collectionId), body);
    co_return ImageCollection::fromJson(objectMember(reply, "collection"));
}

QCoro::Task<> BackgroundLibraryRepository::deleteCollection(QString collectionId) {
    // The reply is not looked at; returning without an exception is the sign of success.
    co_await api_->del(collectionPath(collectionId));
}

QCoro::Task<BackgroundImage>
BackgroundLibraryRepository::uploadImage(QByteArray bytes, QString collectionId, QString fileName) {
    // Posts to the same path that listImages reads, but the answer is one record under "image",
    // not a list.
    const Json reply = co_await api_->uploadFile(
        collectionPath(collectionId) + QStringLiteral("/images"), bytes, fileName);
    co_return BackgroundImage::fromJson(objectMember(reply, "image"));
}

QCoro::Task<> BackgroundLibraryRepository::deleteImage(QString imageId) {
    co_await api_->del(QStringLiteral("/api/v1/background-images/") + encodeUriComponent(imageId));
}

// Unlike deletion, renaming goes through the media items path, with the same image id; the reply
// still carries the record under "image".
QCoro::Task<BackgroundImage> BackgroundLibraryRepository::renameImage(QString imageId,
                                                                      QString name) {
    const Json body = nameBody("display_name", name);
    const Json reply = co_await api_->patch(
        QStringLiteral("/api/v1/media/items/") + encodeUriComponent(imageId), body);
    co_return BackgroundImage::fromJson(objectMember(reply, "image"));
}

QCoro::Task<std::vector<BackgroundImage>> BackgroundLibraryRepository::searchImages(QString query) {
    // An empty query is not held back; it is sent as "q=".
    const Json reply = co_await api_->get(QStringLiteral("/api/v1/background-images/search?q=") +
                                          queryValue(query));
    co_return readImages(reply, "images");
}

const state::Provider<std::shared_ptr<BackgroundLibraryRepository>>
    backgroundLibraryRepositoryProvider("backgroundLibraryRepositoryProvider", [](state::Ref& ref) {
        // Watching the client means a new client brings a new repository. Operations already
        // running hold their own pointer to the old one and finish with it.
        return std::make_shared<BackgroundLibraryRepository>(ref.watch(apiClientProvider));
    });

} // namespace qv::backgrounds
