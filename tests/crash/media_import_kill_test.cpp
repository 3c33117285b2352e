// A media import of a real-sized video killed with SIGKILL at a random moment
// of its whole run (the copy, the row, the rename), then the program started
// again: its library refresh must leave the media folder holding the whole
// video with its row, or nothing at all; never the unfinished ".part" copy,
// which is as large as the video. QV_CRASH_RUNS sets the runs (2 by default,
// times five here; 20 for a soak).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

namespace qv::crash_test {
namespace {

constexpr qint64 kVideoBytes = 256LL * 1024 * 1024;

int mediaKillRuns() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("QV_CRASH_RUNS", &ok);
    return 5 * (ok && runs > 0 ? runs : 2);
}

struct MediaChildEnd {
    bool killed = false;
    bool done = false;
    qint64 importMs = 0; // from "STARTED" to the end
    QString output;
};

// Runs the child's media import; after "STARTED", kills it once killAfterMs
// have passed (never when killAfterMs is negative).
MediaChildEnd runMediaImport(const QStringList& args, int killAfterMs) {
    QProcess child;
    child.start(QStringLiteral(QV_IMPORT_CRASH_CHILD),
                QStringList{QStringLiteral("media"), QStringLiteral("anytime")} + args);
    MediaChildEnd end;
    if (!child.waitForStarted(10'000))
        return end;
    QByteArray seen;
    while (!seen.contains("STARTED") && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        seen += child.readAllStandardOutput();
    }
    QElapsedTimer clock;
    clock.start();
    if (killAfterMs >= 0) {
        while (clock.elapsed() < killAfterMs && child.state() == QProcess::Running)
            child.waitForFinished(std::max<int>(1, killAfterMs - int(clock.elapsed())));
        if (child.state() == QProcess::Running) {
            ::kill(pid_t(child.processId()), SIGKILL);
            end.killed = true;
        }
    }
    child.waitForFinished(120'000);
    end.importMs = clock.elapsed();
    end.output = QString::fromUtf8(seen + child.readAllStandardOutput());
    end.done = !end.killed && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
               end.output.contains(QLatin1String("DONE"));
    return end;
}

// The program started again: its library refresh over the folder.
QString refreshLibrary(const QString& db, const QString& folder) {
    QProcess child;
    child.start(QStringLiteral(QV_IMPORT_CRASH_CHILD),
                {QStringLiteral("library"), QStringLiteral("-"), db, folder});
    child.waitForFinished(60'000);
    return QString::fromUtf8(child.readAllStandardOutput());
}

QStringList mediaFolderFiles(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

TEST(MediaImportKillTest, AKillAnywhereLeavesTheWholeVideoOrNothingAndNoPartCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source/Sunday Service.mp4"));
    {
        QDir().mkpath(QFileInfo(source).absolutePath());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray block(4 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 7919) >> 5);
        for (qint64 written = 0; written < kVideoBytes; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }
    auto folderOf = [&](int run) { return dir.filePath(QStringLiteral("media%1").arg(run)); };
    auto dbOf = [&](int run) { return dir.filePath(QStringLiteral("db%1/media.db").arg(run)); };
    auto fresh = [&](int run) {
        QDir(folderOf(run)).removeRecursively();
        QDir(QFileInfo(dbOf(run)).absolutePath()).removeRecursively();
        QDir().mkpath(folderOf(run));
        QDir().mkpath(QFileInfo(dbOf(run)).absolutePath());
    };

    // One whole import tells how long the run lasts, so kills spread over all of it.
    fresh(0);
    const MediaChildEnd whole = runMediaImport({dbOf(0), folderOf(0), source}, -1);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    EXPECT_EQ(mediaFolderFiles(folderOf(0)), QStringList{"Sunday Service.mp4"});
    const int span = std::max<int>(20, int(whole.importMs * 11 / 10));

    int killed = 0;
    for (int run = 1; run <= mediaKillRuns(); ++run) {
        const int delay = int(QRandomGenerator::global()->bounded(span));
        SCOPED_TRACE(testing::Message() << "run " << run << ", killed after " << delay << " ms");
        fresh(run);
        const MediaChildEnd end = runMediaImport({dbOf(run), folderOf(run), source}, delay);
        killed += end.killed ? 1 : 0;
        const QString library = refreshLibrary(dbOf(run), folderOf(run));
        ASSERT_TRUE(library.contains(QLatin1String("DONE"))) << library.toStdString();
        const QStringList files = mediaFolderFiles(folderOf(run));
        if (files.isEmpty()) {
            EXPECT_TRUE(library.contains(QLatin1String("ITEMS 0"))) << library.toStdString();
            continue;
        }
        EXPECT_EQ(files, QStringList{"Sunday Service.mp4"}) << "a stray copy was left";
        EXPECT_EQ(QFileInfo(QDir(folderOf(run)).filePath(files.value(0))).size(), kVideoBytes);
        EXPECT_TRUE(library.contains(QLatin1String("ITEMS 1")) &&
                    library.contains(QLatin1String("ITEM Sunday Service.mp4|Sunday Service|")))
            << library.toStdString();
        QDir(folderOf(run)).removeRecursively();
    }
    EXPECT_GT(killed, 0) << "no run was killed before it ended";
}

} // namespace
} // namespace qv::crash_test
