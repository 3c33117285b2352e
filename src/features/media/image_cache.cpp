/*
 * Loads pictures off the event loop and answers each ask at once with whatever is ready. The first
 * ask for an address or path records a loading entry and starts the work: web addresses are
 * fetched and then decoded, local files are read and decoded in one pool job. Both routes queue
 * their result to the application object's thread, where settle stores it and emits settled. Pool
 * jobs never touch the entries table; they carry their own copies and a shared cell that the
 * destructor sets to null.
 */
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"

#include "base/async/work_pool.h"
#include "core/services/api/application_network.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace qv::media {

namespace {

QImage decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file. The scaled size below is set before that turn,
    // which does no harm because the limit is the same for both sides.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while reading avoids holding the full picture: 8000 x 6000 comes out as 4096 x 3072.
    // A format that cannot tell its size beforehand is read unscaled.
    if (size.isValid() && std::max(size.width(), size.height()) > ImageCache::kMaxSide)
        reader.setScaledSize(
            size.scaled(ImageCache::kMaxSide, ImageCache::kMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool isWebAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

} // namespace

QString localFileKey(const QString& path) {
    return QStringLiteral("file:") + path;
}

// The cell holds the cache's address. Jobs copy the shared pointer and not this, so the cell can
// still be read after the cache is gone.
ImageCache::ImageCache() : self_(std::make_shared<ImageCache*>(this)) {}

ImageCache::~ImageCache() {
    // Decodes still running find nobody to hand their image to.
    *self_ = nullptr;
    delete network_;
}

ImageCache::Status ImageCache::status(const QString& key) const {
    auto it = entries_.constFind(key);
    return it == entries_.constEnd() ? Status::none : it->status;
}

// The entry goes in before the load starts, so a repeated ask finds it and gets its image, null or
// not, without a second fetch.
QImage ImageCache::network(const QString& address) {
    auto it = entries_.find(address);
    if (it != entries_.end())
        return it->image;
    entries_.insert(address, Entry{Status::loading, {}});
    if (!isWebAddress(address)) {
        // An address that cannot be fetched fails within this call, and no settled signal follows.
        entries_[address].status = Status::failed;
        return {};
    }
    fetch(address);
    return {};
}

QImage ImageCache::localFile(const QString& path) {
    const QString key = localFileKey(path);
    auto it = entries_.find(key);
    if (it != entries_.end())
        return it->image;
    entries_.insert(key, Entry{Status::loading, {}});
    qv::workPool().start([key, path, self = self_] {
        QByteArray bytes;
        // Regular files only: a device or a pipe (a path from another device
        // of the account) would never end or never answer.
        QFile file(path);
        // A refused file leaves bytes empty, which ends as a null image and a failed entry.
        // Exactly 41,943,040 bytes is still accepted.
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes)
            bytes = file.readAll();
        QImage image = bytes.isEmpty() ? QImage() : decodeImage(bytes);
        // The cell is tested on the application object's thread, so the cache must be destroyed on
        // that thread too; otherwise it could vanish between the test and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, self, image = std::move(image)] {
                if (*self)
                    (*self)->settle(key, image);
            },
            Qt::QueuedConnection);
    });
    return {};
}

void ImageCache::fetch(const QString& address) {
    if (!network_)
        network_ = createApplicationNetwork();
    QNetworkRequest request{QUrl(address)};
    // Redirects may only lead to other http or https addresses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    // total is -1 when the server gives no length, so the bytes received are checked as well. An
    // abort still leads to finished, where the entry settles as failed.
    auto tooLarge = [reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, tooLarge);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP answer the status reads as 0 and fails here. The address is tested again
        // because redirects may have changed it.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300 ||
            !isWebAddress(reply->url().toString())) {
            settle(address, {});
            return;
        }
        decode(address, reply->readAll());
    });
}

void ImageCache::decode(const QString& key, QByteArray bytes) {
    qv::workPool().start([key, self = self_, bytes = std::move(bytes)] {
        QImage image = decodeImage(bytes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [key, self, image = std::move(image)] {
                if (*self)
                    (*self)->settle(key, image);
            },
            Qt::QueuedConnection);
    });
}

void ImageCache::settle(const QString& key, QImage image) {
    Entry& entry = entries_[key];
    // The state is read before the image is moved away, and both are stored before the signal,
    // since a slot may ask for the image straight away.
    entry.status = image.isNull() ? Status::failed : Status::ready;
    entry.image = std::move(image);
    Q_EMIT settled(key);
}

const state::Provider<std::shared_ptr<ImageCache>> imageCacheProvider(
    "imageCacheProvider", [](state::Ref&) { return std::make_shared<ImageCache>(); },
    state::Lifetime::KeepAlive);

} // namespace qv::media

#include "moc_image_cache.cpp"
