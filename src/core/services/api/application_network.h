#pragma once

#include <QNetworkReply>
#include <QPointer>

class QNetworkAccessManager;

namespace qv {

// A network access manager for the whole run that is deleted while the
// application object still stands. One merely parented to the application
// would go in QObject's destructor, after QCoreApplication's own teardown, and
// its HTTP thread then still delivers events into an application that is gone
// (a rare crash at exit when a request is in flight). Call on the UI thread
// after the application exists.
QNetworkAccessManager* createApplicationNetwork();

// Ends the calls waiting on the manager's unfinished replies the way a call on
// an aborted reply ends, at once, while what they touch still stands: deleted
// unfinished with their manager, the replies would never resume them.
void abortWaitingReplies(QNetworkAccessManager& manager);

// Owns a reply for the coroutine awaiting it. The reply is a child of its
// manager, which the application deletes at exit while a frame may still wait
// on it: the pointer is guarded so the frame's end never touches a reply
// that is gone.
class OwnedReply {
public:
    explicit OwnedReply(QNetworkReply* reply) : reply_(reply) {}
    OwnedReply(const OwnedReply&) = delete;
    OwnedReply& operator=(const OwnedReply&) = delete;
    ~OwnedReply() {
        if (reply_)
            reply_->deleteLater();
    }
    QNetworkReply* get() const { return reply_.data(); }
    QNetworkReply* operator->() const { return reply_.data(); }

private:
    QPointer<QNetworkReply> reply_;
};

} // namespace qv
