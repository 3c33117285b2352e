#pragma once

#include "base/async/deferred.h"
#include "platform/state/providers.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace qv::backgrounds {

// Library images kept on disk under a key of our choosing (not their
// address), so a thumbnail whose address changes is not downloaded again.
// Only http and https addresses are fetched: Qt's network access would also
// read file: and data: addresses, which a reply must never make us open.
class ImageCache {
public:
    static constexpr qint64 kMaxBytes = 40LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 30'000;

    explicit ImageCache(QString folder);
    ~ImageCache();

    // The decoded image: from memory, from disk, else downloaded and kept.
    // Throws NetworkError, TimeoutError, ArgumentError (an address of another
    // scheme) or FormatError (bytes that are no image).
    QCoro::Task<QImage> load(QString key, QString url);
    // Loads into the cache and ignores every failure.
    QCoro::Task<> prefetch(QString key, QString url);
    // Forgets the key in memory and on disk.
    void evict(const QString& key);
    // The decoded image when it is in memory.
    std::optional<QImage> cached(const QString& key) const;
    bool onDisk(const QString& key) const;

    static QString thumbnailKey(const QString& imageId);
    // The address up to its first "?".
    static QString keyWithoutQuery(const QString& url);
    static bool isFetchable(const QString& url);

private:
    QString fileFor(const QString& key) const;
    QCoro::Task<QByteArray> download(QString url);
    QCoro::Task<QImage> loadOnce(QString key, QString url);

    QString folder_;
    std::unique_ptr<QNetworkAccessManager> network_;
    mutable QCache<QString, QImage> memory_;
    // Loads under way: a second tile asking for the same key waits for the
    // first download instead of starting its own.
    QHash<QString, Deferred<QImage>> loading_;
};

// The run's image cache, in the application's cache folder.
extern const state::Provider<std::shared_ptr<ImageCache>> imageCacheProvider;

} // namespace qv::backgrounds
