#pragma once

#include "core/update/update_engine.h"

#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace qv::update {

// Our own engine where the platform has none: fetches the appcast feed, reads
// its items and tells whether one is newer than the installed version. It
// downloads and installs nothing, so it never reports a download or a quit.
class AppcastUpdateEngine final : public UpdateEngine {
public:
    static constexpr int kFetchTimeoutMs = 30'000;
    static constexpr int kFeedSizeLimit = 4 * 1024 * 1024;

    // installedVersion as "1.4.2+57".
    explicit AppcastUpdateEngine(QString installedVersion);
    ~AppcastUpdateEngine() override;

    void setListener(UpdateListener* listener) override { listener_ = listener; }
    QCoro::Task<> setFeedUrl(QString url) override;
    QCoro::Task<> setScheduledCheckInterval(int seconds) override;
    QCoro::Task<> checkForUpdates(bool inBackground) override;

    QUrl feedUrl() const { return feedUrl_; }
    int checkInterval() const { return interval_; }

private:
    UpdateListener* listener_ = nullptr;
    QString installedVersion_;
    QUrl feedUrl_;
    int interval_ = -1;
    QNetworkAccessManager* network_;
    // A check still waiting for the feed must not touch a destroyed engine.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Reads the items of an appcast (RSS with the sparkle namespace). Throws
// FormatError when the document is not a well-formed feed.
Appcast parseAppcast(const QByteArray& xml);

// Orders dotted versions numerically, the build number after "+" last:
// negative, zero or positive as a is older, equal or newer than b.
int compareVersions(const QString& a, const QString& b);

} // namespace qv::update
