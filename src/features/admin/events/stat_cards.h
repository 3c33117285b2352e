#pragma once

// The five summary cards over one window's statistics.

#include "features/admin/admin_event.h"

#include <QList>
#include <QString>

namespace qv::admin::events {

struct StatCardModel {
    QString title;
    QString value;
    QString second; // empty: no second line
    QString help;
    bool alert = false;
    bool operator==(const StatCardModel&) const = default;
};

// Detection speed, failures, slow NDI frames, websocket drops, detection
// failure rate, in this order.
QList<StatCardModel> statCards(const QList<AdminEventStat>& stats, const QString& range);

} // namespace qv::admin::events
