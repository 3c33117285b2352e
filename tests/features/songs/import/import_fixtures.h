#pragma once

// Library files of the three programs, written by the tests themselves from
// the format facts the importers read: protocol-buffers wire bytes, SQLite
// files with the two EasyWorship tables, and FreeShow's JSON.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv::songs::test {

// Wire-format pieces: a varint, and fields of wire types 0 and 2.
QByteArray varint(quint64 value);
QByteArray varintField(int field, quint64 value);
QByteArray bytesField(int field, const QByteArray& payload);

// A song presentation: slide texts as RTF in nested fields, and a group
// named groupName (field 12 > 1 > 2) when given.
QByteArray proSong(const QStringList& rtfTexts, const QString& groupName = "Verse 1");
// An RTF document holding the lines.
QString rtf(const QStringList& lines);

void writeFile(const QString& path, const QByteArray& bytes);

struct EwSong {
    qint64 rowid;
    std::optional<QString> uid;
    QString title;
    std::optional<QString> lyricsRtf; // none: no row in "SongWords.db"
    QString author = {};
};

// "Songs.db" and, unless withoutWords, "SongWords.db" in folder.
void writeEasyWorshipLibrary(const QString& folder, const QList<EwSong>& songs,
                             bool withoutWords = false);

// A ".show" file: [id, show] with one layout listing slide ids.
QByteArray freeShowShow(const QString& name, const QString& category,
                        const QList<QPair<QString, QStringList>>& groupsAndLines);

} // namespace qv::songs::test
