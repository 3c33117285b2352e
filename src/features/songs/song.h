#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace qv::songs {

// Where a song came from; the order is the import sources' order.
enum class SongSource { propresenter, easyworship, freeshow, manual };

// The stored code: the member's name in lower case.
QString songSourceCode(SongSource source);
// Reads a stored code back; anything unknown (or absent) is a manual song.
SongSource songSourceFromCode(const std::optional<QString>& code);
// "SongSource.<name>", for log lines.
QString songSourceText(SongSource source);

struct Song {
    std::optional<qint64> id;
    QString title;
    std::optional<QString> author;
    std::optional<QString> copyright;
    std::optional<QString> ccliNumber;
    SongSource source = SongSource::manual;
    std::optional<QString> sourcePath;
    QDateTime importedAt;

    bool operator==(const Song&) const = default;
};

struct SongSection {
    std::optional<QString> label;
    int orderIndex = 0;
    QString text;

    bool operator==(const SongSection&) const = default;
};

// A row of the search and of the list.
struct SongListEntry {
    QString preview;
    Song song;
};

struct LyricMatch {
    QString matchedLine;
    double score = 0.0;
    SongSection section;
    Song song;
};

struct SongWithSections {
    std::vector<SongSection> sections;
    Song song;

    bool operator==(const SongWithSections&) const = default;
};

// A file a library's songs are read from, with what tells a later look
// whether it changed since (its size and modification time).
struct LibraryFile {
    QString path;
    QString fingerprint;
    bool operator==(const LibraryFile&) const = default;
};

// The library files a sync stored songs from, written with its songs.
struct SyncedFilesUpdate {
    // Forget every file recorded for the source first (an override).
    bool replaceAll = false;
    std::vector<LibraryFile> files;
};

} // namespace qv::songs
