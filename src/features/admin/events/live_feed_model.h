#pragma once

// The live feed's rows as a list model that follows the feed state in place:
// a merged batch inserts the new events and removes those pushed off the
// end, so a view keeps its scroll position, hover and press across updates.

#include "features/admin/admin_event.h"

#include <QAbstractListModel>
#include <QList>

namespace qv::admin::events {

class LiveFeedModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LiveFeedModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The event's name; views draw the whole event from eventAt.
    QVariant data(const QModelIndex& index, int role) const override;

    const AdminEvent& eventAt(int row) const { return events_[row]; }
    const QList<AdminEvent>& events() const { return events_; }

    // Brings the rows to next with row insertions, removals and changes;
    // a reset only when kept events changed their order.
    void setEvents(const QList<AdminEvent>& next);

signals:
    // After a setEvents that changed anything.
    void synced();

private:
    // An event's identity: its id and, as the service may repeat an id, how
    // many earlier events of the list share it.
    struct Key {
        qint64 id = 0;
        int repeat = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.id, key.repeat);
    }
    static QList<Key> keysOf(const QList<AdminEvent>& events);

    QList<AdminEvent> events_;
    QList<Key> keys_;
};

} // namespace qv::admin::events
