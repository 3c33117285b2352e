#include "core/services/api/application_network.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace qv {

namespace {

QList<QPointer<QNetworkAccessManager>>& managers() {
    static QList<QPointer<QNetworkAccessManager>> list;
    return list;
}

// A call that answers an ended request by sending another one gets that many
// more rounds.
constexpr int kEndingRounds = 50;

QList<QPointer<QNetworkReply>> repliesOf(const QList<QPointer<QNetworkAccessManager>>& list) {
    QList<QPointer<QNetworkReply>> replies;
    for (const auto& manager : list)
        if (manager)
            for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
                replies.append(reply);
    return replies;
}

// Aborts the unfinished replies and delivers, now, the resumption each posts
// to itself.
void abortAndResume(const QList<QPointer<QNetworkReply>>& replies) {
    for (const auto& reply : replies)
        if (reply && !reply->isFinished())
            reply->abort();
    for (const auto& reply : replies)
        if (reply)
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
}

// The calls still waiting on a reply end the way a call on an aborted reply
// ends. Deleted unfinished, the reply would never resume them: their frames,
// and the client each holds, would be left for good. Their resumption is an
// event posted to the reply; a turn given on to a waiting request, one posted
// to the application.
void endWaitingCalls(const QList<QPointer<QNetworkAccessManager>>& list) {
    for (int round = 0; round < kEndingRounds; ++round) {
        abortAndResume(repliesOf(list));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        const auto after = repliesOf(list);
        if (std::none_of(after.begin(), after.end(),
                         [](const auto& reply) { return reply && !reply->isFinished(); }))
            return;
    }
}

// Runs at the start of QCoreApplication's destructor, before the event
// dispatcher and the application's thread data go.
void deleteManagers() {
    endWaitingCalls(managers());
    const auto list = std::exchange(managers(), {});
    for (const auto& manager : list)
        delete manager.data();
}

} // namespace

void abortWaitingReplies(QNetworkAccessManager& manager) {
    abortAndResume(repliesOf({QPointer<QNetworkAccessManager>(&manager)}));
}

QNetworkAccessManager* createApplicationNetwork() {
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    // Clients come and go with the signed-in operator; forget the deleted.
    managers().removeIf([](const QPointer<QNetworkAccessManager>& m) { return m.isNull(); });
    if (managers().isEmpty())
        qAddPostRoutine(deleteManagers);
    managers().append(manager);
    return manager;
}

} // namespace qv
