#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace qv::verses {

// One hit of a phrase search on the service.
struct PassageMatch {
    QString book; // canonical name, as the service sends it
    int chapter = 1;
    int verseStart = 1;
    int verseEnd = 1;
    std::optional<QString> version;
    QString text;
    int score = 0;
    QStringList verses;

    // "John 3:16", or "John 3:16-18" when the hit covers several verses.
    QString displayRef() const;

    // Reads one hit of the wire form; every key is optional.
    static PassageMatch fromJson(const nlohmann::ordered_json& json);

    bool operator==(const PassageMatch&) const = default;
};

using PassageMatches = QList<PassageMatch>;

} // namespace qv::verses
