#pragma once

#include "base/json/json.h"

#include <QString>
#include <optional>

namespace qv::bibles {

// Where a version's text comes from. Stored in the database by name.
enum class BibleVersionSource { cloud, bundled, easyworship, freeshow, propresenter, manual };

QString sourceName(BibleVersionSource source);
// A name that matches no value (or an empty one) reads as manual.
BibleVersionSource sourceFromName(const QString& name);

// One translation, from the service or the local database.
struct BibleVersion {
    // The row id for a local version, the service's id for a cloud one; absent
    // when the service sent none.
    std::optional<qint64> id;
    QString name;
    // The version's key in the whole application ("KJV", "NIV", ...).
    QString abbreviation;
    int year = 0;
    BibleVersionSource source = BibleVersionSource::manual;

    // One element of the service's version list; a member of the wrong type
    // throws FormatError.
    static BibleVersion fromCloudJson(const Json& json);

    bool operator==(const BibleVersion&) const = default;
};

} // namespace qv::bibles
