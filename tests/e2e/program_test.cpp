#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_notifier.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/media/media_library.h"
#include "features/verses/verses_controller.h"
#include "platform/db/sqlite_worker.h"
#include "platform/router/router.h"
#include "platform/video/media_library.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include "features/studio/page/studio_widgets.h"
#include "features/studio/state/studio_controller.h"
#include "features/studio/studio_page.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

namespace qv::test {
namespace {

using ProgramTest = ProgramFixture;

// libmpv is not opened while the first window is made: once that window is
// drawn and the sign-in check has ended, it opens by itself, so a missing
// library is known within moments of the start.
TEST_F(ProgramTest, OpensTheMediaPlayerLibraryOnceTheFirstScreenIsSettled) {
    if (video::mediaLibrary().started())
        GTEST_SKIP() << "an earlier test of this process opened the media player library";
    startProgram();
    EXPECT_FALSE(video::mediaLibrary().started());
    router::Router& router = program().root()->router();
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    ASSERT_TRUE(waitUntil([] { return video::mediaLibrary().ended(); }, 20000));
    EXPECT_EQ(video::mediaLibrary().wait(), std::nullopt);
}

// Closed while the media library's first load waits on its database (its
// tab opened a moment before): every database call still owed an answer
// reaches its caller as the program goes, none is left suspended for good.
TEST_F(ProgramTest, ClosedWhileTheDatabaseStillAnswersLeavesNoCallWaiting) {
    startProgram();
    signIn();
    container().read(media::mediaLibraryProvider);
    ASSERT_GT(db::SqliteWorker::callsInFlight(), 0);
    closeProgram();
    EXPECT_EQ(db::SqliteWorker::callsInFlight(), 0);
}

// Signed in through the development service, a fresh profile gets the
// built-in King James text in its Bible database, and the verses of the
// selected version are read from it.
TEST_F(ProgramTest, SignsInSeedsTheBuiltInKjvAndReadsJohn316InTheSelectedVersion) {
    startProgram();
    signIn();

    // The program loads the versions by itself once an operator is signed in.
    const bibles::BibleVersionList versions =
        run(state::future(container(), bibles::mergedBibleVersionsProvider), 120000);
    const auto kjv = std::find_if(versions.begin(), versions.end(), [](const auto& v) {
        return v.abbreviation == QLatin1String("KJV");
    });
    ASSERT_NE(kjv, versions.end());
    EXPECT_EQ(kjv->source, bibles::BibleVersionSource::bundled);
    const QFileInfo database(bibles::BiblesDb::defaultPath());
    EXPECT_TRUE(database.exists());
    EXPECT_TRUE(database.absoluteFilePath().startsWith(homePath() + QLatin1Char('/')))
        << database.absoluteFilePath().toStdString();

    const std::optional<QString> selected = container().read(bibles::selectedBibleVersionProvider);
    ASSERT_EQ(selected, QStringLiteral("KJV"));
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.loadChapter(QStringLiteral("John"), 3));
    const verses::VersesState& state = container().read(verses::versesControllerProvider);
    EXPECT_EQ(state.error, std::nullopt);
    EXPECT_EQ(state.loadedBook, QStringLiteral("John"));
    EXPECT_EQ(state.loadedChapter, 3);
    EXPECT_EQ(state.loadedVersion, selected);
    EXPECT_EQ(state.verses.size(), 36);
    const auto john316 = std::find_if(state.verses.begin(), state.verses.end(),
                                      [](const verses::VerseEntry& e) { return e.verse == 16; });
    ASSERT_NE(john316, state.verses.end());
    EXPECT_TRUE(john316->text.startsWith(QLatin1String("For God so loved the world")))
        << john316->text.toStdString();
    // Read from the device, not fetched.
    EXPECT_TRUE(dev.service().requests("GET", "/api/v1/verses").isEmpty());
}

// A session the service no longer accepts ends on the sign-in page with a
// notice that says to sign in again: the stored one at start-up, and the one
// in use at the next call the service refuses.
TEST_F(ProgramTest, ASessionTheServiceRefusesEndsOnTheSignInPageWithANotice) {
    keyring->value = QStringLiteral("dev-a-token-the-service-never-gave");
    startProgram();
    router::Router& router = program().root()->router();
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    const auto notice = [&]() -> QString {
        auto* label = program().root()->findChild<QLabel*>(QStringLiteral("signInError"));
        return label && label->isVisible() ? label->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty(); }, 20000));
    EXPECT_EQ(notice(), AuthNotifier::kSessionRefusedNotice);
    EXPECT_FALSE(keyring->value.has_value()) << "a refused token is not tried again";

    signIn();
    EXPECT_TRUE(notice().isEmpty());
    dev.forgetTokens();
    // Any call will do: the operator's refresh of the account here.
    run(container().notifier(authNotifierProvider).refreshUser());
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000))
        << router.path().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty(); }, 20000));
    EXPECT_EQ(notice(), AuthNotifier::kSessionRefusedNotice);
    EXPECT_FALSE(keyring->value.has_value());
}

