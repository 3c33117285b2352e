#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace qv::test {

struct ZipFixtureEntry {
    QString name; // a name ending in "/" is a directory entry
    QByteArray content;
};

// Writes a deflated ZIP archive with the entries in order. Throws
// std::runtime_error on failure.
void writeZip(const QString& path, const std::vector<ZipFixtureEntry>& entries);

} // namespace qv::test
