/*
 * Exports generations to real PDF files in a temporary folder and reads them back with the command
 * line tools pdfinfo, pdffonts, pdftotext and qpdf. The tests look at the file from outside:
 * title, page count and size, fonts, the text of each page and the position of words. A section
 * opens with its title and a subtitle, and the page footer counts through the whole file. The
 * encoding of text to the fonts' character set is tested first, on its own.
 */
#include "base/errors.h"
#include "document_tools.h"
#include "features/studio/export/pdf_document.h"
#include "features/studio/export/studio_export_service.h"
#include "features/studio/export/win_ansi.h"
#include "studio_generations.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using test::generation;
using test::item;
using test::nonEmptyLines;
using test::pdfText;
using test::runTool;

class PdfExportTest : public ::testing::Test {
protected:
    // Captures the path by value, so the returned service does not depend on the fixture's
    // members; the folder itself is removed when the fixture goes.
    StudioExportService service() {
        const QString path = dir.path();
        return StudioExportService(ExportFolders{[path] { return std::optional<QString>(path); },
                                                 [] { return QString(); }});
    }
    QTemporaryDir dir;
};

TEST(WinAnsiTest, EncodesTheWindowsLatinSetAndMarksTheRest) {
    // The tab becomes a space, and characters beyond Latin-1 take their single Windows byte, such
    // as 0x97 for the dash.
    EXPECT_EQ(toWinAnsi(QString::fromUtf8("Grace — “truth” € é\tx")),
              QByteArray("Grace \x97 \x93truth\x94 \x80 \xE9 x"));
    EXPECT_EQ(toWinAnsi(QString::fromUtf8("e\xCC\x81")), QByteArray("\xE9")) << "composed first";
    // The emoji is two UTF-16 units but gives one question mark, and the control character is
    // dropped, which leaves the trailing space.
    EXPECT_EQ(toWinAnsi(QString::fromUtf8("Ω 😀 \x01")), QByteArray("? ? "));
}

TEST_F(PdfExportTest, ATwoPageSummaryReadsBackWithItsHeaderFooterAndFonts) {
    const QString path = service().exportPdfPanel(test::longSummary(14), StudioPanel::summary,
                                                  QString("Sermon: Sun 1 Mar 2026"), "slug");
    const auto info = runTool("pdfinfo", {path});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(
        info.out.contains(QRegularExpression("Title:\\s+QuorVantis Studio: Summary \\(slug\\)\n")))
        << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+2\n"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+595.28 x 841.89 pts")))
        << info.out.toStdString();

    const auto fonts = runTool("pdffonts", {path});
    // pdffonts prints two heading lines first. In each row the two "no" columns matched below say
    // that the font is neither embedded nor subset.
    const QStringList rows = nonEmptyLines(fonts.out).mid(2);
    QStringList names;
    for (const QString& row : rows) {
        names << row.section(' ', 0, 0);
        EXPECT_TRUE(row.contains(QRegularExpression("Type 1\\s+WinAnsi\\s+no\\s+no")))
            << row.toStdString();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"Helvetica", "Helvetica-Bold"}));

    const QStringList page1 = nonEmptyLines(pdfText(path, 1));
    const QStringList page2 = nonEmptyLines(pdfText(path, 2));
    // Stops here on a short page, since the lines below are read by index.
    ASSERT_GE(page1.size(), 4);
    ASSERT_GE(page2.size(), 4);
    EXPECT_EQ(page1.first(), "Summary");
    EXPECT_EQ(page1[1], "Sermon: Sun 1 Mar 2026");
    EXPECT_EQ(page1[2], "Grace upon grace");
    EXPECT_EQ(page1.last(), "Page 1 / 2");
    EXPECT_EQ(page2.first(), "Summary") << "the header repeats";
    EXPECT_EQ(page2[1], "Sermon: Sun 1 Mar 2026");
    EXPECT_EQ(page2.last(), "Page 2 / 2");
    EXPECT_TRUE(pdfText(path).contains("14. Point number 14"));

    const auto check = runTool("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors found"));
}

