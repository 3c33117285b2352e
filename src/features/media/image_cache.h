#pragma once

// Images of the live screen by address: background and library images from
// http and https addresses, poster frames from local files. Each address is
// fetched once (size-capped), decoded on a worker thread and kept for the run;
// a failed load stays failed and draws nothing.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace qv::media {

class ImageCache : public QObject {
    Q_OBJECT
public:
    // Bodies above this are refused; images are decoded to at most this many
    // pixels on a side, which is more than any screen shows.
    static constexpr qint64 kMaxBytes = 40 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;

    enum class Status { none, loading, ready, failed };

    ImageCache();
    ~ImageCache() override;

    // The image of an http or https address once loaded; a null image while
    // it loads or after it failed. The first ask starts the load.
    QImage network(const QString& address);
    // The image of a local file, read and decoded the same way.
    QImage localFile(const QString& path);
    Status status(const QString& key) const;

Q_SIGNALS:
    // An image finished loading, well or not; screens draw again.
    void settled(const QString& key);

private:
    struct Entry {
        Status status = Status::none;
        QImage image;
    };
    void fetch(const QString& address);
    void decode(const QString& key, QByteArray bytes);
    void settle(const QString& key, QImage image);

    QHash<QString, Entry> entries_;
    QNetworkAccessManager* network_ = nullptr;
    std::shared_ptr<ImageCache*> self_;
};

// Local files are named by a "file:" prefix in the keys of status and settled.
QString localFileKey(const QString& path);

} // namespace qv::media
