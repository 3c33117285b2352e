/*
 * Checks an export from the selected sessions and their stored generations to the file on disk. A
 * state yields the slug, the subtitle and the generations to write, and runExport has a service
 * write them as one PDF or Word file into a folder. The helpers build such states by hand;
 * sessions must be selected before a generation is stored, since its key is made from them. Later
 * tests read the files back to check names, section order and replacement, and the last ones cover
 * folders that are absent or cannot be made.
 */
#include "base/errors.h"
#include "document_tools.h"
#include "features/studio/export/studio_export_run.h"
#include "studio_generations.h"
#include "support/fake_time_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using test::generation;
using test::item;

// Leaves started_at out when no time is given; an empty text is passed on as it stands, which is a
// case of its own below.
StudioTranscript transcript(const char* id, const char* title, const char* startedAt = nullptr) {
    Json j{{"id", id}, {"title", title}};
    if (startedAt)
        j["started_at"] = startedAt;
    return StudioTranscript::fromJson(j);
}

StudioState selecting(QStringList ids) {
    StudioState s;
    s.selectedSessionIds = std::move(ids);
    return s;
}

// The key comes from the ids selected at this moment, so select first. Storing again for the same
// panel replaces the earlier generation, which the tests use to change a status.
void store(StudioState& s, StudioPanel panel, StudioGeneration g) {
    s.generationsBySignature.insert(StudioState::signatureFor(panel, s.selectedSessionIds), g);
}

class StudioExportRunTest : public ::testing::Test {
protected:
    // Built from a local date and time, so the day is the 1st in whatever zone the test runs; the
    // file names below depend on it.
    StudioExportRunTest() {
        // 2026-03-01 12:00 local time.
        time.setNowMs(QDateTime(QDate(2026, 3, 1), QTime(12, 0)).toMSecsSinceEpoch());
    }
    StudioExportService service() {
        const QString path = downloads.path();
        return StudioExportService(ExportFolders{[path] { return std::optional<QString>(path); },
                                                 [] { return QString(); }});
    }
    QStringList files() const { return QDir(downloads.path()).entryList(QDir::Files); }

    qv::test::FakeTimeSource time;
    QTemporaryDir downloads;
};

