/*
 * Reduces RTF to plain lines by a chain of text replacements, with no real RTF parser behind it.
 * stripRtf first cuts the groups that hold no lyrics, then decodes character escapes and line
 * breaks, then removes the control words that are left, and last tidies the lines and decodes HTML
 * entities. The order matters, as each step relies on what the ones before have taken away.
 * Character codes from escapes and entities meet in codePoint, which throws for those beyond
 * Unicode's range.
 */
#include "features/songs/import/rtf_text.h"

#include "base/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace qv::songs {

namespace {

// Windows-1252 at 0x80..0x9F; 0 marks the five codes it leaves undefined,
// which keep their own number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// 0x92, for instance, is entry 18 of the table and becomes U+2019, the curly apostrophe.
QChar cp1252ToUnicode(int code) {
    if (code >= 0x80 && code <= 0x9F && kCp1252High[code - 0x80] != 0)
        return QChar(kCp1252High[code - 0x80]);
    return QChar(char16_t(code));
}

QString codePoint(qint64 code) {
    if (code < 0 || code > 0x10FFFF)
        throw FormatError(QStringLiteral("Character code out of range: %1").arg(code));
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

// Cuts every group that opens with "{" + destination, counting every brace
// (escaped or not) to find its end; a group that never closes stays. The kept
// text is copied once: cutting groups out in place moves the rest of the text
// for each of them, which a body of many small groups turns quadratic.
QString stripGroupsByDestination(QString text, std::initializer_list<const char*> destinations) {
    // One pass for each destination, over what the earlier passes left. The name is matched as a
    // prefix, so "{\headerl" is cut along with "{\header".
    for (const char* destination : destinations) {
        const QString opener = u'{' + QString::fromLatin1(destination);
        QString kept;
        bool cut = false;
        qsizetype copied = 0;
        for (;;) {
            const qsizetype start = text.indexOf(opener, copied);
            if (start < 0)
                break;
            int depth = 0;
            qsizetype end = -1;
            for (qsizetype i = start; i < text.size(); ++i) {
                if (text.at(i) == u'{') {
                    ++depth;
                } else if (text.at(i) == u'}') {
                    // The scan starts on the group's own brace, so depth 1 at a closing brace
                    // means that this one ends the group: "a{\fonttbl{\f0 X;}}b" becomes "ab",
                    // with the inner group gone too.
                    if (depth == 1) {
                        end = i;
                        break;
                    }
                    --depth;
                }
            }
            // Without an end there is no telling what belongs to the group, so this pass stops and
            // the text from there on is kept.
            if (end < 0)
                break;
            if (!cut)
                kept.reserve(text.size());
            cut = true;
            kept += QStringView(text).mid(copied, start - copied);
            copied = end + 1;
        }
        if (cut) {
            kept += QStringView(text).mid(copied);
            text = std::move(kept);
        }
    }
    return text;
}

// Builds the result from the stretches between matches and what replace returns for each match.
// Replaced text is not searched again: "&amp;lt;" becomes "&lt;" and stays so.
template <typename Replace>
QString replaceEach(const QString& text, const QRegularExpression& re, Replace replace) {
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replace(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString collapseLines(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        line.replace(blanks, QStringLiteral(" "));
        // Also takes off the carriage return that a CR LF line end leaves behind after the split.
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(u'\n');
}

// Keys are in lower case, because the lookup lowers the name it has found.
const QHash<QString, QString>& entityNames() {
    static const QHash<QString, QString> names{
        {"quot", "\""},      {"apos", "'"},        {"amp", "&"},        {"lt", "<"},
        {"gt", ">"},         {"nbsp", " "},        {"copy", "\u00A9"},  {"reg", "\u00AE"},
        {"trade", "\u2122"}, {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
        {"lsquo", "\u2018"}, {"rsquo", "\u2019"},  {"ldquo", "\u201C"}, {"rdquo", "\u201D"},
    };
    return names;
}

} // namespace

QString stripRtf(const QString& input) {
    if (input.isEmpty())
        return {};
    // Lyrics are kilobytes; a huge body is a damaged or hostile file, and
    // cutting its groups one by one would take quadratic time.
    if (input.size() > kMaxRtfChars)
        throw FormatError(QStringLiteral("RTF text too long (%1 characters)").arg(input.size()));
    // Whole groups go before anything is decoded or removed: later the control words that mark
    // them would be gone, and font names or colour lists would stay among the lyrics.
    QString text =
        stripGroupsByDestination(input, {"\\fonttbl", "\\colortbl", "\\stylesheet", "\\info",
                                         "\\pict", "\\object", "\\header", "\\footer"});
    text = stripGroupsByDestination(text, {"\\*"});

    static const QRegularExpression hex(QStringLiteral("\\\\'([0-9a-fA-F]{2})"));
    text = replaceEach(text, hex, [](const QRegularExpressionMatch& m) {
        const int code = m.captured(1).toInt(nullptr, 16);
        return QString(code <= 0x7F ? QChar(char16_t(code)) : cp1252ToUnicode(code));
    });
    static const QRegularExpression unicode(QStringLiteral("\\\\u(-?\\d{1,10})\\??"));
    text = replaceEach(text, unicode, [](const QRegularExpressionMatch& m) {
        qint64 code = m.captured(1).toLongLong();
        if (code < 0)
            code += 65536;
        return codePoint(code);
    });
    // The word boundary keeps "\pard" from being read as "\par"; it falls to the control word step
    // below.
    static const QRegularExpression paragraph(QStringLiteral("\\\\(?:par|line)\\b"));
    text.replace(paragraph, QStringLiteral("\n"));
    static const QRegularExpression tab(QStringLiteral("\\\\tab\\b"));
    text.replace(tab, QStringLiteral(" "));
    text.replace(QStringLiteral("\\~"), QStringLiteral(" "));
    text.replace(QStringLiteral("\\_"), QStringLiteral("-"));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    text.replace(QStringLiteral("\\{"), QStringLiteral("{"));
    text.replace(QStringLiteral("\\}"), QStringLiteral("}"));
    // Takes the one space that ends a control word as well, so "\fs24 Amazing" leaves "Amazing".
    // It has to follow the steps for breaks, tabs and Unicode, whose escapes it would otherwise
    // delete unread.
    static const QRegularExpression controlWord(QStringLiteral("\\\\[a-zA-Z]+-?\\d* ?"));
    text.remove(controlWord);
    // Only the backslash goes; the line feed after it stays and still splits the lines in
    // collapseLines.
    static const QRegularExpression lineBackslash(QStringLiteral("\\\\(?=[\\r\\n])"));
    text.remove(lineBackslash);
    text.remove(u'{');
    text.remove(u'}');
    // Entities come last, so a line feed or blanks written as entities are not collapsed any more.
    return decodeHtmlEntities(collapseLines(text));
}

QString decodeHtmlEntities(const QString& text) {
    if (text.isEmpty() || !text.contains(u'&'))
        return text;
    static const QRegularExpression entity(QStringLiteral("&(#x?[0-9a-fA-F]+|[a-zA-Z]+);"));
    return replaceEach(text, entity, [](const QRegularExpressionMatch& m) -> QString {
        const QString body = m.captured(1);
        if (!body.startsWith(u'#'))
            return entityNames().value(body.toLower(), m.captured(0));
        bool ok = false;
        const qint64 code = body.startsWith(QLatin1String("#x")) ? body.mid(2).toLongLong(&ok, 16)
                                                                 : body.mid(1).toLongLong(&ok, 10);
        // Covers digits that do not parse, such as "&#1F;" without its x, and numbers too long for
        // a qint64; these stay as written. "&#x110000;" does parse and makes codePoint throw.
        if (!ok || code < 1)
            return m.captured(0);
        return codePoint(code);
    });
}

} // namespace qv::songs
