#include "base/errors.h"
#include "features/songs/import/rtf_text.h"

#include <QList>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

TEST(StripRtf, ReducesRtfToItsTextLines) {
    struct Case {
        const char* rtf;
        QString text;
    } cases[] = {
        {"", ""},
        {"\\pard\\plain Amazing grace\\par how sweet", "Amazing grace\nhow sweet"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}\\f0 A\\line B}", "A\nB"},
        {"\\'93Hi\\'94", "\u201CHi\u201D"},
        {"\\u8220?Hi\\u8221?", "\u201CHi\u201D"},
        {"\\u-4064?", QString(QChar(char16_t(61472)))},
        {"x\\'81y", "x\u0081y"}, // undefined in the code page: kept as its own number
        {"\\pard", ""},
        {"a\\tab b\\~c\\_d", "a b c-d"},
        {"\\{braces\\} and \\\\ back", "braces and \\ back"}, // every brace goes
        {"{\\*\\generator Writer;}Only this", "Only this"},
        {"  spaced    out  \\par\\par   \\par next", "spaced out\nnext"},
        {"Tom &AMP; Jerry", "Tom & Jerry"},
        {"{\\fonttbl unclosed Text", "unclosed Text"},
        {"a{\\*\\x}b{\\*{c}{\\*d}}e{\\*}f", "abef"},
        {"a{\\*}b{\\*{\\*}c", "ab\\*\\*c"}, // the second group never closes: it stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripRtf(QString::fromUtf8(c.rtf)), c.text) << c.rtf;
}

TEST(StripRtf, ABodyOfAMegabyteOfEmptyGroupsAfterOneCharacter) {
    // The shape that made cutting groups out one at a time quadratic (the
    // benchmark holds the time); every group goes, the character stays.
    QString body = QStringLiteral("A");
    while (body.size() + 5 <= kMaxRtfChars)
        body += QStringLiteral("{\\*}");
    EXPECT_EQ(stripRtf(body), "A");
    const qsizetype groups = (body.size() - 1) / 4;
    body.insert(1 + 4 * (groups / 2), u'x');
    EXPECT_EQ(stripRtf(body), "Ax") << "text between the groups stays";
    // The same groups before any text.
    body.remove(0, 1);
    body.append(u'B');
    EXPECT_EQ(stripRtf(body), "xB");
}

TEST(DecodeHtmlEntities, NamedAndNumericEntities) {
    struct Case {
        const char* in;
        QString out;
    } cases[] = {
        {"a&amp;b", "a&b"},
        {"&AMP;", "&"},
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#X41;", "&#X41;"},
        {"&#0;", "&#0;"},
        {"&#1F;", "&#1F;"},
        {"&nbsp;", " "},
        {"&hellip;&mdash;", "\u2026\u2014"},
        {"&unknown;", "&unknown;"},
        {"no entity", "no entity"},
        {"&ldquo;Hi&rdquo;", "\u201CHi\u201D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeHtmlEntities(QString::fromUtf8(c.in)), c.out) << c.in;
}

// A code point beyond Unicode fails the text (and so the file that holds it).
TEST(DecodeHtmlEntities, CodeBeyondUnicodeFails) {
    EXPECT_THROW(decodeHtmlEntities("&#x110000;"), FormatError);
    EXPECT_THROW(decodeHtmlEntities("&#99999999999;"), FormatError);
    EXPECT_THROW(stripRtf("\\u1114112?"), FormatError);
    EXPECT_THROW(stripRtf(QString(kMaxRtfChars + 1, u'a')), FormatError) << "size cap";
    EXPECT_EQ(stripRtf(QString(1000, u'a')).size(), 1000);
    EXPECT_EQ(decodeHtmlEntities("&#x10FFFF;").toUcs4().front(), 0x10FFFFu);
}

} // namespace
} // namespace qv::songs
