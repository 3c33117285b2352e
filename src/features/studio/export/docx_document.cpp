/*
 * Builds a DOCX file in memory: paragraphs are written as XML strings, joined into one document
 * part and packed with three fixed parts into a ZIP archive. Sections come from sectionForPanel,
 * which takes its lines from exportlines, and build then runs documentXml, packageEntries and zip
 * in turn. Text is escaped in para alone, so whatever goes through it must be raw, and whatever is
 * joined around it must already be XML. The archive code follows libzip's ownership rules, and
 * failures leave as qv::Error.
 */
#include "features/studio/export/docx_document.h"

#include "base/errors.h"

#include <QList>

#include <cmath>
#include <zip.h>

namespace qv::studio::docx {

namespace {

const QString kDeclaration =
    QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kRelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// The characters XML 1.0 permits: of the control characters below 0x20 only tab, line feed and
// carriage return, and neither the surrogates D800 to DFFF nor FFFE and FFFF.
bool xmlAllowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The Override is needed because the xml default gives only a generic type, and a word processor
// looks for the main document type on word/document.xml.
QString contentTypes() {
    return kDeclaration +
           QStringLiteral(
               R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
               R"(<Default Extension="xml" ContentType="application/xml"/>)"
               R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
               R"(</Types>)");
}

// Readers find the main document through this relationship, so its Target must agree with the
// entry name in packageEntries.
QString packageRelationships() {
    return kDeclaration + QStringLiteral(R"(<Relationships xmlns=")") + kRelationshipsNs +
           QStringLiteral(
               R"("><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
}

// Empty, because the document part refers to no other part.
QString documentRelationships() {
    return kDeclaration + QStringLiteral(R"(<Relationships xmlns=")") + kRelationshipsNs +
           QStringLiteral(R"("/>)");
}

// Sizes are in half-points, so 22 prints at 11 points. Only the body and verse kinds use the
// indent; title, heading and label stay at the margin whatever the line says. A gap leaves the
// switch and gets the plain style at the end.
ParaStyle styleOf(K kind, double indent) {
    const int ind = twips(indent);
    switch (kind) {
    case K::docTitle:
        return {true, std::nullopt, 0, 30};
    case K::heading:
        return {true, std::nullopt, 0, 26};
    case K::label:
        return {true, QStringLiteral("334155"), 0, 19};
    case K::body:
        return {false, std::nullopt, ind, 22};
    case K::bodyBold:
        return {true, std::nullopt, ind, 22};
    case K::verseRef:
        return {true, QStringLiteral("0284C7"), ind, 21};
    case K::verseText:
        return {false, QStringLiteral("334155"), ind, 21};
    case K::gap:
        break;
    }
    return {false, std::nullopt, 0, 20};
}

[[noreturn]] void zipFailed(const char* step, zip_error_t* error) {
    // The message is composed before zip_error_fini, since the string from zip_error_strerror
    // belongs to the error.
    const QString message =
        QStringLiteral("DOCX archive failed while %1: %2")
            .arg(QLatin1String(step), QString::fromUtf8(zip_error_strerror(error)));
    zip_error_fini(error);
    throw Error(message);
}

// Must run after zip_close, when the buffer source holds the finished archive. The size is found
// by seeking to the end, and a read that returns fewer bytes than that counts as a failure.
QByteArray readAll(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    if (zip_source_open(source) < 0)
        zipFailed("reading the archive", zip_source_error(source));
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    QByteArray bytes(qsizetype(std::max<zip_int64_t>(size, 0)), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(source, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(source);
    if (size < 0 || read != size)
        zipFailed("reading the archive", zip_source_error(source));
    return bytes;
}

} // namespace

QString escape(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    // Going by code points lets a character outside the basic plane pass whole; taken as UTF-16
    // units, its two surrogates would both be refused.
    for (char32_t c : text.toUcs4())
        if (xmlAllowed(c))
            clean.append(QString::fromUcs4(&c, 1));
    // The ampersand has to go first: done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    return clean.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// A twip is a twentieth of a point, so an indent of 14 points gives 280.
int twips(double points) {
    return int(std::round(points * 20));
}

// The element order follows the schema: paragraph properties before the run, run properties before
// the text, and within them bold, colour, size. The colour is inserted unescaped, so it must be
// plain hex digits.
QString para(const QString& text, const ParaStyle& style) {
    QString xml = QStringLiteral("<w:p>");
    if (style.indentTwips >= 1)
        xml += QStringLiteral(R"(<w:pPr><w:ind w:left="%1"/></w:pPr>)").arg(style.indentTwips);
    xml += QStringLiteral("<w:r><w:rPr>");
    if (style.bold)
        xml += QStringLiteral("<w:b/>");
    if (style.color)
        xml += QStringLiteral(R"(<w:color w:val="%1"/>)").arg(*style.color);
    xml += QStringLiteral(R"(<w:sz w:val="%1"/></w:rPr>)").arg(style.halfPoints);
    // Without xml:space="preserve" a reader may strip spaces at the start and end of the text.
    xml += QStringLiteral(R"(<w:t xml:space="preserve">)") + escape(text) +
           QStringLiteral("</w:t></w:r></w:p>");
    return xml;
}

QString line(const Line& l) {
    return para(l.kind == K::gap ? QString() : l.text, styleOf(l.kind, l.indent));
}

QString sectionForPanel(StudioPanel panel, const StudioGeneration& generation) {
    QString xml = para(panelLabel(panel), {true, std::nullopt, 0, 28});
    // An outline with no lines still counts as an outline and leaves just the label; only a
    // missing one leads to the item-by-item layout below.
    if (const auto lines = exportlines::outlineLines(panel, generation)) {
        for (const Line& l : *lines)
            xml += line(l);
        return xml;
    }
    for (const StudioContentItem& item : generation.items) {
        xml += para(exportlines::kindLabel(item.kind), {true, QStringLiteral("334155"), 0, 19});
        xml += para(exportlines::itemText(item), {false, std::nullopt, 0, 20});
    }
    return xml;
}

// Sections are inserted as finished XML and must come from para or its callers, while the title is
// raw text that para escapes.
QString documentXml(const QString& title, const QList<QString>& sections) {
    QString xml =
        kDeclaration +
        QStringLiteral(
            R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)");
    xml += para(title, {true, std::nullopt, 0, 32});
    for (const QString& section : sections)
        if (!section.isEmpty())
            xml += section;
    return xml + QStringLiteral("</w:body></w:document>");
}

// The UTF-8 conversion has to match the encoding named in kDeclaration.
QList<Entry> packageEntries(const QString& document) {
    return {
        {QStringLiteral("[Content_Types].xml"), contentTypes().toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRelationships().toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRelationships().toUtf8()},
        {QStringLiteral("word/document.xml"), document.toUtf8()},
    };
}

QByteArray zip(const QList<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        zipFailed("starting the archive", &error);
    // Kept past zip_close, which would otherwise free it with the archive.
    zip_source_keep(target);
    // ZIP_TRUNCATE starts an empty archive instead of trying to read one from the buffer.
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        zipFailed("opening the archive", &error);
    }
    for (const Entry& e : entries) {
        // The bytes stay alive in entries until zip_close has read them.
        zip_source_t* source =
            zip_source_buffer(archive, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0 ||
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0) {
            // Once zip_file_add succeeds the archive owns the source and zip_discard releases it,
            // so it is freed here only when adding failed.
            if (index < 0)
                zip_source_free(source);
            // The code is copied out first because zip_discard destroys the archive together with
            // its error.
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
            zip_discard(archive);
            zip_source_free(target);
            zipFailed("adding an entry", &error);
        }
    }
    // Compression and writing happen here, not in zip_file_add. A failed close leaves the archive
    // open, so it still has to be discarded.
    if (zip_close(archive) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
        zip_discard(archive);
        zip_source_free(target);
        zipFailed("closing the archive", &error);
    }
    QByteArray bytes;
    // The kept reference to target is still held here, so it must be released even when reading
    // throws.
    try {
        bytes = readAll(target);
    } catch (...) {
        zip_source_free(target);
        throw;
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

QByteArray build(const QString& title, const QList<QString>& sections) {
    return zip(packageEntries(documentXml(title, sections)));
}

} // namespace qv::studio::docx
