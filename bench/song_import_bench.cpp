// Song imports over 10,000 generated library files: the FreeShow run as the
// operator starts it (read off the UI thread, stored in one transaction) and
// the ProPresenter parse on its own. Reports files per second.
#include "bench_await.h"
#include "features/songs/import/freeshow_importer.h"
#include "features/songs/import/propresenter_importer.h"
#include "features/songs/import/rtf_text.h"
#include "features/songs/import/song_import_notifier.h"
#include "features/songs/songs_db.h"
#include "features/songs/songs_repository.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "platform/state/container.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace qv;
using namespace qv::songs;
using qv::bench::await;

namespace {

// Files per generated library, and also the count that both import benchmarks demand back.
constexpr int kFiles = 10000;

// lyricLine takes its index modulo 14, so that number must change along with the length of this
// list.
const char* const kWords[] = {"grace", "lord", "holy", "love",  "praise", "heart", "glory",
                              "king",  "name", "sing", "light", "hope",   "faith", "cross"};

QString lyricLine(int song, int line) {
    QStringList words;
    for (int w = 0; w < 6; ++w)
        words << kWords[(song * 7 + line * 3 + w * 5) % 14];
    return words.join(u' ');
}

// The folder must exist already, since opening a file for writing does not create it. The file is
// closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Builds a show as a JSON pair of id and content, with four slides of four lines. The lyrics are
// plain lower-case words, so nothing needs escaping.
QByteArray freeShow(int song) {
    QByteArray slides, order;
    for (int s = 0; s < 4; ++s) {
        QByteArray lines;
        for (int l = 0; l < 4; ++l)
            lines += QStringLiteral("%1{\"text\":[{\"value\":\"%2\"}]}")
                         .arg(l ? "," : "", lyricLine(song, s * 4 + l))
                         .toUtf8();
        slides += QStringLiteral("%1\"s%2\":{\"group\":\"Verse %3\",\"items\":[{\"type\":\"text\","
                                 "\"lines\":[%4]}]}")
                      .arg(s ? "," : "")
                      .arg(s)
                      .arg(s + 1)
                      .arg(QString::fromUtf8(lines))
                      .toUtf8();
        // The layout names the slides by the same "s0" to "s3" that are the keys of the slides
        // object; the two must stay in step.
        order += QStringLiteral("%1{\"id\":\"s%2\"}").arg(s ? "," : "").arg(s).toUtf8();
    }
    return "[\"id\",{\"name\":\"Song " + QByteArray::number(song) +
           "\",\"category\":\"song\",\"settings\":{\"activeLayout\":\"L\"},\"layouts\":{\"L\":{"
           "\"slides\":[" +
           order + "]}},\"slides\":{" + slides + "}}]";
}

// Protobuf's variable-length integer: seven bits a byte, lowest first, with the high bit set while
// more follow. 300 becomes AC 02. The loop tests at its end so that 0 still yields one byte.
QByteArray varint(quint64 v) {
    QByteArray out;
    do {
        char b = char(v & 0x7F);
        v >>= 7;
        out.append(v ? char(b | 0x80) : b);
    } while (v);
    return out;
}

// A length-delimited protobuf field: the key is the number shifted by three with wire type 2, then
// the size, then the bytes. Field 13 has the key 13 * 8 + 2 = 106, or 6A.
QByteArray field(int number, const QByteArray& payload) {
    return varint((quint64(number) << 3) | 2) + varint(quint64(payload.size())) + payload;
}

QByteArray proPresenter(int song) {
    // The 8 is itself a key, field 1 with wire type 0, and the number after it takes five bytes.
    QByteArray body = field(1, varint(8) + varint(0xFFFFFFFFull)) + field(3, "uuid");
    for (int s = 0; s < 4; ++s) {
        QStringList lines;
        for (int l = 0; l < 4; ++l)
            lines << lyricLine(song, s * 4 + l);
        const QByteArray rtf = ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard " +
                                lines.join(QStringLiteral("\\par ")) + "}")
                                   .toUtf8();
        // Nested from the inside out, because each level starts with the size of what it holds.
        // Field 13 is repeated, once for each slide.
        body += field(13, field(5, field(1, field(2, field(4, rtf)))));
    }
    return body + field(12, field(1, field(2, "Verse 1")));
}