TEST(TranscriptSlugTest, Rules) {
    // Evening comes first in the list, but a1 sorts before b7; the order of the list matters only
    // when the selected id is not found in it.
    const QList<StudioTranscript> list{transcript("b7", "Evening"),
                                       transcript("a1", "Sunday Morning: Grace & Truth!"),
                                       transcript("0123456789", ""), transcript("p", "?!..")};
    struct Case {
        const char* name;
        QStringList selected;
        bool loaded;
        QString slug;
    };
    // A title is put in small letters, with each run of other characters turned into one hyphen
    // and none left at the ends: "Sunday Morning: Grace & Truth!" gives
    // sunday-morning-grace-truth. An untitled sermon uses the first 8 characters of its id.
    // Without a loaded list the id stands alone, also cut to 8.
    const Case cases[] = {
        {"first sorted id's title", {"b7", "a1"}, true, "sunday-morning-grace-truth"},
        {"untitled", {"0123456789"}, true, "sermon-01234567"},
        {"only punctuation", {"p"}, true, "sermon"},
        {"not listed: the list's first", {"zz"}, true, "evening"},
        {"nothing selected", {}, true, "unknown"},
        {"list not loaded", {"b7", "a1"}, false, "a1"},
        {"not loaded, long id", {"0123456789"}, false, "01234567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transcriptSlug(selecting(c.selected), c.loaded ? &list : nullptr), c.slug)
            << c.name;
    // An empty list counts like one not loaded: the id is cut from ten characters to eight.
    const QList<StudioTranscript> empty;
    EXPECT_EQ(transcriptSlug(selecting({"abcdefghij"}), &empty), "abcdefgh");
}

TEST(ExportSubtitleTest, LatestStartOfTheSelectionInItsOwnZone) {
    const QList<StudioTranscript> list{
        transcript("a", "A", "2026-02-22T10:00:00Z"),
        // Later, and 21:00 UTC on the 1st although its offset says the 2nd.
        transcript("b", "B", "2026-03-02T02:00:00+05:00"),
        transcript("c", "C", "2026-04-01T10:00:00Z"), // not selected
        transcript("d", "D", "")};
    // Sessions a and b start on 22 February and 1 March, so b wins; d has an empty start and is
    // passed over.
    EXPECT_EQ(exportSubtitle(selecting({"a", "b", "d"}), &list), QString("Sermon: Sun 1 Mar 2026"));
    EXPECT_EQ(exportSubtitle(selecting({"a"}), &list), QString("Sermon: Sun 22 Feb 2026"));
    EXPECT_EQ(exportSubtitle(selecting({"d"}), &list), std::nullopt);
    EXPECT_EQ(exportSubtitle(selecting({"a"}), nullptr), std::nullopt);
}

TEST(ExportChoicesTest, ActiveGenerationAndTheAllOrder) {
    StudioState s = selecting({"a1"});
    EXPECT_FALSE(activeGeneration(s));
    // The tab is still quotes, and the application generation answers for it because quotes has
    // none yet. Once both exist, quotes is returned from either tab.
    store(s, StudioPanel::application, generation("application", Json::array(), "running"));
    EXPECT_EQ(activeGeneration(s)->panel, "application") << "any status";
    store(s, StudioPanel::quotes, generation("quotes", Json::array()));
    EXPECT_EQ(activeGeneration(s)->panel, "quotes");
    s.activeTab = StudioPanel::application;
    EXPECT_EQ(activeGeneration(s)->panel, "quotes");
    s.activeTab = StudioPanel::summary;
    EXPECT_FALSE(activeGeneration(s));

    // Stored in mixed order, with a failed devotional and with application now complete in place
    // of the running one, so the result shows both the fixed order and the filter.
    store(s, StudioPanel::bibleStudy, generation("bible_study", Json::array()));
    store(s, StudioPanel::summary, generation("summary", Json::array()));
    store(s, StudioPanel::devotional, generation("devotional", Json::array(), "failed"));
    store(s, StudioPanel::application, generation("application", Json::array()));
    QStringList order;
    for (const auto& g : completeGenerations(s))
        order << g.panel;
    EXPECT_EQ(order, (QStringList{"quotes", "application", "summary", "bible_study"}));
    EXPECT_TRUE(completeGenerations(selecting({})).isEmpty());
}

TEST_F(StudioExportRunTest, NamedAfterTheSermonAndReplacedTheSameDay) {
    const QList<StudioTranscript> list{transcript("a1", "Sunday Morning: Grace & Truth!")};
    StudioState s = selecting({"a1"});
    s.activeTab = StudioPanel::summary;
    store(s, StudioPanel::summary, test::longSummary(3));
    const QString slug = transcriptSlug(s, &list);

    const auto path = runExport(s, &list, ExportFormat::pdf, ExportMode::panel, slug, service());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path,
              QDir(downloads.path())
                  .filePath("quorvantis-studio-sunday-morning-grace-truth-summary-20260301.pdf"));
    // Sixty points instead of three, so the text tells which export is in the file.
    store(s, StudioPanel::summary, test::longSummary(60));
    const auto again = runExport(s, &list, ExportFormat::pdf, ExportMode::panel, slug, service());
    EXPECT_EQ(again, path);
    EXPECT_EQ(files().size(), 1) << files().join(", ").toStdString();
    EXPECT_TRUE(test::pdfText(*path).contains("60. Point number 60"))
        << "the later export replaced it";

    // The next day and the other format both change the name, so the earlier PDF is not replaced.
    time.setNowMs(QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toMSecsSinceEpoch());
    runExport(s, &list, ExportFormat::docx, ExportMode::panel, slug, service());
    EXPECT_TRUE(
        files().contains("quorvantis-studio-sunday-morning-grace-truth-summary-20260302.docx"));
}

TEST_F(StudioExportRunTest, AHostileIdStaysInsideTheFolder) {
    StudioState s = selecting({"x/../../"});
    s.activeTab = StudioPanel::summary;
    store(s, StudioPanel::summary, test::longSummary(1));
    // The id has exactly eight characters and no list is loaded, so the slug is the raw id,
    // slashes and dots included.
    const QString slug = transcriptSlug(s, nullptr);
    EXPECT_EQ(slug, "x/../../");
    // The slug is reduced when the file name is formed: only x is left here, and ../.. leaves
    // nothing, so sermon stands in.
    const auto path = runExport(s, nullptr, ExportFormat::docx, ExportMode::panel, slug, service());
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(downloads.path()).absoluteFilePath());
    EXPECT_EQ(files(), (QStringList{"quorvantis-studio-x-summary-20260301.docx"}));
    EXPECT_EQ(StudioExportService::fileName("pdf", "all", "../..", QDate(2026, 3, 1)),
              "quorvantis-studio-sermon-all-20260301.pdf");
}

TEST_F(StudioExportRunTest, AllPanelsWithQuotesAndApplicationWriteTwoSectionsQuotesFirst) {
    StudioState s = selecting({"a1"});
    // Application is stored first, yet quotes must fill page 1. Both sections carry the same
    // title, so the item text tells them apart.
    store(s, StudioPanel::application,
          generation("application", Json::array({item("a", "application", "Apply it")})));
    store(s, StudioPanel::quotes,
          generation("quotes", Json::array({item("q", "quote", "Quote it")})));
    const auto path = runExport(s, nullptr, ExportFormat::pdf, ExportMode::all, "a1", service());
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith("quorvantis-studio-a1-all-20260301.pdf"));
    const QStringList page1 = test::nonEmptyLines(test::pdfText(*path, 1));
    const QStringList page2 = test::nonEmptyLines(test::pdfText(*path, 2));
    EXPECT_EQ(page1.first(), "Quotes & Application");
    EXPECT_TRUE(page1.contains("Quote it"));
    EXPECT_EQ(page2.first(), "Quotes & Application");
    EXPECT_TRUE(page2.contains("Apply it"));
}

