#pragma once

// A small paginating PDF writer over libharu: sections of paragraphs laid out
// on A4 pages with a header and a "Page n / N" footer, in the standard
// Helvetica fonts (never embedded). Two passes: the first lays every section
// out into pages, the second draws them with the known page count.

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

namespace qv::studio::pdf {

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kMargin = 40;

struct ParagraphStyle {
    double size = 11;
    bool bold = false;
    QRgb color = 0xFF111827;
    double spaceBefore = 0;
    double spaceAfter = 0;
    // Letter spacing in points.
    double charSpace = 0;
    // Extra space between the wrapped lines of one paragraph.
    double lineExtra = 0;
};

struct Paragraph {
    QString text;
    ParagraphStyle style;
    double indent = 0;
    // Above 0: an empty vertical space of this height instead of text.
    double space = 0;
};

struct Section {
    // Drawn in the header of every page of the section.
    QString label;
    QString subtitle;
    QList<Paragraph> body;
};

// The document's bytes; its information dictionary carries title. Every
// section starts on a new page; a section with an empty body still gets one
// page with its header and footer. Throws qv::Error when libharu fails.
QByteArray writePdf(const QString& title, const QList<Section>& sections);

} // namespace qv::studio::pdf
