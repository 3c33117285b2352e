#include "core/services/api/application_network.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <utility>

namespace qv {

namespace {

QList<QPointer<QNetworkAccessManager>>& managers() {
    static QList<QPointer<QNetworkAccessManager>> list;
    return list;
}

// Runs at the start of QCoreApplication's destructor, before the event
// dispatcher and the application's thread data go.
void deleteManagers() {
    const auto list = std::exchange(managers(), {});
    for (const auto& manager : list)
        delete manager.data();
}

} // namespace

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