// The tab is titled for both lists: its export holds both, quotes first, in
// either format; a list not yet complete stays out.
TEST_F(StudioExportRunTest, TheQuotesAndApplicationTabExportsBothListsQuotesFirst) {
    StudioState s = selecting({"a1"});
    s.activeTab = StudioPanel::application;
    store(s, StudioPanel::quotes,
          generation("quotes", Json::array({item("q1", "quote", "Grace is free"),
                                            item("q2", "quote", "Faith hears")})));
    store(s, StudioPanel::application,
          generation("application", Json::array({item("a1", "application", "Call one friend"),
                                                 item("a2", "application", "Pray daily")})));

    const auto pdf = runExport(s, nullptr, ExportFormat::pdf, ExportMode::panel, "a1", service());
    ASSERT_TRUE(pdf);
    // The name says quotes although the application tab is open.
    EXPECT_TRUE(pdf->endsWith("quorvantis-studio-a1-quotes-20260301.pdf"));
    const QString pdfText = test::pdfText(*pdf);
    for (const char* text : {"Grace is free", "Faith hears", "Call one friend", "Pray daily"})
        EXPECT_TRUE(pdfText.contains(text)) << text << " in\n" << pdfText.toStdString();
    EXPECT_LT(pdfText.indexOf("Faith hears"), pdfText.indexOf("Call one friend"));

    const auto word = runExport(s, nullptr, ExportFormat::docx, ExportMode::panel, "a1", service());
    ASSERT_TRUE(word);
    // A Word file is a zip archive; -p writes the named part to standard output instead of
    // unpacking it.
    const QString xml = test::runTool("unzip", {"-p", *word, "word/document.xml"}).out;
    for (const char* text : {"Grace is free", "Faith hears", "Call one friend", "Pray daily"})
        EXPECT_TRUE(xml.contains(text)) << text;
    EXPECT_LT(xml.indexOf("Faith hears"), xml.indexOf("Call one friend"));
    EXPECT_EQ(xml.count("Quotes &amp; Application"), 3) << "the title and both sections";

    // Replaces the complete application list under the same key, so that quotes alone are left to
    // export.
    store(s, StudioPanel::application, generation("application", Json::array(), "running"));
    const auto quotesOnly =
        runExport(s, nullptr, ExportFormat::docx, ExportMode::panel, "a1", service());
    ASSERT_TRUE(quotesOnly);
    EXPECT_FALSE(test::runTool("unzip", {"-p", *quotesOnly, "word/document.xml"})
                     .out.contains("Pray daily"));
}

TEST_F(StudioExportRunTest, NothingToExportWritesNothing) {
    StudioState s = selecting({"a1"});
    store(s, StudioPanel::summary, generation("summary", Json::array(), "running"));
    // The open tab is quotes, for which nothing is stored; in the all mode the summary is left out
    // because it is still running.
    EXPECT_FALSE(runExport(s, nullptr, ExportFormat::pdf, ExportMode::panel, "a1", service()));
    EXPECT_FALSE(runExport(s, nullptr, ExportFormat::pdf, ExportMode::all, "a1", service()));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(StudioExportRunTest, WithoutDownloadsTheDocumentsFolderIsCreatedAndUsed) {
    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath("Documents/deep");
    const auto g = generation("summary", Json::array());
    const StudioExportService none(
        ExportFolders{[] { return std::optional<QString>(); }, [documents] { return documents; }});
    const QString path = none.exportPdfPanel(g, StudioPanel::summary, std::nullopt, "s");
    EXPECT_EQ(QFileInfo(path).absolutePath(), documents);
    // A lookup that throws is treated like one that finds no folder, and the export goes on to the
    // documents folder.
    const StudioExportService failing(
        ExportFolders{[]() -> std::optional<QString> { throw StateError("no downloads"); },
                      [documents] { return documents; }});
    EXPECT_EQ(QFileInfo(failing.exportWordPanel(g, StudioPanel::summary, std::nullopt, "s"))
                  .absolutePath(),
              documents);
}

TEST_F(StudioExportRunTest, AFolderThatCannotBeMadeIsAFailure) {
    QFile blocker(downloads.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is a plain file, so no folder can be made there, whatever rights the
    // test runs with.
    const QString inside = downloads.filePath("file/sub");
    const StudioExportService blocked(ExportFolders{
        [inside] { return std::optional<QString>(inside); }, [] { return QString(); }});
    EXPECT_THROW(blocked.exportPdfPanel(generation("summary", Json::array()), StudioPanel::summary,
                                        std::nullopt, "s"),
                 Error);
}

} // namespace
} // namespace qv::studio
