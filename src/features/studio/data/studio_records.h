#pragma once

// What the studio reads from the service: saved sermon transcripts and the
// study material generated from them. Immutable values; fromJson throws
// FormatError for a record that breaks the reading rules.

#include "base/json/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::studio {

struct StudioTranscript {
    QString id;
    QString title;
    qint64 durationSeconds = 0;
    std::optional<QString> status;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endedAt;
    // The service's per-panel state; carried, not used.
    QMap<QString, QString> panelStatus;

    static StudioTranscript fromJson(const Json& json);
    bool operator==(const StudioTranscript&) const = default;
};

// One generated piece: a quote, a point, a verse, a prayer, a day's title.
struct StudioContentItem {
    QString id;
    QString kind;
    // "head", "point", "day" or "tail".
    std::optional<QString> groupKind;
    std::optional<qint64> groupIndex;
    std::optional<qint64> position;
    QString text;
    std::optional<QString> chunkId;
    std::optional<double> startTime;
    std::optional<double> endTime;
    std::optional<double> score;
    // A reference as displayed, such as "John 3:16".
    std::optional<QString> ref;
    std::optional<qint64> bookId;
    std::optional<qint64> chapter;
    std::optional<qint64> verseStart;
    std::optional<qint64> verseEnd;
    std::optional<qint64> bibleVersionId;

    static StudioContentItem fromJson(const Json& json);
    bool operator==(const StudioContentItem&) const = default;
};

// The items of one group, under the group's key.
struct StudioItemGroup {
    QString key;
    QList<StudioContentItem> items;
    bool operator==(const StudioItemGroup&) const = default;
};
// Groups in the order in which their keys first occur among the items.
using StudioItemGroups = QList<StudioItemGroup>;

// The items under key, or null.
const QList<StudioContentItem>* groupItems(const StudioItemGroups& groups, const QString& key);

struct StudioGeneration {
    static constexpr const char* kComplete = "complete";

    QString id;
    // The panel's slug.
    QString panel;
    QString status;
    std::optional<QString> model;
    std::optional<QString> sessionsHash;
    std::optional<bool> stale;
    std::optional<QString> error;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    QStringList sessionIds;
    std::optional<Json> params;
    QList<StudioContentItem> items;

    static StudioGeneration fromJson(const Json& json);
    bool operator==(const StudioGeneration&) const = default;

    bool isComplete() const { return status == QLatin1String(kComplete); }
    // Key "" for items without a group kind, else "<kind>:<index>", with
    // "null" for a missing index.
    StudioItemGroups itemsGrouped() const;
    QList<StudioContentItem> itemsOfKind(const QString& kind) const;
};

} // namespace qv::studio
