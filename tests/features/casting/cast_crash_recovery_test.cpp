/*
 * Puts a crash trace in a scratch LOCALAPPDATA folder, runs the upload to its end and checks both
 * what a fake HTTP service received and what is left on disk. The fixture changes state shared by
 * the whole process (app settings, error handler, environment variable), so its constructor and
 * destructor must undo each other. The service keeps its requests for the length of a test, so
 * report counts are running totals.
 */
#include "features/casting/cast_crash_recovery.h"

#include "base/json/json.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace qv::test {
namespace {

using casting::CastCrashRecovery;

// LOCALAPPDATA points at a scratch folder; reports reach the fake service.
class CastCrashRecoveryTest : public ::testing::Test {
public:
    // Both old values are captured here, before the body overwrites them. The folder and the
    // service are declared earlier and so already exist when the body asks for their path and URL.
    CastCrashRecoveryTest() : saved_(appSettings()), savedLocal_(qgetenv("LOCALAPPDATA")) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        qputenv("LOCALAPPDATA", local.path().toUtf8());
    }
    ~CastCrashRecoveryTest() override {
        // A null value means the variable was not set at all, so it is removed again instead of
        // being left behind empty.
        if (savedLocal_.isNull())
            qunsetenv("LOCALAPPDATA");
        else
            qputenv("LOCALAPPDATA", savedLocal_);
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    QString tracePath() const {
        return QDir(local.path()).filePath(QStringLiteral("QuorVantis/cast-crash-trace.txt"));
    }
    void writeTrace(const QByteArray& bytes) const {
        // Opening a file for writing creates the file but not its parent folder.
        QDir().mkpath(QFileInfo(tracePath()).path());
        QFile file(tracePath());
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::vector<Json> reports() const {
        std::vector<Json> out;
        for (const auto& r : service.requests("POST", QStringLiteral("/api/v1/client-errors")))
            out.push_back(r.json());
        return out;
    }

    QTemporaryDir local;
    FakeService service;

private:
    AppSettings saved_;
    QByteArray savedLocal_;
};

TEST_F(CastCrashRecoveryTest, ReportsALeftoverTraceOnceAndDeletesIt) {
    writeTrace("host crashed\n  at frame 1\n");
    run(CastCrashRecovery::checkAndUpload());
    EXPECT_FALSE(QFile::exists(tracePath()));
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["error_code"], "presenter-009");
    EXPECT_EQ(sent[0]["message"],
              "Cast crash trace from prior launch:\nhost crashed\n  at frame 1\n");
    // The next start finds nothing more to send.
    run(CastCrashRecovery::checkAndUpload());
    // Still one in total, so the second run added nothing.
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(CastCrashRecoveryTest, QuietCasesSendNothingAndNeverThrow) {
    struct Case {
        const char* name;
        std::function<void(CastCrashRecoveryTest&)> arrange;
        bool traceLeft; // a file still at the trace path afterwards
    };
    const Case cases[] = {
        {"no trace", [](CastCrashRecoveryTest&) {}, false},
        {"blank trace is deleted unsent",
         [](CastCrashRecoveryTest& t) { t.writeTrace(" \n\t \r\n"); }, false},
        {"empty trace is deleted unsent", [](CastCrashRecoveryTest& t) { t.writeTrace(""); },
         false},
        {"LOCALAPPDATA not set",
         [](CastCrashRecoveryTest& t) {
             // The file is written through the fixture's own path, so it exists although the
             // program can no longer work out where to look.
             t.writeTrace("crash");
             qunsetenv("LOCALAPPDATA");
         },
         true},
        {"a folder where the trace should be",
         [](CastCrashRecoveryTest& t) { QDir().mkpath(t.tracePath()); }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder with the variable set again, since the
        // LOCALAPPDATA case unsets it just before the folder case runs.
        QDir(local.path()).removeRecursively();
        QDir().mkpath(local.path());
        qputenv("LOCALAPPDATA", local.path().toUtf8());
        c.arrange(*this);
        EXPECT_NO_THROW(run(CastCrashRecovery::checkAndUpload())) << c.name;
        EXPECT_EQ(QFileInfo::exists(tracePath()), c.traceLeft) << c.name;
        // Requests are not cleared between cases, so a report from one case would fail the later
        // ones too.
        EXPECT_TRUE(reports().empty()) << c.name;
    }
    // Nothing made the folder where there was none.
    QDir(local.path()).removeRecursively();
    QDir().mkpath(local.path());
    run(CastCrashRecovery::checkAndUpload());
    EXPECT_FALSE(QDir(local.path()).exists(QStringLiteral("QuorVantis")));
}

TEST_F(CastCrashRecoveryTest, ALinkIsNeverFollowedAndALongTraceIsCut) {
    // A link in the trace's place (to a file the program can read) is left alone.
    QFile secret(QDir(local.path()).filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private");
    secret.close();
    QDir().mkpath(QFileInfo(tracePath()).path());
    ASSERT_TRUE(QFile::link(secret.fileName(), tracePath()));
    run(CastCrashRecovery::checkAndUpload());
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(QFileInfo(tracePath()).isSymLink());
    EXPECT_TRUE(QFile::exists(secret.fileName()));
    // This removes the link and not its target. Left in place, writeTrace below would write
    // through it into secret.txt.
    QFile::remove(tracePath());

    // A trace larger than the cap goes out cut, with a note, and is deleted.
    QByteArray big(CastCrashRecovery::kMaxTraceBytes + 5000, 'x');
    // The trace is now 5008 bytes over the cap: 5000 from the filler and 8 from this line.
    big.prepend("frame 0\n");
    writeTrace(big);
    run(CastCrashRecovery::checkAndUpload());
    EXPECT_FALSE(QFile::exists(tracePath()));
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["context"], "recovered from %LOCALAPPDATA%/QuorVantis/cast-crash-trace.txt");
    const std::string message = sent[0]["message"].get<std::string>();
    // With position 0, rfind matches only at the start, so this shows that the beginning of the
    // trace survives the cut.
    EXPECT_EQ(message.rfind("Cast crash trace from prior launch:\nframe 0\nxxx", 0), 0u);
    // The 200 spare bytes leave room for the 36-byte heading and the note about the cut.
    EXPECT_LE(message.size(), size_t(CastCrashRecovery::kMaxTraceBytes + 200));
}

TEST_F(CastCrashRecoveryTest, AnUnreachableServiceIsSwallowed) {
    writeTrace("crash");
    service.shutdown();
    EXPECT_NO_THROW(run(CastCrashRecovery::checkAndUpload()));
    // The trace goes even when its report could not be delivered, so it is not tried again at the
    // next start.
    EXPECT_FALSE(QFile::exists(tracePath()));
}

} // namespace
} // namespace qv::test
