/*
 * Makes the input files for the importer tests: protobuf bytes for presentations, RTF text, SQLite
 * databases and FreeShow JSON. The small encoders return bytes that nest inside one another, while
 * writeFile() and writeEasyWorshipLibrary() put results on disk and create the folders. Those two
 * and their SQLite helpers use fatal assertions, which leave only the function they stand in, so a
 * test goes on after a failed write unless it checks for that itself.
 */
#include "import_fixtures.h"

#include "base/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qv::songs::test {

// Protobuf's variable-length integer: seven bits per byte, lowest first, with the top bit set
// while more follow. 300 gives AC 02. The loop runs at least once, so 0 still yields one byte.
QByteArray varint(quint64 value) {
    QByteArray out;
    do {
        char b = char(value & 0x7F);
        value >>= 7;
        if (value)
            b = char(b | 0x80);
        out.append(b);
    } while (value);
    return out;
}

// A field's key is its number shifted left by three, with the wire type in the low bits. Type 0, a
// varint, leaves them clear, so field 1 gets the key 08.
QByteArray varintField(int field, quint64 value) {
    return varint(quint64(field) << 3) + varint(value);
}

// Wire type 2 is a length and then that many bytes, which serves for texts and nested messages
// alike. Field 13 gets the key 13 * 8 + 2 = 106, or 6A.
QByteArray bytesField(int field, const QByteArray& payload) {
    return varint((quint64(field) << 3) | 2) + varint(quint64(payload.size())) + payload;
}

// Lines are inserted without escaping, so a backslash or brace in one would act as RTF.
QString rtf(const QStringList& lines) {
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255;}"
                          "\\pard\\plain ") +
           lines.join(QStringLiteral("\\par ")) + u'}';
}

QByteArray proSong(const QStringList& rtfTexts, const QString& groupName) {
    // A header of version numbers first, as the program writes its files.
    QByteArray body = bytesField(1, varintField(1, 0xFFFFFFFFull) + varintField(2, 0x7A3B9C1Dull)) +
                      bytesField(3, "uuid-of-presentation");
    for (const QString& text : rtfTexts) {
        // A cue holding a slide holding an element holding the text.
        const QByteArray element = bytesField(2, bytesField(4, text.toUtf8()));
        body += bytesField(13, bytesField(5, bytesField(1, element)));
    }
    // Without a name the group field is left out altogether, not written empty.
    if (!groupName.isEmpty())
        body += bytesField(12, bytesField(1, bytesField(2, groupName.toUtf8())));
    return body;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

namespace {

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
}

// Keeps NULL and the empty string apart, since the importer's tests use both for a missing uid.
void bindText(sqlite3_stmt* stmt, int i, const std::optional<QString>& text) {
    if (!text) {
        sqlite3_bind_null(stmt, i);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now; utf8 is gone when this function returns,
    // before the statement runs.
    sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

void writeEasyWorshipLibrary(const QString& folder, const QList<EwSong>& songs, bool withoutWords) {
    QDir().mkpath(folder);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath("Songs.db").toUtf8().constData(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE song (rowid INTEGER PRIMARY KEY, song_uid TEXT, title TEXT, author "
             "TEXT, copyright TEXT, reference_number TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO song (rowid, song_uid, title, author, copyright, "
                       "reference_number) VALUES (?, ?, ?, ?, 'Public domain', ' 22025 ')",
                       -1, &insert, nullptr);
    for (const EwSong& song : songs) {
        sqlite3_bind_int64(insert, 1, song.rowid);
        bindText(insert, 2, song.uid);
        bindText(insert, 3, song.title);
        bindText(insert, 4, song.author);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (withoutWords)
        return;
    ASSERT_EQ(sqlite3_open(QDir(folder).filePath("SongWords.db").toUtf8().constData(), &db),
              SQLITE_OK);
    exec(db, "CREATE TABLE word (rowid INTEGER PRIMARY KEY, song_id INTEGER, words TEXT)");
    sqlite3_prepare_v2(db, "INSERT INTO word (song_id, words) VALUES (?, ?)", -1, &insert, nullptr);
    for (const EwSong& song : songs) {
        // A song without lyrics gets no row in the word table, not a row with NULL.
        if (!song.lyricsRtf)
            continue;
        sqlite3_bind_int64(insert, 1, song.rowid);
        bindText(insert, 2, song.lyricsRtf);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Each pair becomes one slide, "s0", "s1" and so on, and the layout lists these ids in the order
// given. The title in the meta data is blank on purpose, so that a reader has to fall back on the
// show's name.
QByteArray freeShowShow(const QString& name, const QString& category,
                        const QList<QPair<QString, QStringList>>& groupsAndLines) {
    Json slides = Json::object();
    Json order = Json::array();
    int n = 0;
    for (const auto& [group, lines] : groupsAndLines) {
        const std::string id = "s" + std::to_string(n++);
        Json items = Json::array();
        Json lineObjects = Json::array();
        // Each line becomes an object with a single text run. An empty list still produces a text
        // item, only without lines.
        for (const QString& line : lines)
            lineObjects.push_back(
                {{"align", ""}, {"text", Json::array({{{"value", line.toStdString()}}})}});
        items.push_back({{"type", "text"}, {"lines", lineObjects}});
        slides[id] = {{"group", group.toStdString()}, {"items", items}};
        order.push_back({{"id", id}});
    }
    Json show = {{"name", name.toStdString()},
                 {"category", category.toStdString()},
                 {"settings", {{"activeLayout", "L1"}}},
                 {"meta", {{"title", ""}, {"author", "J. Newton"}, {"CCLI", 22025}}},
                 {"layouts", {{"L1", {{"name", "Default"}, {"slides", order}}}}},
                 {"slides", slides}};
    return QByteArray::fromStdString(Json::array({"show-id", show}).dump());
}

} // namespace qv::songs::test
