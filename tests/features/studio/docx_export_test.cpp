/*
 * Checks the Word export from single paragraphs up to a finished package. The paragraph tests
 * compare generated XML with strings built by run(), while the export tests write a .docx into a
 * temporary folder and read it back with unzip, zipinfo and LibreOffice. The exact comparisons pin
 * markup, order and sizes; the conversion to PDF shows that a word processor accepts the result.
 */
#include "document_tools.h"
#include "features/studio/export/docx_document.h"
#include "features/studio/export/studio_export_service.h"
#include "studio_generations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using test::generation;
using test::item;
using test::runTool;

// Builds the expected XML of one paragraph with one run. Nothing is escaped here, so callers pass
// text as it stands in the XML, "Q&amp;A" for "Q&A". An empty ppr leaves no paragraph properties
// at all.
QString run(const char* style, const char* text, const char* ppr = "") {
    return QString("<w:p>%1<w:r><w:rPr>%2</w:rPr><w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
        .arg(ppr, style, text);
}

class DocxExportTest : public ::testing::Test {
protected:
    // The first folder callback yields the test's temporary directory, so exports land there and
    // vanish with the fixture. The path is captured by value because the callback runs after this
    // method has returned.
    StudioExportService service() {
        const QString path = dir.path();
        return StudioExportService(ExportFolders{[path] { return std::optional<QString>(path); },
                                                 [] { return QString(); }});
    }
    QString unzipped(const QString& docx, const QString& entry) {
        // unzip reads entry names as patterns: "[" and "]" must be escaped.
        QString pattern = entry;
        // For example "[Content_Types].xml" becomes "\[Content_Types\].xml"; unescaped, the
        // brackets would match one single character from the set.
        pattern.replace("[", "\\[").replace("]", "\\]");
        return runTool("unzip", {"-p", docx, pattern}).out;
    }
    QTemporaryDir dir;
};

TEST(DocxTest, ParagraphsEscapingAndTwips) {
    // Quotes and the line break stay as they are, since the text goes into element content and not
    // into an attribute.
    EXPECT_EQ(docx::escape("Q&A <x> \"it's\"\n"), "Q&amp;A &lt;x&gt; \"it's\"\n");
    EXPECT_EQ(docx::escape(QString("a") + QChar(0x01) + QChar(0x0B) + "b"), "ab")
        << "characters XML cannot carry are left out";
    // A point is 20 twips, so 14 gives 280. Below, 0.025 gives exactly half a twip, which rounds
    // to 1, and its negative to -1.
    EXPECT_EQ(docx::twips(14), 280);
    EXPECT_EQ(docx::twips(28), 560);
    EXPECT_EQ(docx::twips(0.025), 1) << "half away from zero";
    EXPECT_EQ(docx::twips(-0.025), -1);
    // The indent is given in points and written in twips, while w:sz counts half points: 22 is 11
    // point text.
    EXPECT_EQ(docx::line(Line{K::body, "x", 14}),
              run("<w:sz w:val=\"22\"/>", "x", "<w:pPr><w:ind w:left=\"280\"/></w:pPr>"));
    // A zero indent writes no paragraph properties rather than an indent of 0.
    EXPECT_EQ(docx::line(Line{K::body, "x", 0}), run("<w:sz w:val=\"22\"/>", "x"));
    // A gap drops both its text and its indent and keeps an empty run, whose size sets the height
    // of the blank line.
    EXPECT_EQ(docx::line(Line{K::gap, "ignored", 14}), run("<w:sz w:val=\"20\"/>", ""));
    // A label ignores its indent of 28, whereas the verse text below turns the same 28 into 560
    // twips.
    EXPECT_EQ(docx::line(Line{K::label, "PRAYER", 28}),
              run("<w:b/><w:color w:val=\"334155\"/><w:sz w:val=\"19\"/>", "PRAYER"));
    EXPECT_EQ(docx::line(Line{K::verseText, "v", 28}),
              run("<w:color w:val=\"334155\"/><w:sz w:val=\"21\"/>", "v",
                  "<w:pPr><w:ind w:left=\"560\"/></w:pPr>"));
}

TEST_F(DocxExportTest, PackageEntriesGoldenDocumentAndAWordProcessorOpensIt) {
    const auto quotes = generation(
        "quotes", Json::array({item("q", "quote", "Q&A <x>", nullptr, nullptr, "John 3:16")}));
    const auto summary = generation(
        "summary", Json::array({item("t", "title", "Grace"),
                                item("m", "main_point", "Saved", "point", 1, "Eph 2:8"),
                                item("s", "sub_point", "By faith", "point", 1, "Rom 5:1")}));
    const QString path =
        service().exportWordAll({quotes, summary}, QString("Sermon: Sun 1 Mar 2026"), "slug");

    // -Z1 prints bare names in the order they are stored, so the comparison covers the order of
    // the entries as well as their presence.
    const auto list = runTool("unzip", {"-Z1", path});
    EXPECT_EQ(test::nonEmptyLines(list.out),
              (QStringList{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/document.xml"}));
    // zipinfo marks a deflated entry with def and a letter for the level. Four matches for four
    // entries means none was stored uncompressed.
    const auto verbose = runTool("zipinfo", {path});
    EXPECT_EQ(verbose.out.count(QRegularExpression(" def[NXFS] ")), 4) << verbose.out.toStdString();

    // The two panels treat references differently: a quote carries its reference in brackets in
    // the same paragraph, while summary points put it in a coloured paragraph of its own, indented
    // like its point.
    const QString golden =
        QString(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>") +
        run("<w:b/><w:sz w:val=\"32\"/>", "QuorVantis Studio — Sermon: Sun 1 Mar 2026") +
        run("<w:b/><w:sz w:val=\"28\"/>", "Quotes &amp; Application") +
        run("<w:b/><w:color w:val=\"334155\"/><w:sz w:val=\"19\"/>", "Quote") +
        run("<w:sz w:val=\"20\"/>", "Q&amp;A &lt;x&gt; (John 3:16)") +
        run("<w:b/><w:sz w:val=\"28\"/>", "Summary") + run("<w:b/><w:sz w:val=\"30\"/>", "Grace") +
        run("<w:b/><w:sz w:val=\"26\"/>", "Main points") +
        run("<w:b/><w:sz w:val=\"22\"/>", "1. Saved") +
        run("<w:b/><w:color w:val=\"0284C7\"/><w:sz w:val=\"21\"/>", "Eph 2:8") +
        run("<w:sz w:val=\"22\"/>", "a. By faith", "<w:pPr><w:ind w:left=\"280\"/></w:pPr>") +
        run("<w:b/><w:color w:val=\"0284C7\"/><w:sz w:val=\"21\"/>", "Rom 5:1",
            "<w:pPr><w:ind w:left=\"280\"/></w:pPr>") +
        "</w:body></w:document>";
    EXPECT_EQ(unzipped(path, "word/document.xml"), golden);
    EXPECT_EQ(
        unzipped(path, "_rels/.rels"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    EXPECT_TRUE(
        unzipped(path, "[Content_Types].xml")
            .startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"));

    // LibreOffice opens it: converted to PDF, its text carries the escaped
    // characters back and the em-dash title.
    QTemporaryDir profile;
    const QString out = dir.filePath("converted");
    // A private profile keeps the conversion apart from any LibreOffice already running, which
    // could otherwise take over the request or lock the profile.
    const auto convert =
        runTool("libreoffice", {"-env:UserInstallation=file://" + profile.path(), "--headless",
                                "--convert-to", "pdf", "--outdir", out, path});
    ASSERT_EQ(convert.exitCode, 0) << convert.err.toStdString();
    const QString pdf = QDir(out).filePath(QFileInfo(path).completeBaseName() + ".pdf");
    // The existence of the file is checked as well as the exit code, so a conversion that wrote
    // nothing is reported with the tool's own output.
    ASSERT_TRUE(QFile::exists(pdf)) << convert.out.toStdString() << convert.err.toStdString();
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("Q&A <x> (John 3:16)")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("QuorVantis Studio — Sermon: Sun 1 Mar 2026")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("a. By faith"));
}

TEST_F(DocxExportTest, OnePanelTitleAndName) {
    // With no title given, the heading is made from the panel's name and the slug, as the check on
    // the first paragraph shows.
    const auto g = generation("application", Json::array({item("a", "application", "Live it")}));
    const QString path =
        service().exportWordPanel(g, StudioPanel::application, std::nullopt, "slug");
    // The rest of the file name is left open; the test fixes the prefix and the extension.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("quorvantis-studio-slug-application-"));
    EXPECT_TRUE(path.endsWith(".docx"));
    const QString xml = unzipped(path, "word/document.xml");
    EXPECT_TRUE(xml.contains(run("<w:b/><w:sz w:val=\"32\"/>", "Quotes &amp; Application — slug")));
    EXPECT_TRUE(xml.contains(run("<w:sz w:val=\"20\"/>", "Live it")));
}

} // namespace
} // namespace qv::studio
