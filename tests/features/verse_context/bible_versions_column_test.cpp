#include "core/ui/look.h"
#include "core/ui/wrapped_text.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/context_fixture.h"
#include "support/look_check.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

class VersionsColumnTest : public test::ContextFixture {
protected:
    VersionsColumnTest() {
        column = new BibleVersionsColumn(container, &window);
        column->resize(120, 500);
        window.show();
        settle();
        test::waitUntil([&] {
            settle();
            return rows().size() == 2;
        });
    }
    QList<BibleVersionRow*> rows() { return column->findChildren<BibleVersionRow*>(); }
    BibleVersionRow* row(const char* abbreviation) {
        for (auto* r : rows())
            if (r->property("abbreviation").toString() == abbreviation)
                return r;
        return nullptr;
    }
    BibleVersionsColumn* column;
};

TEST(VersionTooltipTest, NamesTheVersionItsSourceAndTheTaps) {
    const bibles::BibleVersion esv{6, "English Standard Version", "ESV", 2001,
                                   bibles::BibleVersionSource::easyworship};
    EXPECT_EQ(
        versionTooltip(esv),
        QString::fromUtf8("ESV — English Standard Version (2001) · EasyWorship\nTap: send "
                          "current verse to Preview\nDouble-tap: send current verse to Live"));
}

TEST_F(VersionsColumnTest, WithNoVersionChosenOrLoadedTheFirstRowIsMarked) {
    auth().setState(AuthState::signedOut());
    settle();
    ASSERT_FALSE(container.read(bibles::selectedBibleVersionProvider));
    ASSERT_FALSE(vs().loadedVersion);
    EXPECT_TRUE(row("NIV")->selected());
    EXPECT_FALSE(row("ESV")->selected());
}

TEST_F(VersionsColumnTest, ATapRepreviewsTheLiveRangeInTheNewVersion250MsLater) {
    load("John", 3);
    verses().sendRangeToLive(16, 18);
    verses().sendToPreview(2);
    settle();
    row("ESV")->_handleTap();
    settle(200);
    EXPECT_NE(container.read(bibles::selectedBibleVersionProvider), "ESV") << "not before 250 ms";
    settle(60);
    EXPECT_EQ(container.read(bibles::selectedBibleVersionProvider), "ESV");
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return vs().loadedVersion == "ESV" && vs().previewVerse && vs().previewVerse->verse == 16;
    }));
    EXPECT_EQ(vs().previewVerse->verseEnd, 18) << "the live range decides, ends from it alone";
    EXPECT_TRUE(vs().previewVerse->text.contains("ESV"));
}

TEST_F(VersionsColumnTest, ADoubleTapSendsTheVerseLive) {
    load("John", 3);
    verses().sendToPreview(7);
    settle();
    row("ESV")->_handleTap();
    row("ESV")->_handleTap();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return vs().liveVerse && vs().liveVerse->verse == 7 && vs().loadedVersion == "ESV";
    }));
}

TEST_F(VersionsColumnTest, WhileScanningTheSyncRowShowsItsSpinner) {
    auto* sync = column->findChild<QWidget*>("ewbSyncButton");
    ASSERT_TRUE(sync);
    EXPECT_TRUE(column->findChild<QWidget*>("ewbOverrideButton"));
    container.notifier(bibles::ewbImportProvider).setState({bibles::EwbImportPhase::scanning, {}});
    settle();
    EXPECT_TRUE(column->findChild<QWidget*>("ewbSyncSpinner"));
    EXPECT_FALSE(column->findChild<QWidget*>("ewbSyncButton"));
    EXPECT_FALSE(column->findChild<QWidget*>("ewbOverrideButton"));
}

// The sync status reads whole, not a word a line beside the buttons.
TEST_F(VersionsColumnTest, LookCheckTheSyncStatusReadsWholeInANarrowColumn) {
    container.notifier(bibles::ewbImportProvider)
        .setState({bibles::EwbImportPhase::diff, QStringLiteral("1 new bible to sync (ESV)")});
    settle();
    auto* status = column->findChild<QWidget*>("ewbSyncStatus");
    ASSERT_TRUE(status);
    EXPECT_GE(status->width(), column->width() - 12) << "the column's whole width";
    EXPECT_TRUE(qv::test::looksRight(column, QStringLiteral("versions_column_sync_status")));
}

// At the column's default width its title and the sync row's title read
// whole (the latter on two lines where one cannot hold it), in the program's
// own fonts.
TEST_F(VersionsColumnTest, LookCheckTheTitlesReadWholeAtTheDefaultWidth) {
    ui::installLook(true);
    for (const int width : {70, 200}) {
        SCOPED_TRACE(width);
        column->resize(width, 500);
        settle();
        EXPECT_TRUE(qv::test::looksRight(column, QStringLiteral("versions_column_%1").arg(width)));
        auto* sync = column->findChild<QWidget*>("ewbSyncButton");
        auto* title = column->findChild<QLabel*>("ewbSyncTitle");
        ASSERT_TRUE(sync && title);
        // The buttons share the title's line only where it fits beside them.
        EXPECT_EQ(sync->mapTo(column, QPoint()).y() <
                      title->mapTo(column, QPoint()).y() + title->height(),
                  width == 200);
    }
}

// "No EasyWorship bibles found" after a sync that found none: in the
// column's default width and in the narrowest (Strong's mode), it stands
// under the buttons, not over them, with every word whole; the column keeps
// at least the room of its widest word.
TEST_F(VersionsColumnTest, LookCheckNoBiblesFoundReadsWholeUnderTheButtons) {
    ui::installLook(true);
    container.notifier(bibles::ewbImportProvider)
        .setState({bibles::EwbImportPhase::fail, QStringLiteral("No EasyWorship bibles found")});
    settle();
    auto* status = column->findChild<ui::WrappedText*>("ewbSyncStatus");
    ASSERT_TRUE(status);
    const int least = column->leastWidth();
    EXPECT_GE(least, status->widestWord() + 8) << "\"EasyWorship\" sets the floor";
    for (const int width : {70, 60}) {
        SCOPED_TRACE(width);
        // The context tab never lays the column out below its least width.
        column->resize(std::max(width, least), 500);
        settle();
        EXPECT_TRUE(qv::test::looksRight(
            column, QStringLiteral("versions_column_no_bibles_%1").arg(width)));
        const QStringList lines = status->linesAt(status->width());
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char('-')).simplified(),
                  QStringLiteral("No EasyWorship bibles found"))
            << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("EasyWorship ")))
            << lines.join('|').toStdString();
        auto* sync = column->findChild<QWidget*>("ewbSyncButton");
        ASSERT_TRUE(sync);
        EXPECT_GE(status->mapTo(column, QPoint()).y(),
                  sync->mapTo(column, QPoint(0, sync->height())).y())
            << "the status under the buttons";
    }
}

} // namespace
} // namespace qv::verse_context
