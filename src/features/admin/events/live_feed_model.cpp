/*
 * Compares each new list of events with the rows held and reports the difference as removals,
 * insertions and changed rows. The events and their keys are parallel lists, so each removal or
 * insertion changes both between its begin and end signals. Removals go first: what is left then
 * stands in the new list in the same order, and one forward pass can fill the gaps. The synced
 * signal follows the last row signal, and a list equal to the held one sends nothing.
 */
#include "features/admin/events/live_feed_model.h"

#include <QHash>

namespace qv::admin::events {

LiveFeedModel::LiveFeedModel(QObject* parent) : QAbstractListModel(parent) {}

int LiveFeedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(events_.size());
}

QVariant LiveFeedModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= events_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return events_[index.row()].name;
    return {};
}

QList<LiveFeedModel::Key> LiveFeedModel::keysOf(const QList<AdminEvent>& events) {
    QList<Key> keys;
    keys.reserve(events.size());
    // Ids 7, 7, 5 give the keys (7, 0), (7, 1), (5, 0), so no key occurs twice in a list and
    // nextRow can map each to one row.
    QHash<qint64, int> seen;
    for (const AdminEvent& e : events)
        keys.append({e.id, seen[e.id]++});
    return keys;
}

void LiveFeedModel::setEvents(const QList<AdminEvent>& next) {
    const QList<Key> nextKeys = keysOf(next);
    if (nextKeys == keys_ && next == events_)
        return;
    QHash<Key, int> nextRow;
    nextRow.reserve(nextKeys.size());
    for (int i = 0; i < nextKeys.size(); ++i)
        nextRow.insert(nextKeys[i], i);

    // Kept events must stand in the same order in both lists; the merge keeps
    // them sorted, so anything else (a reordered seed) is a new list.
    int last = -1;
    bool ordered = true;
    for (const Key& k : keys_) {
        const auto it = nextRow.constFind(k);
        if (it == nextRow.constEnd())
            continue;
        if (*it < last) {
            ordered = false;
            break;
        }
        last = *it;
    }
    if (!ordered) {
        beginResetModel();
        events_ = next;
        keys_ = nextKeys;
        endResetModel();
        emit synced();
        return;
    }

    // Removals, from the end so that earlier rows keep their numbers.
    for (int end = int(keys_.size()) - 1; end >= 0;) {
        if (nextRow.contains(keys_[end])) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !nextRow.contains(keys_[first - 1]))
            --first;
        beginRemoveRows({}, first, end);
        events_.remove(first, end - first + 1);
        keys_.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // Insertions in runs; a kept event whose fields changed is redrawn.
    int row = 0;
    while (row < nextKeys.size()) {
        if (row < keys_.size() && keys_[row] == nextKeys[row]) {
            if (!(events_[row] == next[row])) {
                events_[row] = next[row];
                emit dataChanged(index(row), index(row));
            }
            ++row;
            continue;
        }
        int end = row;
        // Past the last held row, all the rest goes in as one run; otherwise the run stops just
        // before the held key. With A, B held and X, Y, A, B wanted, rows 0 to 1 go in together
        // and A then matches at row 2.
        const bool atEnd = row >= keys_.size();
        while (end + 1 < nextKeys.size() && (atEnd || nextKeys[end + 1] != keys_[row]))
            ++end;
        beginInsertRows({}, row, end);
        // Blank entries open the gap in one move; they must be filled before endInsertRows, when
        // views may read them.
        events_.insert(row, end - row + 1, AdminEvent{});
        keys_.insert(row, end - row + 1, Key{});
        for (int i = row; i <= end; ++i) {
            events_[i] = next[i];
            keys_[i] = nextKeys[i];
        }
        endInsertRows();
        row = end + 1;
    }
    emit synced();
}

} // namespace qv::admin::events

#include "moc_live_feed_model.cpp"