TEST_F(PdfExportTest, AllPanelsNumberPagesThroughTheFileEachSectionOnItsOwnPage) {
    const auto quotes = generation(
        "quotes",
        Json::array(
            {item("q", "quote", QString::fromUtf8("Grace — and “truth” é").toStdString().c_str(),
                  nullptr, nullptr, "John 1:17"),
             item("u", "unknown_kind", "Ω")}));
    // This summary fills two pages, so with the quotes page the file has three and its numbers run
    // from 1 / 3 to 3 / 3.
    const auto summary = test::longSummary(14);
    const QString path = service().exportPdfAll({quotes, summary}, std::nullopt, "sunday");
    EXPECT_TRUE(path.endsWith(".pdf"));
    EXPECT_TRUE(QFileInfo(path).fileName().contains("-all-"));
    EXPECT_TRUE(runTool("pdfinfo", {path})
                    .out.contains(QRegularExpression("Title:\\s+QuorVantis Studio: sunday\n")));
    const QStringList page1 = nonEmptyLines(pdfText(path, 1));
    EXPECT_EQ(page1.first(), "Quotes & Application");
    EXPECT_EQ(page1[1], "sunday") << "the slug stands in for a missing subtitle";
    EXPECT_EQ(page1[2], "QUOTE");
    EXPECT_EQ(page1[3], QString::fromUtf8("Grace — and “truth” é (John 1:17)"));
    EXPECT_EQ(page1[4], "UNKNOWN_KIND");
    EXPECT_EQ(page1[5], "?") << "characters outside the fonts' set are written as ?";
    EXPECT_EQ(page1.last(), "Page 1 / 3");
    EXPECT_EQ(nonEmptyLines(pdfText(path, 2)).first(), "Summary");
    EXPECT_EQ(nonEmptyLines(pdfText(path, 2)).last(), "Page 2 / 3");
    EXPECT_EQ(nonEmptyLines(pdfText(path, 3)).last(), "Page 3 / 3");
    EXPECT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
}

TEST_F(PdfExportTest, LongParagraphsWrapAndSplitAcrossPages) {
    QString words;
    for (int i = 0; i < 1200; ++i)
        words += QString("word%1 ").arg(i);
    const QString unbroken(300, 'W');
    const auto g = generation(
        "summary", Json::array({item("s", "summary", (words + unbroken).toStdString().c_str())}));
    const QString path = service().exportPdfPanel(g, StudioPanel::summary, std::nullopt, "s");
    const auto info = runTool("pdfinfo", {path});
    EXPECT_TRUE(info.out.contains(QRegularExpression("Pages:\\s+[3-9]\n")))
        << info.out.toStdString();
    // Turns line and page breaks into single spaces, so words can be searched across them.
    const QString text = pdfText(path).simplified();
    EXPECT_TRUE(text.contains("word0 word1 word2"));
    EXPECT_TRUE(text.contains("word1199"));
    // Every word arrives once, in order, whatever page it landed on.
    qsizetype at = 0;
    // Samples 13 words, from word0 to word1164 in steps of 97. The trailing space keeps word97
    // from matching word970, and a missing word gives -1, which is below at and fails.
    for (int i = 0; i < 1200; i += 97) {
        const qsizetype next = text.indexOf(QString("word%1 ").arg(i), at);
        ASSERT_GE(next, at) << i;
        at = next;
    }
    // Capital W occurs only in the unbroken run, as the other words are written with a small w.
    EXPECT_EQ(text.count('W'), 300) << "a word wider than the line is cut, not lost";
    // Lines stay inside the text width: A4 less two 40 pt margins.
    const auto bbox = runTool("pdftotext", {"-bbox", path, "-"}).out;
    // With -bbox, pdftotext writes each word with its box; the right edge may reach 555.28 pt plus
    // half a point of slack.
    QRegularExpression xMax("xMax=\"([0-9.]+)\"");
    for (auto it = xMax.globalMatch(bbox); it.hasNext();)
        EXPECT_LE(it.next().captured(1).toDouble(), 595.28 - 40 + 0.5);
}

TEST_F(PdfExportTest, AnEmptySectionStillGetsItsPage) {
    const QString path = service().exportPdfPanel(generation("summary", Json::array()),
                                                  StudioPanel::summary, std::nullopt, "e");
    EXPECT_TRUE(runTool("pdfinfo", {path}).out.contains(QRegularExpression("Pages:\\s+1\n")));
    // With no items, what remains is the title, the slug used as subtitle and the footer.
    EXPECT_EQ(nonEmptyLines(pdfText(path)), (QStringList{"Summary", "e", "Page 1 / 1"}));
}

} // namespace
} // namespace qv::studio
