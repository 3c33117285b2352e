/*
 * Serves images by key from three places in turn: decoded images in memory, encoded bytes on disk,
 * and the network. load answers from memory or joins a load already under way for the key;
 * otherwise it runs loadOnce, which tries the disk file, falls back to download and then fills the
 * memory cache. The loading_ table lets callers that ask at the same time share one result, be it
 * an image or an error.
 */
#include "features/backgrounds/image_cache.h"

#include "base/errors.h"
#include "core/services/api/application_network.h"
#include "core/services/api/reply_deadline.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace qv::backgrounds {

namespace {

// Deletion is left to the event loop because the reply may still be emitting the signal that
// resumed the coroutine.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply)
            reply->deleteLater();
    }
};

// The cost is in KiB, the unit of the 96 * 1024 limit given to memory_. A 1920×1080 image at 4
// bytes a pixel costs 8100, so about twelve fit. The minimum of 1 keeps tiny images from counting
// as free.
int memoryCost(const QImage& image) {
    return std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024));
}

} // namespace

const state::Provider<std::shared_ptr<ImageCache>>
    imageCacheProvider("imageCacheProvider", [](state::Ref&) {
        return std::make_shared<ImageCache>(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
            QStringLiteral("/library-images"));
    });

ImageCache::ImageCache(QString folder)
    : folder_(std::move(folder)), network_(std::make_unique<QNetworkAccessManager>()),
      memory_(96 * 1024) {}

ImageCache::~ImageCache() {
    // The downloads still on their way end now, as failed ones, while the
    // cache they touch stands.
    abortWaitingReplies(*network_);
}

QString ImageCache::thumbnailKey(const QString& imageId) {
    return QStringLiteral("bg-thumb-") + imageId;
}

QString ImageCache::keyWithoutQuery(const QString& url) {
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    return query < 0 ? url : url.left(query);
}

bool ImageCache::isFetchable(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Hashing gives a file name of fixed length in hex digits, so characters such as "/" or "?" in a
// key never reach the file system.
QString ImageCache::fileFor(const QString& key) const {
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(digest);
}

std::optional<QImage> ImageCache::cached(const QString& key) const {
    if (const QImage* image = memory_.object(key))
        return *image;
    return std::nullopt;
}

bool ImageCache::onDisk(const QString& key) const {
    return QFile::exists(fileFor(key));
}

void ImageCache::evict(const QString& key) {
    memory_.remove(key);
    loading_.remove(key);
    QFile::remove(fileFor(key));
}

QCoro::Task<QByteArray> ImageCache::download(QString url) {
    if (!isFetchable(url))
        throw ArgumentError(QStringLiteral("Only http and https images are loaded"));
    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network_->get(request));
    QNetworkReply* raw = reply.get();
    // Aborting makes the reply finish with an error like any other; this flag keeps the real cause
    // and is therefore tested before the reply's error.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, tooLarge](qint64 received, qint64 total) {
                         // The total is -1 when the server sends no length, so the received count
                         // must be checked too. A known total ends the download early.
                         if (received > kMaxBytes || total > kMaxBytes) {
                             *tooLarge = true;
                             raw->abort();
                         }
                     });
    const bool timedOut = co_await awaitReplyWithin(raw, kTimeoutMs);
    if (timedOut)
        throw TimeoutError(QStringLiteral("The image did not arrive in time"));
    if (*tooLarge)
        throw NetworkError(QStringLiteral("The image is too large"));
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw NetworkError(QStringLiteral("The image could not be loaded: ") + raw->errorString());
    co_return raw->readAll();
}

QCoro::Task<QImage> ImageCache::load(QString key, QString url) {
    if (auto image = cached(key))
        co_return *image;
    if (loading_.contains(key)) {
        // A copy, since the entry is removed from the table while this caller waits.
        const Deferred<QImage> pending = loading_.value(key);
        co_return co_await pending;
    }
    Deferred<QImage> pending;
    // Nothing suspends between the lookup above and this insert, so a second caller cannot slip in
    // and start its own load.
    loading_.insert(key, pending);
    try {
        QImage image = co_await loadOnce(key, url);
        // Removed before the waiters are answered, so a load called from one of them does not find
        // the finished entry. The failure path does the same, which lets a later call try again.
        loading_.remove(key);
        pending.resolve(image);
        co_return image;
    } catch (...) {
        loading_.remove(key);
        pending.reject(std::current_exception());
        throw;
    }
}

// A file that is absent, above kMaxBytes or undecodable ends in a null image, and the download
// then replaces it. The url matters only in that case.
QCoro::Task<QImage> ImageCache::loadOnce(QString key, QString url) {
    QByteArray bytes;
    QFile file(fileFor(key));
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes)
        bytes = file.readAll();
    file.close();
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        bytes = co_await download(url);
        image = QImage::fromData(bytes);
        if (image.isNull())
            throw FormatError(QStringLiteral("The downloaded file is not an image"));
        QDir().mkpath(folder_);
        // QSaveFile puts the new file in place only on commit, so an interrupted write leaves no
        // partial image. Failing to save is ignored: the image is still returned and kept in
        // memory.
        QSaveFile out(fileFor(key));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
            out.commit();
        }
    }
    // The cache owns the inserted copy and may delete it at once if it costs more than the limit,
    // so the local image is the one returned.
    memory_.insert(key, new QImage(image), memoryCost(image));
    co_return image;
}

QCoro::Task<> ImageCache::prefetch(QString key, QString url) {
    try {
        co_await load(key, url);
    } catch (...) {
    }
}

} // namespace qv::backgrounds