// The studio against the development service: a transcript ticked, the summary
// generated and exported as PDF into the profile's folders.
TEST_F(ProgramTest, OpensTheStudioGeneratesASummaryAndExportsItAsPdf) {
    startProgram();
    signIn();
    router::Router& router = program().root()->router();
    router.go(QStringLiteral("/studio"));
    studio::StudioPage* page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            page = program().root()->findChild<studio::StudioPage*>();
            return page && page->isVisible();
        },
        20000));
    // The operator ticks the sermon titled "Grace that saves".
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto* r : page->findChildren<QWidget*>(QStringLiteral("transcriptRow")))
                for (auto* title : r->findChildren<QLabel*>(QStringLiteral("title")))
                    if (r->isVisible() && title->text() == QLatin1String("Grace that saves"))
                        row = r;
            return row != nullptr;
        },
        20000));
    const QPointF at(20, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, at, row->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row, &release);
    ASSERT_EQ(container().read(studio::studioControllerProvider).selectedSessionIds.size(), 1);

    generateStudioSummary(*page);
    if (HasFatalFailure())
        return;
    auto* pdf = page->generationPane()->exportButton(QStringLiteral("PDF"));
    ASSERT_TRUE(pdf && pdf->isEnabled());
    pdf->click();
    QStringList written;
    QDirIterator files(homePath(),
                       {QStringLiteral("quorvantis-studio-grace-that-saves-summary-*.pdf")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        written << files.next();
    ASSERT_EQ(written.size(), 1);
    EXPECT_GT(QFileInfo(written[0]).size(), 500);
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {written[0]});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(pdfinfo.readAllStandardOutput())
            .contains(QRegularExpression(
                QStringLiteral("^Title: +QuorVantis Studio: Summary \\(grace-that-saves\\)$"),
                QRegularExpression::MultilineOption)));
}

// A change of the look, the text scale and the theme reaches the development
// service as one preference bundle, and its answer, the user record with that
// bundle, leaves the program with the values it sent.
TEST_F(ProgramTest, DisplayPreferencesAreSavedToTheServiceAsOneBundle) {
    startProgram();
    signIn();
    using display_settings::DisplaySettings;
    auto& settings = container().notifier(display_settings::displaySettingsNotifierProvider);
    const DisplaySettings blue =
        DisplaySettings::defaults().copyWith({.bgColor = 0xFF0000FF, .bgVideoDimPct = 60});
    settings.update(blue);
    container().notifier(fontScaleProvider).increase();
    container().notifier(themeModeNotifierProvider).set(ThemeMode::light);

    const auto saved = [&] {
        return dev.service().requests("PUT", "/api/v1/user/display-settings").size();
    };
    ASSERT_TRUE(waitUntil([&] { return saved() == 1; }, 30000));
    ASSERT_TRUE(waitUntil([&] {
        const AuthState& auth = container().read(authNotifierProvider);
        return auth.user && auth.user->displaySettings &&
               auth.user->displaySettings->contains("verses");
    }));
    const Json& stored = dev.user()["display_settings"];
    EXPECT_EQ(DisplaySettings::fromJson(stored["verses"]), blue);
    EXPECT_DOUBLE_EQ(stored["fontScale"].get<double>(), 1.1);
    EXPECT_EQ(stored["theme"], "light");
    EXPECT_EQ(stored["verseContext"]["selectedVersion"], "KJV");
    EXPECT_EQ(container().read(display_settings::displaySettingsNotifierProvider), blue);
    EXPECT_DOUBLE_EQ(container().read(fontScaleProvider), 1.1);
    // Three changes, one request.
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(saved(), 1);
}

} // namespace
} // namespace qv::test
