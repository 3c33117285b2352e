/*
 * Builds a JSON array of insert operations for a copied verse and leaves inserting them to the
 * caller. Colour and weight go on the text operations, while alignment goes on the line breaks,
 * since in a delta a line's format is carried by the line feed that ends it. Both line breaks are
 * written in every case, so a verse without a reference starts with an empty line.
 */
#include "features/notes_panel/note_verse_ops.h"

#include "features/verses/widgets/kjv_formatted_text.h"

namespace qv::notes_panel {

namespace {

using display_settings::TextAlign;

// The lowest weight written as bold: 600 is, 500 is not.
constexpr int kBoldFrom = 600;

Json lineBreak(TextAlign align) {
    Json op{{"insert", "\n"}};
    switch (align) {
    case TextAlign::right:
        op["attributes"] = Json{{"align", "right"}};
        break;
    case TextAlign::center:
        op["attributes"] = Json{{"align", "center"}};
        break;
    case TextAlign::justify:
        op["attributes"] = Json{{"align", "justify"}};
        break;
    // Left is expressed by having no align attribute at all.
    case TextAlign::left:
        break;
    }
    return op;
}

Json textOp(const QString& text, const Json& attributes) {
    Json op{{"insert", toStd(text)}};
    if (!attributes.empty())
        op["attributes"] = attributes;
    return op;
}

} // namespace

QString noteHexColor(display_settings::Argb color) {
    // The mask drops the alpha and the padding keeps leading zeros: 0xFF00AB10 becomes "#00ab10".
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

Json inlineNoteAttributes(const display_settings::TextStyleSettings& style) {
    Json attributes = Json::object();
    attributes["color"] = toStd(noteHexColor(style.color));
    if (style.fontWeight >= kBoldFrom)
        attributes["bold"] = true;
    if (style.italic)
        attributes["italic"] = true;
    if (style.underline)
        attributes["underline"] = true;
    return attributes;
}

Json buildNoteVerseOps(const verses::CopiedVerse& verse,
                       const display_settings::DisplaySettings& settings) {
    Json ops = Json::array();
    if (!verse.reference.isEmpty())
        ops.push_back(textOp(verse.reference, inlineNoteAttributes(settings.reference)));
    ops.push_back(lineBreak(settings.reference.textAlign));
    const Json verseAttributes = inlineNoteAttributes(settings.verse);
    for (const Json& run : verses::kjvVerseToOps(verse.verseText, settings.showKjvItalics)) {
        Json attributes = verseAttributes;
        const auto marks = run.find("attributes");
        // A run's mark can only add italic; a verse style that is already italic stays so for
        // every run.
        if (marks != run.end() && marks->value("italic", false))
            attributes["italic"] = true;
        ops.push_back(textOp(fromStd(run["insert"].get<std::string>()), attributes));
    }
    ops.push_back(lineBreak(settings.verse.textAlign));
    return ops;
}

} // namespace qv::notes_panel
