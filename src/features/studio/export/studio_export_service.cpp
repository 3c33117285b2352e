/*
 * Builds the PDF or Word document for a set of generations and saves it under a dated name. Each
 * export method makes one section per generation, has the matching writer turn them into bytes in
 * memory, and ends in saveFile. That method finds the folder, composes the name and replaces the
 * target in one step. Since the bytes exist before the folder is even looked up, a writer that
 * throws leaves the disk untouched.
 */
#include "features/studio/export/studio_export_service.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/studio/export/docx_document.h"
#include "features/studio/export/export_lines.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace qv::studio {

namespace {

using pdf::Paragraph;
using pdf::ParagraphStyle;

//                                         size  bold   colour      before after chars extra
constexpr ParagraphStyle kDocTitle{16, true, 0xFF0F172A, 0, 2};
constexpr ParagraphStyle kHeading{13, true, 0xFF0F172A, 14, 4};
constexpr ParagraphStyle kLabel{9.5, true, 0xFF334155, 8, 1, 0.4};
constexpr ParagraphStyle kBody{11, false, 0xFF111827, 2, 1, 0, 2};
constexpr ParagraphStyle kBodyBold{11, true, 0xFF111827, 6, 1};
constexpr ParagraphStyle kVerseRef{10.5, true, 0xFF0284C7, 3, 0};
constexpr ParagraphStyle kVerseText{10.5, false, 0xFF334155, 1, 2, 0, 2};
// Height in points of the blank paragraph that stands for a gap line.
constexpr double kGap = 6;
// An item row: its label, 2 pt, its text, 8 pt below.
constexpr ParagraphStyle kRowLabel{9.5, true, 0xFF334155, 0, 2, 0.4};
constexpr ParagraphStyle kRowText{11, false, 0xFF111827, 0, 8, 0, 2};

ParagraphStyle styleOf(K kind) {
    switch (kind) {
    case K::docTitle:
        return kDocTitle;
    case K::heading:
        return kHeading;
    case K::label:
        return kLabel;
    case K::body:
        return kBody;
    case K::bodyBold:
        return kBodyBold;
    case K::verseRef:
        return kVerseRef;
    case K::verseText:
    // pdfSection turns gaps into blank space before asking for a style, so this case only
    // completes the switch.
    case K::gap:
        break;
    }
    return kVerseText;
}

// Without a panel the title is for the file of the whole selection. The punctuation is plain ASCII
// because the PDF writer's title keeps Latin-1 only: a long dash, as in the Word titles, would
// come out as "?".
QString pdfTitle(const QString& slug, const std::optional<StudioPanel>& panel) {
    QString title = QStringLiteral("QuorVantis Studio: ");
    return panel ? title + panelLabel(*panel) + QStringLiteral(" (") + slug + QLatin1Char(')')
                 : title + slug;
}

// Makes a relative folder absolute against the current directory and removes "." and ".." parts,
// so that the path returned to the caller is absolute.
QString writable(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

ExportFolders ExportFolders::system() {
    // Both lookups run at each export, not when the service is made. Qt reports an unknown
    // location as an empty string, which becomes "no value" here.
    return {[]() -> std::optional<QString> {
                const QString path =
                    QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
                return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
            },
            [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }};
}

StudioPanel panelOf(const StudioGeneration& generation) {
    // The fallback also decides the layout: a generation with an unknown slug is written as item
    // rows, like quotes, and counts as quotes in tabGenerations.
    return panelFromSlug(generation.panel).value_or(StudioPanel::quotes);
}

pdf::Section StudioExportService::pdfSection(StudioPanel panel, const StudioGeneration& generation,
                                             const QString& subtitle) {
    pdf::Section section{panelLabel(panel), subtitle, {}};
    // An outline that exists but has no lines still returns from this branch, giving a section
    // with an empty body. Only a missing outline leads to the item rows below.
    if (const auto lines = exportlines::outlineLines(panel, generation)) {
        for (const Line& l : *lines) {
            // A gap carries its height in space, and the page layout then ignores the paragraph's
            // text and style.
            if (l.kind == K::gap)
                section.body.append(Paragraph{{}, {}, 0, kGap});
            else
                section.body.append(Paragraph{l.text, styleOf(l.kind), l.indent});
        }
        return section;
    }
    for (const StudioContentItem& item : generation.items) {
        // Two paragraphs make one row; the space after the text style separates it from the next
        // row.
        section.body.append(Paragraph{exportlines::kindLabel(item.kind).toUpper(), kRowLabel});
        section.body.append(Paragraph{exportlines::itemText(item), kRowText});
    }
    return section;
}

QString StudioExportService::exportPdfPanel(const StudioGeneration& generation, StudioPanel panel,
                                            const std::optional<QString>& subtitle,
                                            const QString& slug) const {
    return exportPdfPanel(QList<StudioGeneration>{generation}, panel, subtitle, slug);
}

QString StudioExportService::exportPdfPanel(const QList<StudioGeneration>& generations,
                                            StudioPanel panel,
                                            const std::optional<QString>& subtitle,
                                            const QString& slug) const {
    QList<pdf::Section> sections;
    // Every section takes the label of the given panel, so an application list exported together
    // with quotes stands under the quotes label. The slug fills the header's second line when
    // there is no subtitle.
    for (const StudioGeneration& g : generations)
        sections.append(pdfSection(panel, g, subtitle.value_or(slug)));
    const QByteArray bytes = pdf::writePdf(pdfTitle(slug, panel), sections);
    return saveFile(bytes, QStringLiteral("pdf"), panelSlug(panel), slug);
}

QString StudioExportService::exportWordPanel(const StudioGeneration& generation, StudioPanel panel,
                                             const std::optional<QString>& subtitle,
                                             const QString& slug) const {
    return exportWordPanel(QList<StudioGeneration>{generation}, panel, subtitle, slug);
}

QString StudioExportService::exportWordPanel(const QList<StudioGeneration>& generations,
                                             StudioPanel panel,
                                             const std::optional<QString>& subtitle,
                                             const QString& slug) const {
    // The sections are built without the subtitle, so the document title is what carries it, or
    // the slug in its place.
    const QString title = panelLabel(panel) + QStringLiteral(" — ") + subtitle.value_or(slug);
    QList<QString> sections;
    for (const StudioGeneration& g : generations)
        sections.append(docx::sectionForPanel(panel, g));
    const QByteArray bytes = docx::build(title, sections);
    return saveFile(bytes, QStringLiteral("docx"), panelSlug(panel), slug);
}

QString StudioExportService::exportPdfAll(const QList<StudioGeneration>& generations,
                                          const std::optional<QString>& subtitle,
                                          const QString& slug) const {
    QList<pdf::Section> sections;
    // Here each generation brings its own panel, so labels and layouts differ from section to
    // section.
    for (const StudioGeneration& g : generations)
        sections.append(pdfSection(panelOf(g), g, subtitle.value_or(slug)));
    const QByteArray bytes = pdf::writePdf(pdfTitle(slug, std::nullopt), sections);
    return saveFile(bytes, QStringLiteral("pdf"), QStringLiteral("all"), slug);
}

QString StudioExportService::exportWordAll(const QList<StudioGeneration>& generations,
                                           const std::optional<QString>& subtitle,
                                           const QString& slug) const {
    QList<QString> sections;
    for (const StudioGeneration& g : generations)
        sections.append(docx::sectionForPanel(panelOf(g), g));
    const QString title = QStringLiteral("QuorVantis Studio — ") + subtitle.value_or(slug);
    return saveFile(docx::build(title, sections), QStringLiteral("docx"), QStringLiteral("all"),
                    slug);
}

QString StudioExportService::slugify(const QString& text) {
    // Static, so the pattern is compiled once and shared by all calls.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    // Lower case has to come first, because the pattern would replace capitals. "Grace & Truth:
    // Part 2!" becomes "grace-truth-part-2-", and the loops below take off the last "-". Accented
    // letters count as others: "Évangile" ends as "vangile".
    QString slug = text.toLower().replace(others, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug;
}

QString StudioExportService::fileName(const QString& extension, const QString& panelOrAll,
                                      const QString& slug, const QDate& date) {
    QString cleanSlug = slugify(slug);
    // Text in a script without a-z or digits leaves an empty slug, which would put two "-" side by
    // side in the name.
    if (cleanSlug.isEmpty())
        cleanSlug = QStringLiteral("sermon");
    // Only the slug is cleaned; panelOrAll and extension go in as they are, so callers must pass
    // plain name parts. Slug "Grace & Truth" with "all", 1 March 2026 and "pdf" ends in
    // "grace-truth-all-20260301.pdf".
    return QStringLiteral("quorvantis-studio-") + cleanSlug + QLatin1Char('-') + panelOrAll +
           QLatin1Char('-') + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') +
           extension;
}

QString StudioExportService::_folder() const {
    std::optional<QString> folder;
    try {
        // A lookup that is not set, gives nothing, gives an empty path or throws leads to the
        // documents folder in each case.
        folder = folders_.downloads ? folders_.downloads() : std::nullopt;
    } catch (...) {
        // A platform that cannot say where Downloads is leaves the documents folder.
    }
    // The documents lookup is the last resort, so an exception from it is not caught and an empty
    // answer ends the export.
    if (!folder || folder->isEmpty())
        folder = folders_.documents();
    if (folder->isEmpty())
        throw StateError("no folder to save the export in");
    const QString path = writable(*folder);
    // mkpath creates missing parents as well and succeeds when the folder already exists.
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("cannot create the folder %1").arg(path));
    return path;
}

QString StudioExportService::saveFile(const QByteArray& bytes, const QString& extension,
                                      const QString& panelOrAll, const QString& slug) const {
    const QString folder = _folder();
    // The day in the name is the user's local calendar day, so near midnight it can differ from
    // the UTC date. A second export of the same slug and panel on that day replaces the first.
    const QDate today = qv::now().toLocalTime().date();
    const QString path = QDir(folder).filePath(fileName(extension, panelOrAll, slug, today));
    // Written beside and renamed over the old file: a failed write keeps it.
    QSaveFile file(path);
    // The order matters: a short write counts as a failure and stops before commit, the call that
    // renames the temporary file over the target. Without a commit QSaveFile discards what was
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return path;
}

} // namespace qv::studio
