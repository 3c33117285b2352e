#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::update {

// One entry of the appcast feed, with the fields the program reads.
struct UpdateItem {
    std::optional<QString> versionString;
    std::optional<QString> displayVersionString;
    std::optional<QString> fileUrl;
};

struct Appcast {
    std::vector<UpdateItem> items;
};

struct UpdateError {
    QString message;
};

// What an update engine tells while it works.
class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    virtual void onUpdaterError(const std::optional<UpdateError>& error) = 0;
    virtual void onCheckingForUpdate(const std::optional<Appcast>& appcast) = 0;
    virtual void onUpdateAvailable(const UpdateItem& item) = 0;
    virtual void onUpdateNotAvailable(const std::optional<UpdateError>& error) = 0;
    virtual void onUpdateDownloaded(const UpdateItem& item) = 0;
    virtual void onBeforeQuitForUpdate(const UpdateItem& item) = 0;
};

// The auto-update engine behind a narrow seam: on Windows the platform's
// installer engine, elsewhere our own feed checker (AppcastUpdateEngine).
class UpdateEngine {
public:
    virtual ~UpdateEngine() = default;
    // The listener is not owned and must outlive the engine's use.
    virtual void setListener(UpdateListener* listener) = 0;
    virtual QCoro::Task<> setFeedUrl(QString url) = 0;
    // 0: no scheduled checks.
    virtual QCoro::Task<> setScheduledCheckInterval(int seconds) = 0;
    virtual QCoro::Task<> checkForUpdates(bool inBackground) = 0;
};

} // namespace qv::update
