#pragma once

#include "features/media/media_item.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <filesystem>
#include <vector>

namespace qv::media {

// The working sets of one reconcile run, dropped at its end.
class ReconcileRun {
public:
    explicit ReconcileRun(std::filesystem::path folder);

    void listFolder();
    std::vector<MediaItem> applyPendingRenames(std::vector<MediaItem> rows);
    void finishInterruptedImports(const std::vector<MediaItem>& rows);
    void matchByPath(const std::vector<MediaItem>& rows);
    void matchByFingerprint();
    void addNewFiles();

    std::vector<MediaItem> writes;
    std::vector<MediaItem> present;
    std::vector<MediaItem> missing;

private:
    struct Entry {
        QString relPath;
        std::filesystem::path file;
    };

    std::filesystem::path fileOf(const QString& relPath) const;
    qint64 lengthOf(const std::filesystem::path& file) const;
    const QString& fingerprintOf(const Entry& entry);
    qsizetype indexOf(const QString& relPath) const;
    MediaItem applyPendingRename(const MediaItem& row);

    std::filesystem::path folder_;
    std::vector<Entry> disk_;
    QSet<QString> claimed_;
    QHash<QString, QString> fingerprints_;
    std::vector<MediaItem> unmatched_;
};

// A plain name inside the folder: no separators, not "." or "..", not empty.
bool isPlainFileName(const QString& name);
// A relative path that stays inside the folder.
bool isInsideRelPath(const QString& relPath);

} // namespace qv::media
