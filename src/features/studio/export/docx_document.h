#pragma once

// A minimal WordprocessingML package: the content types, the package and
// document relationships and one document part of plain paragraphs, each a
// single run. The XML is written on one line, without styles or settings.

#include "features/studio/export/export_lines.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qv::studio::docx {

struct ParaStyle {
    bool bold = false;
    // Six hex digits without "#".
    std::optional<QString> color;
    int indentTwips = 0;
    int halfPoints = 20;
};

// "&", "<" and ">" escaped, in that order; characters that XML cannot carry
// at all are left out, since one of them would make the file unreadable.
QString escape(const QString& text);
// One paragraph of one run.
QString para(const QString& text, const ParaStyle& style = {});
// The paragraph of one outline line.
QString line(const Line& line);
// Points to twips, rounding half away from zero.
int twips(double points);
// The panel's label, then its outline lines or, for quotes and applications,
// a label and a text paragraph per item.
QString sectionForPanel(StudioPanel panel, const StudioGeneration& generation);
// The text of word/document.xml: the title, then every non-empty section.
QString documentXml(const QString& title, const QList<QString>& sections);

struct Entry {
    QString name;
    QByteArray content;
};
// The four entries of the package, in their order.
QList<Entry> packageEntries(const QString& documentXml);
// A deflated ZIP archive of the entries, in order, built in memory. Throws
// qv::Error when libzip fails.
QByteArray zip(const QList<Entry>& entries);
// The whole DOCX file.
QByteArray build(const QString& title, const QList<QString>& sections);

} // namespace qv::studio::docx