// Files spread over 100 folders, as libraries sort songs into folders.
QString library(const char* ext, QByteArray (*make)(int)) {
    // Static, so the files stay until the program ends; each extension gets its own folder below
    // it.
    static QTemporaryDir root;
    const QString top = root.filePath(QString::fromLatin1(ext));
    for (int i = 0; i < kFiles; ++i) {
        // Song 1234 goes to f34, which makes 100 files in each folder.
        const QString folder = top + QStringLiteral("/f%1").arg(i % 100);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/Song %1.%2").arg(i).arg(ext), make(i));
    }
    return top;
}

void BM_FreeShowAddRun(benchmark::State& state) {
    // Generated once, ahead of the timed loop.
    static const QString folder = library("show", &freeShow);
    for (auto _ : state) {
        // A new database for each iteration, so that all 10,000 songs are new to it and get
        // inserted.
        QTemporaryDir dbDir;
        auto factory = db::createSqliteFactory();
        db::setDatabaseFactory(factory);
        const QString dbPath = dbDir.filePath(QStringLiteral("songs.db"));
        state::Container container;
        state::Provider<std::shared_ptr<SongsRepository>> repository(
            "repository", [dbPath](state::Ref&) {
                return std::make_shared<SongsRepository>(
                    [dbPath] { return SongsDb::openAt(dbPath); });
            });
        // Sends the import's songs to the temporary database in place of the repository the
        // container would otherwise supply.
        container.overrideWith(songsRepositoryProvider, repository);
        await(container.notifier(songImportProvider(SongSource::freeshow)).runSync(folder));
        const auto& status = container.read(songImportProvider(SongSource::freeshow));
        // A run that reports no inserted count is taken as 0 and fails too.
        if (status.inserted.value_or(0) != kFiles)
            state.SkipWithError("not every song was stored");
        db::setDatabaseFactory(nullptr);
    }
    state.counters["files_per_s"] = benchmark::Counter(double(kFiles) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
// Wall time, because the files are read off this thread and its CPU time would leave that work
// out.
BENCHMARK(BM_FreeShowAddRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ProPresenterParse(benchmark::State& state) {
    static const QString folder = library("pro", &proPresenter);
    ProPresenterImporter importer;
    for (auto _ : state) {
        // Parsing only: no database or container takes part, and the one importer serves every
        // iteration.
        const ScanResult result = importer.parseFromDirectory(folder);
        if (result.songs.size() != std::size_t(kFiles))
            state.SkipWithError("not every file parsed");
    }
    state.counters["files_per_s"] = benchmark::Counter(double(kFiles) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProPresenterParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A damaged lyric body at the RTF cap: empty destination groups after one
// character. Target: under 50 ms.
void BM_StripRtfOfEmptyGroups(benchmark::State& state) {
    // Each group adds four characters, and the loop stops before one would pass the cap, so the
    // body ends at most three characters short of it.
    QString body = QStringLiteral("A");
    while (body.size() + 4 <= kMaxRtfChars)
        body += QStringLiteral("{\\*}");
    for (auto _ : state) {
        if (stripRtf(body) != QLatin1String("A"))
            state.SkipWithError("the groups were not stripped");
    }
}
BENCHMARK(BM_StripRtfOfEmptyGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ".show" file at the size cap holding nothing but nested brackets, left
// open: refused as a format error. Target: under a second.
void BM_FreeShowNestedBrackets(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.show"));
    // 32 MiB of opening brackets, over 33 million levels deep with none closed.
    writeFile(path, QByteArray(32 * 1024 * 1024, '['));
    for (auto _ : state) {
        try {
            (void)FreeShowImporter::parseShow(path);
            // Reached only if parseShow returns normally. FormatError is the expected end of each
            // iteration; an exception of another type is not caught here.
            state.SkipWithError("the file was read");
        } catch (const FormatError&) {
        }
    }
}
BENCHMARK(BM_FreeShowNestedBrackets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
