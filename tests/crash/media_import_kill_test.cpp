// A media import of a real-sized video killed with SIGKILL while it copies
// (once its ".part" copy has grown to a size drawn at random, read from the
// file itself, so the kill falls inside the copy however fast or slow the
// machine runs), then the program started again: its library refresh must
// leave the media folder holding nothing, never the unfinished ".part" copy,
// which is as large as the video. Kills after the copy (the row, the rename)
// are at the named points of the import crash tests. QV_CRASH_RUNS sets the
// runs (2 by default, times five here; 20 for a soak).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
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
    qint64 partAtKill = -1; // the part copy's size as the kill went out
    QString output;
};

// The size of a file, or -1 while there is none.
qint64 sizeOf(const QString& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path.toStdString(), ec);
    return ec ? -1 : qint64(size);
}

// Runs the child's media import; once its part copy has reached killAtBytes,
// kills it while the copy is still under way (never when killAtBytes is
// negative, nor once the copy was seen whole).
MediaChildEnd runMediaImport(const QStringList& args, const QString& part, qint64 killAtBytes) {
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
    if (killAtBytes >= 0) {
        // Read often: the copy moves on by megabytes between two looks.
        while (child.state() == QProcess::Running) {
            const qint64 copied = sizeOf(part);
            if (copied >= kVideoBytes)
                break; // copied whole between two looks: no kill within the copy
            if (copied >= killAtBytes) {
                ::kill(pid_t(child.processId()), SIGKILL);
                end.killed = true;
                end.partAtKill = copied;
                break;
            }
            child.waitForFinished(1);
        }
    }
    child.waitForFinished(120'000);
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

TEST(MediaImportKillTest, AKillAnywhereInTheCopyLeavesNothingAndNoPartCopy) {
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

    const QString name = QStringLiteral("Sunday Service.mp4");
    const auto partOf = [&](int run) {
        return QDir(folderOf(run)).filePath(name + QStringLiteral(".part"));
    };

    // Left alone, the import ends with the whole video.
    fresh(0);
    const MediaChildEnd whole = runMediaImport({dbOf(0), folderOf(0), source}, partOf(0), -1);
    ASSERT_TRUE(whole.done) << whole.output.toStdString();
    EXPECT_EQ(mediaFolderFiles(folderOf(0)), QStringList{name});
    EXPECT_EQ(sizeOf(QDir(folderOf(0)).filePath(name)), kVideoBytes);

    QStringList killedAt;
    int outran = 0;
    for (int run = 1; run <= mediaKillRuns(); ++run) {
        // Anywhere from the empty part file to three quarters of the copy, so
        // the copy is still under way when the kill lands. The part copy is
        // looked at every millisecond; should this process be kept from the
        // processor for as long as the last quarter of the copy takes, the
        // import ends first, and that draw is drawn again.
        qint64 killAt = 0;
        MediaChildEnd end;
        for (int draw = 0; draw < 5 && !end.killed; ++draw) {
            killAt = qint64(QRandomGenerator::global()->bounded(kVideoBytes * 3 / 4));
            fresh(run);
            end = runMediaImport({dbOf(run), folderOf(run), source}, partOf(run), killAt);
            outran += end.killed ? 0 : 1;
        }
        SCOPED_TRACE(testing::Message() << "run " << run << ", killed at " << killAt << " bytes");
        ASSERT_TRUE(end.killed) << "the import ended before its copy reached the size: "
                                << end.output.toStdString();
        // The copy was under way: its part file stands unfinished, the video
        // has no file of its name yet.
        const qint64 left = sizeOf(partOf(run));
        killedAt << QStringLiteral("%1 MB").arg(double(left) / (1024 * 1024), 0, 'f', 1);
        EXPECT_GE(left, end.partAtKill);
        EXPECT_LT(left, kVideoBytes) << "the copy had ended before the kill";
        EXPECT_EQ(mediaFolderFiles(folderOf(run)), QStringList{name + QStringLiteral(".part")});

        const QString library = refreshLibrary(dbOf(run), folderOf(run));
        ASSERT_TRUE(library.contains(QLatin1String("DONE"))) << library.toStdString();
        EXPECT_TRUE(library.contains(QLatin1String("ITEMS 0"))) << library.toStdString();
        EXPECT_EQ(mediaFolderFiles(folderOf(run)), QStringList()) << "a stray copy was left";
        QDir(folderOf(run)).removeRecursively();
    }
    std::printf("draws the copy outran: %d\n", outran);
    std::printf("killed while copying, the part copy at: %s of %lld MB\n",
                qPrintable(killedAt.join(QStringLiteral(", "))), kVideoBytes / (1024 * 1024));
}

} // namespace
} // namespace qv::crash_test
