#pragma once

// Texts and colours every panel of the events page shares.

#include "core/ui/ink.h"

#include <QColor>
#include <QString>
#include <exception>
#include <optional>

namespace qv::admin {
struct AdminEventsChartState;
}

namespace qv::admin::events {

// What went wrong with a request to the service, in words for the staff:
// "the service is unavailable (HTTP 503)", followed by the service's own
// message when it gave one; "the service did not answer in time".
QString failureInWords(std::exception_ptr error);

// A failure the service gets over by itself (unreachable, no answer in time,
// overloaded or failing): an outage, asked again soon. A refusal or an
// answer that cannot be read comes back the same.
bool isOutage(std::exception_ptr error);

// While the chart fetches fail, what the page says over its figures: since
// when the service fails and how, that what is shown is older, a refresh that
// failed, and when it is tried again ("Since 23:12:40 the service could not
// be reached. The figures shown are not current. Trying again every few
// seconds."). Empty while the service answers.
QString outageNotice(const AdminEventsChartState& state);

// "last hour" for "1h"; an unknown code is shown as it is.
QString rangeLabel(const QString& code);

// Axis text: "250ms", "1.5s" for "ms"; "0.5%", "33%" for "%"; "1.5k", "950" otherwise.
QString formatYTick(const QString& unit, double value);

// Local "HH:mm" of a time in milliseconds since the epoch.
QString timeLabel(qint64 epochMs);

// "⬆ backend", "⬆ web", "⬆ dmg", else "⬆ deploy".
QString deployShortLabel(const QString& kind);

// The series colours, by position in the list drawn (wrapping after eight).
QColor seriesColor(int position);

// The help text of a known event name (exact match), else none.
std::optional<QString> describeEvent(const QString& name);

struct ChartTheme {
    QColor background;
    QColor border; // also the grid's base colour
    QColor muted;
    QColor tooltipBackground;
    static ChartTheme of(bool dark);
    // The theme of the look on screen now.
    static ChartTheme current();
    // A style sheet rule giving text the muted colour of the look on screen.
    static QString mutedRule();
};

} // namespace qv::admin::events
