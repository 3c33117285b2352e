#include "core/ui/app_colors.h"
#include "core/ui/ink.h"
#include "core/ui/look.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/wrapped_text.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/context_fixture.h"
#include "features/verse_context/ewb_sync_details.h"
#include "support/look_check.h"
#include "support/mouse_click.h"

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

// A failed file's reason reads whole in the column, which widens for it from
// its narrow default, without opening Details; its tooltip is the app's
// wrapped bubble, inside the window even with the column at its right edge.
TEST_F(VersionsColumnTest, AFailureReasonReadsWholeAndItsTooltipStaysInTheWindow) {
    const QString reason =
        QStringLiteral("DDD.ewb could not be read: the file is damaged or cut short");
    bibles::EwbImportStatus s;
    s.phase = bibles::EwbImportPhase::fail;
    s.message = reason;
    s.details = {reason};
    s.finishedAt = QDateTime::currentDateTime();
    container.notifier(bibles::ewbImportProvider).setState(s);
    settle();
    window.resize(1280, 800);
    // The context tab never lays the column out below its least width.
    const int width = std::max(70, column->leastWidth());
    column->setGeometry(1280 - width, 0, width, 500);
    settle();
    auto* status = column->findChild<ui::WrappedText*>("ewbSyncStatus");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isCapped()) << status->linesAt(status->width()).join('|').toStdString();
    EXPECT_EQ(status->linesAt(status->width()).join(QString()).simplified(), reason);

    auto* tip = status->findChild<ui::QuorvantisTooltip*>();
    ASSERT_TRUE(tip) << "a system tooltip runs past the window's edge, one line long";
    EXPECT_EQ(tip->message(), reason);
    tip->showNow();
    ASSERT_TRUE(tip->bubble());
    const QRect bubble = tip->bubble()->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(bubble))
        << bubble.x() << "," << bubble.y() << " " << bubble.width() << "x" << bubble.height();
    tip->hide();
}

// A failed sync's notice can be far longer than the column: the line is in
// the failure colour and says what it can, and "Details…" opens all of it,
// every book named and nothing cut.
TEST_F(VersionsColumnTest, AFailedSyncOpensItsWholeNoticeFromTheColumn) {
    const QStringList books = {"Genesis",  "Exodus",  "Leviticus",    "Numbers",      "Deuteronomy",
                               "Joshua",   "Judges",  "Ruth",         "1 Samuel",     "2 Samuel",
                               "1 Kings",  "2 Kings", "1 Chronicles", "2 Chronicles", "Ezra",
                               "Nehemiah", "Esther",  "Job",          "Psalms",       "1 Peter"};
    const QString kept = QStringLiteral("TSB kept: 20 of 66 books unreadable (%1)")
                             .arg(books.join(QStringLiteral(", ")));
    const QString failed = QStringLiteral("NIV.ewb failed: the disk is full");
    bibles::EwbImportStatus s;
    s.phase = bibles::EwbImportPhase::fail;
    s.message = kept + QStringLiteral(" · ") + failed;
    s.details = {kept, failed};
    s.finishedAt = QDateTime::currentDateTime();
    container.notifier(bibles::ewbImportProvider).setState(s);
    settle();

    auto* status = column->findChild<ui::WrappedText*>("ewbSyncStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->style().color, ui::accentText(ui::AppColors::red500));
    EXPECT_NE(status->linesAt(status->width()).join(QString()).remove('-').simplified(), *s.message)
        << "the column cuts the line";
    auto* link = column->findChild<QLabel*>("ewbSyncDetailsLink");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isVisible());
    qv::test::clickMiddle(link);
    EwbSyncDetailsDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        dialog = window.findChild<EwbSyncDetailsDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->shownText(), kept + QStringLiteral("\n\n") + failed);
    auto* text = dialog->findChild<QLabel*>("ewbSyncDetailsText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->text().contains("Psalms, 1 Peter)"));
    EXPECT_TRUE(qv::test::looksRight(dialog, QStringLiteral("ewb_sync_details")));
    dialog->close();

    // A whole import has no failure colour.
    bibles::EwbImportStatus done;
    done.phase = bibles::EwbImportPhase::success;
    done.message = QStringLiteral("1 imported · 31,102 verses");
    done.details = {*done.message};
    done.finishedAt = QDateTime::currentDateTime();
    container.notifier(bibles::ewbImportProvider).setState(done);
    settle();
    status = column->findChild<ui::WrappedText*>("ewbSyncStatus");
    ASSERT_TRUE(status);
    EXPECT_NE(status->style().color, ui::accentText(ui::AppColors::red500));
    EXPECT_NE(status->style().color, ui::accentText(ui::AppColors::amber500));
}

} // namespace
} // namespace qv::verse_context
