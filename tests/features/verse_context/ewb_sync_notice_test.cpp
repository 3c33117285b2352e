// What the operator reads beside "Sync Bibles" after a sync over real Bible
// files: a file that cannot be read (here a whole Bible cut short, as a copy
// broken off half-way leaves it) is a failure in the failure colour, named
// with its reason on the line and in "Details…", on a first import and on a
// sync or override over a version imported before.

#include "core/services/auth/signed_in_session.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "core/ui/app_colors.h"
#include "core/ui/ink.h"
#include "core/ui/wrapped_text.h"
#include "features/bibles/bible_archives.h"
#include "features/bibles/bible_disk_search.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/ewb_sync_details.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/ewb_writer.h"
#include "support/fake_service.h"
#include "support/look_scope.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

using bibles::EwbImportPhase;
using bibles::EwbImportStatus;

// EasyWorship's Bible folder and the drives, in a scratch tree.
class NoticeTreeEnvironment final : public bibles::BibleSearchEnvironment {
public:
    QStringList roots;
    QStringList publicFolders;
    QStringList driveRoots() const override { return roots; }
    QStringList publicEasyWorshipFolders() const override { return publicFolders; }
    std::optional<QString> environmentVariable(const QString&) const override {
        return std::nullopt;
    }
};

QCoro::Task<std::shared_ptr<db::Database>> noticeDatabase(std::shared_ptr<db::Database> db) {
    co_return db;
}

// A small whole Bible: two books of three verses.
test::EwbFixture smallBible(const QString& abbreviation) {
    test::EwbFixture f;
    f.abbreviation = abbreviation;
    f.name = abbreviation + QStringLiteral(" Bible");
    for (const QString& book : {QStringLiteral("Genesis"), QStringLiteral("Exodus")})
        f.books.push_back({book,
                           {{1, 1, QStringLiteral("First verse")},
                            {1, 2, QStringLiteral(". Second verse")},
                            {1, 3, QStringLiteral(". Third verse.")}}});
    return f;
}

class EwbSyncNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSettings = appSettings();
        AppSettings settings = previousSettings;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        service.on("POST", "/api/v1/client-errors", test::FakeResponse::json({}));
        service.on("GET", "/api/v1/bible-versions", test::FakeResponse::json(Json::array()));

        db::setDatabaseFactory(db::createSqliteFactory());
        database = test::run(bibles::BiblesDb::openAt(dir.filePath(QStringLiteral("bibles.db"))));
        // The built-in King James text, as every profile has it.
        test::run(database->execute(QStringLiteral(
            "INSERT INTO bible_versions (name, abbreviation, year, source, imported_at) "
            "VALUES ('King James Version', 'KJV', 1611, 'bundled', 1)")));
        // A folder of the operator's own: the override finds it by searching
        // the drive, a tap by the same search and then as the folder it found.
        env->publicFolders = {dir.filePath(QStringLiteral("Public/Softouch/Plugins/Bibles"))};
        env->roots = {dir.filePath(QStringLiteral("drive"))};
        bibleFolder = QDir(env->roots[0]).filePath(QStringLiteral("Church/Bibles"));
        QDir().mkpath(bibleFolder);
        bibles::clearZipPeekVerdicts();

        container.overrideWith(preferencesProvider, preferencesOverride);
        container.overrideWith(bibles::ewbImportProvider, importOverride);
        container.notifier(signedInSessionProvider).update(QStringLiteral("7"));
        row = new EwbSyncRow(container, &window);
        window.resize(260, 320);
        row->resize(260, 320);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete row;
        row = nullptr;
        QApplication::processEvents();
        test::run(database->close());
        db::setDatabaseFactory(nullptr);
        setAppSettings(previousSettings);
    }

    const EwbImportStatus& status() { return container.read(bibles::ewbImportProvider); }

    // A click on the row's button, as the operator gives it, and the wait for
    // the run it starts to end.
    void press(const char* button) {
        const auto before = status().finishedAt;
        auto* target = row->findChild<QWidget*>(QString::fromLatin1(button));
        ASSERT_TRUE(target) << button;
        test::clickMiddle(target);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return status().finishedAt && status().finishedAt != before &&
                       !container.notifier(bibles::ewbImportProvider).isRunning();
            },
            60'000))
            << button;
        QApplication::processEvents();
    }

    // The line beside the buttons as drawn (a failed sync's parts each on
    // lines of their own, read one after the other), and whether it is in the
    // failure colour.
    QString shownLine() {
        QStringList parts;
        for (auto* part : row->findChildren<ui::WrappedText*>(QStringLiteral("ewbSyncStatus")))
            parts << part->text();
        return parts.join(QStringLiteral(" · "));
    }
    bool lineInFailureColour() {
        auto* line = row->findChild<ui::WrappedText*>(QStringLiteral("ewbSyncStatus"));
        return line && line->style().color == ui::accentText(ui::AppColors::red500);
    }
    // "Details…" clicked, the text of the dialog it opens, and the dialog closed.
    QString detailsShown() {
        auto* link = row->findChild<QLabel*>(QStringLiteral("ewbSyncDetailsLink"));
        if (!link || !link->isVisible())
            return QStringLiteral("<no Details link>");
        test::clickMiddle(link);
        EwbSyncDetailsDialog* dialog = nullptr;
        if (!test::waitUntil([&] {
                QApplication::processEvents();
                dialog = window.findChild<EwbSyncDetailsDialog*>();
                return dialog && dialog->isVisible();
            }))
            return QStringLiteral("<no dialog>");
        const QString text = dialog->shownText();
        dialog->close();
        QApplication::processEvents();
        return text;
    }

    int versesOf(const QString& abbreviation) {
        return int(test::run(database->rawQuery(
            QStringLiteral("SELECT COUNT(*) AS n FROM bible_verses v JOIN "
                           "bible_versions b ON b.id = v.version_id WHERE "
                           "b.abbreviation = ? AND b.source = 'easyworship'"),
            db::params(abbreviation)))[0]
                       .integer(QStringLiteral("n")));
    }

    // The whole Bible's file cut to a share of its bytes, in the Bible folder.
    void writeCut(const QByteArray& whole, int percent) {
        QFile out(QDir(bibleFolder).filePath(QStringLiteral("TSB.ewb")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(whole.size() * percent / 100));
    }
    void writeWhole(const QByteArray& whole) {
        QFile out(QDir(bibleFolder).filePath(QStringLiteral("TSB.ewb")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole);
    }

    test::LookScope look{true};
    QTemporaryDir dir;
    test::FakeService service;
    AppSettings previousSettings;
    std::shared_ptr<db::Database> database;
    std::shared_ptr<NoticeTreeEnvironment> env = std::make_shared<NoticeTreeEnvironment>();
    QString bibleFolder;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> preferencesOverride{
        "preferencesForNoticeTest", [this](state::Ref&) { return preferences; }};
    state::NotifierProvider<bibles::EwbImportNotifier> importOverride{
        "ewbImportProviderForNoticeTest", state::Lifetime::KeepAlive, [this] {
            bibles::EwbImportDependencies deps;
            deps.environment = env;
            deps.openDatabase = [db = database] { return noticeDatabase(db); };
            deps.peekAfterCreation = false;
            return std::make_unique<bibles::EwbImportNotifier>(std::move(deps));
        }};
    state::Container container;
    QWidget window;
    EwbSyncRow* row = nullptr;
};

TEST_F(EwbSyncNoticeTest, ABibleFileCutShortIsAFailureNamingTheFileOnFirstImportAndOnReSync) {
    const QString wholePath = dir.filePath(QStringLiteral("whole.ewb"));
    test::writeEwbFile(wholePath, test::generatedFullBible(QStringLiteral("TSB"),
                                                           QStringLiteral("Test Study Bible")));
    QFile wholeFile(wholePath);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray whole = wholeFile.readAll();
    const QString unreadable =
        QStringLiteral("TSB.ewb could not be read: the file is damaged or cut short");
    const int cuts[] = {30, 60, 95};

    // A first import of the cut file: nothing imported, and it says why.
    for (const int percent : cuts) {
        SCOPED_TRACE(percent);
        writeCut(whole, percent);
        press("ewbSyncButton");
        EXPECT_EQ(status().phase, EwbImportPhase::fail);
        EXPECT_EQ(shownLine(), unreadable);
        EXPECT_TRUE(lineInFailureColour());
        EXPECT_EQ(detailsShown(), unreadable);
        EXPECT_EQ(versesOf(QStringLiteral("TSB")), 0);
    }

    // The whole file imported, with a second Bible beside it.
    test::writeEwbFile(QDir(bibleFolder).filePath(QStringLiteral("WEB.ewb")),
                       smallBible(QStringLiteral("WEB")));
    writeWhole(whole);
    press("ewbSyncButton");
    ASSERT_EQ(shownLine(), QStringLiteral("2 imported · 31,108 verses"));
    ASSERT_FALSE(lineInFailureColour());

    // Synced again, by a tap and by the override, over the cut file: the
    // line counts the one file found whole and synced (not the built-in
    // King James text, nor the earlier import of the file now cut) and names
    // the cut one with its reason; the earlier version stays whole.
    for (const int percent : cuts) {
        SCOPED_TRACE(percent);
        writeCut(whole, percent);
        press("ewbSyncButton");
        EXPECT_EQ(status().phase, EwbImportPhase::fail);
        EXPECT_EQ(shownLine(), QStringLiteral("1 already synced · ") + unreadable);
        EXPECT_TRUE(lineInFailureColour());
        EXPECT_EQ(detailsShown(), QStringLiteral("1 already synced\n\n") + unreadable);

        press("ewbOverrideButton");
        EXPECT_EQ(status().phase, EwbImportPhase::fail);
        EXPECT_EQ(shownLine(), QStringLiteral("1 imported · 6 verses · ") + unreadable);
        EXPECT_TRUE(lineInFailureColour());
        EXPECT_EQ(detailsShown(), QStringLiteral("1 imported · 6 verses\n\n") + unreadable);
        EXPECT_EQ(versesOf(QStringLiteral("TSB")), 31'102);
    }
}

} // namespace
} // namespace qv::verse_context
