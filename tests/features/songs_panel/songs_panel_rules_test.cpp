/*
 * Checks the panel's rules that need no window or database: column widths, caption and tooltip
 * texts, and the split of lyrics into chunks. Most tests run a table of cases through one
 * function, and the case name or its input is printed on failure. The captions take the current
 * time as an argument, so ages are tested without a clock.
 */
#include "features/songs_panel/library_texts.h"
#include "features/songs_panel/song_chunk_actions.h"
#include "features/songs_panel/songs_panel_columns.h"

#include <gtest/gtest.h>

namespace qv::songs_panel {
namespace {

using songs::SongImportPhase;
using songs::SongImportStatus;
using songs::SongSource;
using songs::SourceSyncStatus;

TEST(SongsPanelColumns, WidthsFollowTheStoredLayoutWithinTheirBounds) {
    // The library width is settled first, then 16 is taken off for the gaps, and the rest is
    // shared by search and sections. At width 1000 with a library of 280, 704 is left, or 352
    // each. A share of 0.9 would give the search 633.6, but the sections keep at least 200, so the
    // search gets 504. At width 600 just 284 is left, too little for two columns of 200, and each
    // takes 142.
    struct Case {
        const char* name;
        SongsPanelColumnInputs in;
        double library, search, sections;
    } cases[] = {
        {"W 1000, library 280, share 0.5", {.width = 1000}, 280, 352, 352},
        {"a stored 600 shows 480", {.width = 1000, .libraryWidth = 600}, 480, 252, 252},
        {"share 0.9 leaves the sections 200",
         {.width = 1000, .detectionsRatio = 0.9},
         280,
         504,
         200},
        {"share 0.05 leaves the search 200",
         {.width = 1000, .detectionsRatio = 0.05},
         280,
         200,
         504},
        {"W 600 holds the library to 300", {.width = 600, .libraryWidth = 400}, 300, 142, 142},
        {"a narrow stored width reads 220", {.width = 1000, .libraryWidth = 100}, 220, 382, 382},
        {"collapsed", {.width = 1000, .libraryExpanded = false}, 40, 472, 472},
        {"a drag wins over the stored width",
         {.width = 1000, .draggedLibraryWidth = 300, .draggedShare = 0.25},
         300,
         200,
         484},
    };
    for (const Case& c : cases) {
        const SongsPanelColumns out = computeSongsPanelColumns(c.in);
        EXPECT_DOUBLE_EQ(out.library, c.library) << c.name;
        EXPECT_DOUBLE_EQ(out.search, c.search) << c.name;
        EXPECT_DOUBLE_EQ(out.sections, c.sections) << c.name;
        // The parts and the gaps must fill the width exactly, whichever limit was applied.
        EXPECT_DOUBLE_EQ(out.library + 16 + out.search + out.sections, c.in.width) << c.name;
    }
    // The limit is half the panel's width, held between 220 and 480: 600 gives 300, 300 would give
    // 150 and is raised to 220, and 2000 would give 1000 and is cut to 480.
    EXPECT_DOUBLE_EQ(largestLibraryWidth(600), 300);
    EXPECT_DOUBLE_EQ(largestLibraryWidth(300), 220);
    EXPECT_DOUBLE_EQ(largestLibraryWidth(2000), 480);
}

TEST(SongsPanelTexts, CountsAndTheAllRow) {
    EXPECT_EQ(songCountText(1), "1 song");
    EXPECT_EQ(songCountText(0), "0 songs");
    EXPECT_EQ(songCountText(12), "12 songs");
    // An unknown total and a total of 0 look the same: the count is left out.
    EXPECT_EQ(allSourcesText(std::nullopt), "All");
    EXPECT_EQ(allSourcesText(0), "All");
    EXPECT_EQ(allSourcesText(1), "All · 1 song");
    EXPECT_EQ(allSourcesText(40), "All · 40 songs");
}

TEST(SongsPanelTexts, SourceCaptionsTakeTheFirstRuleThatApplies) {
    const SongImportStatus idle;
    // Leaves the end time unset, so the time passed to sourceCaption has no effect on these
    // captions.
    auto phase = [](SongImportPhase p, std::optional<QString> message = {},
                    std::optional<int> scanned = {}, std::optional<int> inserted = {}) {
        SongImportStatus s;
        s.phase = p;
        s.message = message;
        s.scanned = scanned;
        s.inserted = inserted;
        return s;
    };
    // The numbers are songs stored, files on disk, files skipped and files that differ from the
    // last sync. Songs missing from the library are disk minus stored minus skipped: 12 - 10 - 2
    // is 0 here, and 12 - 10 - 0 is 2 in the next one.
    const SourceSyncStatus inSync{10, 12, 2, 0};
    const SourceSyncStatus missing{10, 12, 0, 2};
    // A failure comes first, then missing songs, then a running scan or import. Changed files come
    // before a finished run's message, and the message before the idle texts. The order matters
    // where two rules fit: the failed case with 4003 files on disk keeps its error, and a scan
    // with 2 songs missing still shows the missing songs. An absent fourth number means the files
    // were never recorded, which must not read as "In sync".
    struct Case {
        const char* name;
        SongImportStatus status;
        std::optional<SourceSyncStatus> sync;
        QString text;
        bool amber;
        bool failed = false;
    } cases[] = {
        {"12 on disk, 2 skipped, 10 stored", idle, inSync, "In sync · 10 songs", false},
        {"12 on disk, 0 skipped, 10 stored", idle, missing, "+2 songs on disk", true},
        {"missing wins over a running scan", phase(SongImportPhase::scanning), missing,
         "+2 songs on disk", true},
        {"scanning", phase(SongImportPhase::scanning), inSync, "Scanning…", false},
        {"scanning with a message", phase(SongImportPhase::scanning, "Searching for FreeShow…"),
         inSync, "Searching for FreeShow…", false},
        {"importing with counts", phase(SongImportPhase::importing, {}, 12, 5), inSync,
         "Syncing 5/12…", false},
        {"importing", phase(SongImportPhase::importing), inSync, "Syncing…", false},
        {"failed", phase(SongImportPhase::fail), inSync, "Sync failed — tap to retry", false, true},
        {"failed with a message", phase(SongImportPhase::fail, "Folder not found"), inSync,
         "Folder not found", false, true},
        {"a failure is never hidden behind the songs on disk",
         phase(SongImportPhase::fail, "Sync failed — the disk is full"),
         SourceSyncStatus{0, 4003, 0, 4003}, "Sync failed — the disk is full", false, true},
        {"finished", phase(SongImportPhase::success, "+3 new · just now"), inSync,
         "+3 new · just now", false},
        {"finished, files left changed", phase(SongImportPhase::success, "1 file changed on disk"),
         SourceSyncStatus{10, 12, 2, 1}, "1 file changed on disk", true},
        {"a file changed after a finished run",
         phase(SongImportPhase::success, "+3 new · just now"), SourceSyncStatus{13, 13, 0, 1},
         "1 file changed on disk", true},
        {"finished without a message", phase(SongImportPhase::success), inSync, "", false},
        {"no sync status yet", idle, std::nullopt, "Not synced yet", false},
        {"no file count, none stored", idle, SourceSyncStatus{0, std::nullopt, 0}, "Not synced yet",
         false},
        {"nothing anywhere", idle, SourceSyncStatus{0, 0, 0, 0}, "No songs found", false},
        {"files that all gave nothing", idle, SourceSyncStatus{0, 3, 3, 0}, "", false},
        // As many songs as files, but the files are not the ones the songs
        // came from: never "In sync".
        {"files changed since the sync", idle, SourceSyncStatus{4003, 4003, 0, 4003},
         "4003 files changed on disk", true},
        {"one file changed", idle, SourceSyncStatus{10, 12, 2, 1}, "1 file changed on disk", true},
        {"a file gone since the sync", idle, SourceSyncStatus{1, 0, 0, 1}, "1 file changed on disk",
         true},
        {"songs without a record of their files", idle, SourceSyncStatus{10, 12, 2},
         "10 songs · tap sync to check", false},
        {"songs and no folder", idle, SourceSyncStatus{10, std::nullopt, 0},
         "10 songs · folder not found", false},
    };
    // Text and both flags are checked together, since a wrong rule could give the right words in
    // the wrong colour.
    for (const Case& c : cases) {
        const SourceCaption caption = sourceCaption(c.status, c.sync, 1'700'000'000'000);
        EXPECT_EQ(caption.text, c.text) << c.name;
        EXPECT_EQ(caption.amber, c.amber) << c.name;
        EXPECT_EQ(caption.failed, c.failed) << c.name;
    }
}

// A finished run's "just now" is its age when the caption is drawn, and the
// caption knows when that age next changes.
TEST(SongsPanelTexts, AFinishedRunTellsItsAge) {
    const qint64 endedMs = 1'700'000'000'000;
    SongImportStatus done;
    done.phase = SongImportPhase::success;
    done.message = QStringLiteral("+3 new · just now");
    done.at = QDateTime::fromMSecsSinceEpoch(endedMs);
    const SourceSyncStatus inSync{10, 12, 2, 0};
    // Ages are rounded down to whole minutes, hours or days, and the wait runs to the next whole
    // unit. At 13 minutes and 5 seconds the caption says 13 min, and 55 seconds remain until it
    // says 14. At 59'999 ms the wait is 1 ms, which leads exactly to the next row.
    struct Case {
        qint64 ageMs;
        QString text;
        qint64 untilNextMs;
    } cases[] = {
        {0, "+3 new · just now", 60'000},
        {59'999, "+3 new · just now", 1},
        {60'000, "+3 new · 1 min ago", 60'000},
        {13 * 60'000 + 5'000, "+3 new · 13 min ago", 55'000},
        {60 * 60'000, "+3 new · 1 h ago", 3'600'000},
        {23 * 3'600'000 + 1, "+3 new · 23 h ago", 3'599'999},
        {24 * 3'600'000, "+3 new · 1 day ago", 86'400'000},
        {3 * 86'400'000, "+3 new · 3 days ago", 86'400'000},
    };
    // Text and wait are checked at the same moment, because a redraw timed by the wait must find a
    // new text.
    for (const Case& c : cases) {
        EXPECT_EQ(sourceCaption(done, inSync, endedMs + c.ageMs).text, c.text) << c.ageMs;
        EXPECT_EQ(msUntilCaptionAges(done, endedMs + c.ageMs), c.untilNextMs) << c.ageMs;
    }
    // A negative age reads as "just now" instead of giving a negative number of minutes.
    EXPECT_EQ(sourceCaption(done, inSync, endedMs - 5'000).text, "+3 new · just now")
        << "a clock set back";

    // Messages that tell no time, and runs of no known end, stay as they are.
    SongImportStatus note = done;
    note.message = QStringLiteral("No songs found in this folder");
    EXPECT_EQ(sourceCaption(note, inSync, endedMs + 600'000).text, *note.message);
    // No value means the caption will not change with time, so no redraw needs to be planned.
    EXPECT_EQ(msUntilCaptionAges(note, endedMs), std::nullopt);
    SongImportStatus undated = done;
    // Without an end time the age cannot be known, so the stored "just now" stays even ten minutes
    // later.
    undated.at.reset();
    EXPECT_EQ(sourceCaption(undated, inSync, endedMs + 600'000).text, "+3 new · just now");
    EXPECT_EQ(msUntilCaptionAges(undated, endedMs), std::nullopt);
}

TEST(SongsPanelTexts, SyncTooltipsNameWhatIsMissing) {
    EXPECT_EQ(missingFromLibrary(SourceSyncStatus{10, 12, 0}), 2);
    EXPECT_EQ(missingFromLibrary(SourceSyncStatus{10, 12, 2}), 0);
    // 1 - 0 - 5 would be -4. Skipped files can outnumber those on disk, and the result is held at
    // 0.
    EXPECT_EQ(missingFromLibrary(SourceSyncStatus{0, 1, 5}), 0) << "never below 0";
    EXPECT_EQ(missingFromLibrary(std::nullopt), 0);
    // The first line depends on the number missing: above 0 it names the count, at 0 it offers a
    // plain sync. The long-press line is the same in both.
    EXPECT_EQ(syncTooltip(SongSource::freeshow, 2),
              "Tap to sync — 2 songs on disk not in library yet\n"
              "Long-press: full disk scan (skips cache)");
    EXPECT_EQ(syncTooltip(SongSource::propresenter, 0),
              "Sync — add new songs from ProPresenter\nLong-press: full disk scan (skips cache)");
    EXPECT_EQ(overrideTooltip(SongSource::easyworship),
              "Override — wipe and re-sync all EasyWorship songs");
}

TEST(SongsPanelChunks, ItemsNumberChunksAcrossSectionsAndSkipEmptyLabels) {
    // One label is present, one absent and one empty, and the last two must both give no heading.
    const std::vector<songs::SongSection> sections{
        {QStringLiteral("Verse 1"), 0, QStringLiteral("a\nb\nc")},
        {std::nullopt, 1, QStringLiteral("d\ne\nf\ng")},
        {QString(), 2, QStringLiteral("h")}};
    // With two lines to a chunk, "a\nb\nc" becomes "a\nb" and "c", because a chunk never reaches
    // into the next section. Numbers run on through the whole song, from 0 to 4, and a heading
    // carries -1 so that it uses up none.
    const std::vector<SectionItem> expected{{true, "Verse 1", -1}, {false, "a\nb", 0},
                                            {false, "c", 1},       {false, "d\ne", 2},
                                            {false, "f\ng", 3},    {false, "h", 4}};
    EXPECT_EQ(songSectionItems(sections, 2), expected);
    // Six items but five chunks, since the heading is not counted.
    EXPECT_EQ(chunkCount(expected), 5);
}

TEST(SongsPanelChunks, ArrowTargetsStayWithinTheSong) {
    // Five chunks have the numbers 0 to 4. With nothing selected, down starts at the first and up
    // at the last. At either end the target stays where it is and does not wrap around.
    struct Case {
        std::optional<int> current;
        bool down;
        int target;
    } cases[] = {{std::nullopt, true, 0},
                 {std::nullopt, false, 4},
                 {2, true, 3},
                 {2, false, 1},
                 {4, true, 4},
                 {0, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(arrowTarget(c.current, 5, c.down), c.target)
            << c.current.value_or(-1) << (c.down ? " down" : " up");
}

} // namespace
} // namespace qv::songs_panel
