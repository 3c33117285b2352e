/*
 * Turns failures, ranges, axis values, times and series positions into the words and colours the
 * events page shows. A failed request arrives as an exception pointer; failureInWords and isOutage
 * both rethrow it and sort it by type, so text and verdict are decided separately from the same
 * exception. outageNotice works from the chart state alone and uses the reason stored there. The
 * theme helpers read the look on screen at the moment of the call, so a colour they returned does
 * not follow a later change of look.
 */
#include "features/admin/events/events_format.h"

#include "base/errors.h"
#include "core/services/api/api_exception.h"
#include "core/ui/ink.h"
#include "features/admin/admin_events_chart.h"

#include <QDateTime>
#include <array>
#include <cmath>
#include <utility>

namespace qv::admin::events {

namespace {

// What an HTTP status says of the request, for a person.
QString statusInWords(int code) {
    if (code == 401 || code == 403)
        return QStringLiteral("the service refused it");
    if (code == 404)
        return QStringLiteral("the service does not offer it");
    if (code == 429)
        return QStringLiteral("the service is busy");
    // Has to stand before the general test for 500 and above: 503 ends here as unavailable, while
    // 500 falls through and reads as failed.
    if (code == 502 || code == 503 || code == 504)
        return QStringLiteral("the service is unavailable");
    if (code >= 500)
        return QStringLiteral("the service failed");
    // Reached by codes below 500 that are not named above, such as 400 or 422.
    return QStringLiteral("the service turned it down");
}

} // namespace

QString failureInWords(std::exception_ptr error) {
    try {
        // Rethrowing is how the type behind the pointer is found out. The pointer must not be
        // null, since std::rethrow_exception requires an exception to throw.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        const int code = e.statusCode();
        // A success whose answer was not what was asked for.
        if (code < 400)
            return QStringLiteral("the service's answer could not be read");
        QString words = statusInWords(code) + QStringLiteral(" (HTTP %1)").arg(code);
        // The service's own words, when it sent some beyond the status.
        const QString message = e.message();
        // A message that only repeats the status adds nothing: 503 with "HTTP 503" stays "the
        // service is unavailable (HTTP 503)", while "down for upkeep" is appended after a colon.
        if (!message.isEmpty() && message != QStringLiteral("HTTP %1").arg(code) &&
            message != QLatin1String("Invalid JSON response"))
            words += QStringLiteral(": ") + message;
        return words;
    } catch (const TimeoutError&) {
        return QStringLiteral("the service did not answer in time");
    } catch (const NetworkError&) {
        return QStringLiteral("the service could not be reached");
    } catch (...) {
        return describeException(error);
    }
}

bool isOutage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // 429 counts although it is below 500, because a busy service recovers. A 404, or a 200
        // with an unreadable body, gives false.
        return e.statusCode() >= 500 || e.statusCode() == 429;
    } catch (const TimeoutError&) {
        return true;
    } catch (const NetworkError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString outageNotice(const AdminEventsChartState& state) {
    if (!state.failingSince)
        return {};
    const auto clock = [](const QDateTime& at) {
        return at.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    };
    // The stored outage reason wins over the plain error. With neither, the notice reads "Since
    // 23:12:40 the service has not answered. Still waiting for its answer." and promises no retry.
    const std::optional<QString> reason = state.outageReason ? state.outageReason : state.error;
    QString notice = QStringLiteral("Since ") + clock(*state.failingSince) + QLatin1Char(' ') +
                     reason.value_or(QStringLiteral("the service has not answered")) +
                     QLatin1Char('.');
    if (state.data)
        notice += QStringLiteral(" The figures shown are not current.");
    if (state.refreshFailedAt)
        notice += QStringLiteral(" Refresh at ") + clock(*state.refreshFailedAt) +
                  QStringLiteral(" failed.");
    if (!reason)
        notice += QStringLiteral(" Still waiting for its answer.");
    else
        notice += state.retrying ? QStringLiteral(" Trying again every few seconds.")
                                 : QStringLiteral(" Trying again every minute.");
    return notice;
}

QString rangeLabel(const QString& code) {
    // The unit cannot be derived from the suffix: "1m" is a month, "10m" and "30m" are minutes.
    // Hence a table with whole codes, compared exactly.
    static const std::array<std::pair<const char*, const char*>, 9> labels{{
        {"10m", "last 10 min"},
        {"30m", "last 30 min"},
        {"1h", "last hour"},
        {"3h", "last 3 hours"},
        {"6h", "last 6 hours"},
        {"24h", "last 24 hours"},
        {"1w", "last week"},
        {"1m", "last month"},
        {"all", "all time"},
    }};
    for (const auto& [c, label] : labels)
        if (code == QLatin1String(c))
            return QString::fromLatin1(label);
    return code;
}

QString formatYTick(const QString& unit, double value) {
    if (unit == QLatin1String("ms")) {
        // Fractions are cut, not rounded, below a second: 999.9 gives "999ms". From there 1000
        // gives "1s", 1500 "1.5s" and 1999 "2.0s".
        if (value < 1000)
            return QString::number(qint64(std::trunc(value))) + QStringLiteral("ms");
        const double s = value / 1000;
        if (s == std::floor(s))
            return QString::number(qint64(s)) + QStringLiteral("s");
        return QString::number(s, 'f', 1) + QStringLiteral("s");
    }
    if (unit == QLatin1String("%")) {
        // From 1 up the fraction is cut, so 33.9 gives "33%". Smaller shares keep one decimal, so
        // 0.5 does not read as zero; zero and negative values give "0%".
        if (value >= 1)
            return QString::number(qint64(std::trunc(value))) + QStringLiteral("%");
        if (value > 0)
            return QString::number(value, 'f', 1) + QStringLiteral("%");
        return QStringLiteral("0%");
    }
    // The decimal is kept even for round thousands: 1000 gives "1.0k", unlike "1s" above.
    if (value >= 1000)
        return QString::number(value / 1000, 'f', 1) + QStringLiteral("k");
    return QString::number(qint64(std::trunc(value)));
}

QString timeLabel(qint64 epochMs) {
    return QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString deployShortLabel(const QString& kind) {
    const QString arrow = QString(QChar(0x2B06)) + QLatin1Char(' ');
    if (kind == QLatin1String("ship_prod_backend"))
        return arrow + QStringLiteral("backend");
    if (kind == QLatin1String("ship_prod_web"))
        return arrow + QStringLiteral("web");
    if (kind == QLatin1String("ship_prod_dmg"))
        return arrow + QStringLiteral("dmg");
    return arrow + QStringLiteral("deploy");
}

QColor seriesColor(int position) {
    static const std::array<QRgb, 8> palette{0x0EA5E9, 0x10B981, 0xF59E0B, 0xEF4444,
                                             0xA855F7, 0x14B8A6, 0xEC4899, 0x84CC16};
    // The second modulo keeps the index within 0 to 7 for negative positions too: -1 gives -1,
    // then 7; position 8 gives 0 again.
    const int p = ((position % 8) + 8) % 8;
    // fromRgb ignores the alpha byte, so palette entries written without one still come out
    // opaque.
    return QColor::fromRgb(palette[std::size_t(p)]);
}

ChartTheme ChartTheme::of(bool dark) {
    if (dark) {
        QColor bg(0x0F, 0x17, 0x2A);
        bg.setAlphaF(0.4f);
        QColor tip(0, 0, 0);
        tip.setAlphaF(0.87f);
        // Filled by position: background, border, muted, tooltip background. Reordering the fields
        // of the struct would swap these colours.
        return {bg, QColor(0x33, 0x41, 0x55), QColor(0x94, 0xA3, 0xB8), tip};
    }
    // Muted text as the rest of the light look has it (slate 600): slate 500
    // drawn at caption size read under 4.5:1.
    return {Qt::white, QColor(0xE2, 0xE8, 0xF0), QColor(0x47, 0x55, 0x69), Qt::white};
}

ChartTheme ChartTheme::current() {
    return of(ui::lookIsDark());
}

// The colour is written into the string, so the rule has to be asked for again after the look
// changes.
QString ChartTheme::mutedRule() {
    return QStringLiteral("color:%1;").arg(current().muted.name());
}

} // namespace qv::admin::events
