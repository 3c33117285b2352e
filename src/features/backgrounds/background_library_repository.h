#pragma once

#include "features/backgrounds/background_records.h"
#include "platform/state/providers.h"

#include <QByteArray>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::backgrounds {

// The service's background image collections. Every failure of the API
// client reaches the caller unchanged; a reply of the wrong shape, or holding
// one record that cannot be read, fails the call whole (FormatError).
class BackgroundLibraryRepository {
public:
    explicit BackgroundLibraryRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<std::vector<ImageCollection>> listCollections();
    QCoro::Task<std::vector<BackgroundImage>> listImages(QString collectionId);
    QCoro::Task<ImageCollection> createCollection(QString name);
    QCoro::Task<ImageCollection> renameCollection(QString collectionId, QString name);
    QCoro::Task<> deleteCollection(QString collectionId);
    QCoro::Task<BackgroundImage> uploadImage(QByteArray bytes, QString collectionId,
                                             QString fileName);
    QCoro::Task<> deleteImage(QString imageId);
    QCoro::Task<BackgroundImage> renameImage(QString imageId, QString name);
    QCoro::Task<std::vector<BackgroundImage>> searchImages(QString query);

    // "/api/v1/image-collections/<id>" with the id as one escaped segment.
    static QString collectionPath(const QString& collectionId);
    // A query value with blanks as "+" and reserved characters escaped.
    static QString queryValue(const QString& text);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<BackgroundLibraryRepository>>
    backgroundLibraryRepositoryProvider;

} // namespace qv::backgrounds
