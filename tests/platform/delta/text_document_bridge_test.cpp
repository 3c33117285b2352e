/*
 * Tests the bridge between the delta model and a live QTextDocument, along with the selection
 * helpers that build and describe formatting. writeTextDocument fills the Qt document,
 * applyTextDocumentChange edits it in place, and readTextDocument turns it back into a Document.
 * The model serves as the reference: reading back must equal the original, or the original
 * composed with the same change. formatTextChange supplies many of the deltas, and it takes the
 * current document because it has to find the breaks of the lines a range touches.
 */
#include "base/errors.h"
#include "platform/delta/attribute_values.h"
#include "platform/delta/json_equal.h"
#include "platform/delta/json_text.h"
#include "platform/delta/selection_format.h"
#include "platform/delta/text_document_bridge.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace qv;
using namespace qv::delta;

namespace {

using qv::delta::test::j;

Document doc(const char* ops) {
    return Document::fromJson(j(ops));
}

// Uses a fresh QTextDocument and default options, so whatever comes back must have been stored in
// the Qt document itself.
Document roundTrip(const Document& document) {
    QTextDocument text;
    writeTextDocument(text, document, {});
    return readTextDocument(text);
}

// Every attribute the toolbar writes, both colour forms, justify, both list
// kinds, an embed, attributes nobody here knows, and characters Qt would take
// for paragraph breaks: read back exactly, key order included.
TEST(TextDocumentBridgeTest, DocumentsComeBackExactly) {
    const char* cases[] = {
        R"([{"insert":"\n"}])",
        R"([{"insert":"Plain text\n"}])",
        R"([{"insert":"B","attributes":{"bold":true}},{"insert":"I","attributes":{"italic":true}},{"insert":"U","attributes":{"underline":true}},{"insert":"\n"}])",
        R"([{"insert":"a","attributes":{"font":"sans-serif"}},{"insert":"b","attributes":{"font":"serif"}},{"insert":"c","attributes":{"font":"monospace"}},{"insert":"d","attributes":{"font":"ibarra-real-nova"}},{"insert":"e","attributes":{"font":"square-peg"}},{"insert":"f","attributes":{"font":"nunito"}},{"insert":"g","attributes":{"font":"pacifico"}},{"insert":"h","attributes":{"font":"roboto-mono"}},{"insert":"\n"}])",
        R"([{"insert":"s","attributes":{"size":"16"}},{"insert":"m","attributes":{"size":"20"}},{"insert":"l","attributes":{"size":"24"}},{"insert":"x","attributes":{"size":"28"}},{"insert":"\n"}])",
        R"([{"insert":"red","attributes":{"color":"#FF112233","background":"#80FFEE00"}},{"insert":"white","attributes":{"color":"#ffffff","bold":true}},{"insert":"\n"}])",
        R"([{"insert":"L"},{"insert":"\n","attributes":{"align":"left"}},{"insert":"C"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"R"},{"insert":"\n","attributes":{"align":"right"}},{"insert":"J"},{"insert":"\n","attributes":{"align":"justify"}}])",
        R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"two"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"first"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"second"},{"insert":"\n","attributes":{"list":"ordered","align":"center"}},{"insert":"after\n"}])",
        R"([{"insert":"see "},{"insert":{"image":"https://example.org/a.png"},"attributes":{"width":"120"}},{"insert":{"video":"v"}},{"insert":" here\n"}])",
        R"([{"insert":"link","attributes":{"link":"https://example.org","strike":true}},{"insert":"Title"},{"insert":"\n","attributes":{"header":2}},{"insert":"\n","attributes":{"bold":true,"align":"center"}}])",
        R"([{"insert":"a\rb\u2029c\u2028d \ud83d\ude4f\ufffc\n"}])",
        R"([{"insert":"z","attributes":{"underline":true,"color":"#0a0b0c","bold":true}},{"insert":"\n","attributes":{"list":"checked"}}])",
        R"([{"insert":"\n\n\nx"},{"insert":"\n","attributes":{"indent":2,"list":"bullet"}},{"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}}])",
        // Values from outside that name nothing Qt draws.
        R"([{"insert":"line"},{"insert":"\n","attributes":{"list":""}},{"insert":"item"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"x"},{"insert":"\n","attributes":{"list":""}}])",
        R"([{"insert":"huge","attributes":{"size":1e308}},{"insert":"big","attributes":{"size":"3e9"}},{"insert":"tiny","attributes":{"size":"1e-9"}},{"insert":"\n"}])",
    };
    for (const char* c : cases) {
        const Document original = doc(c);
        const Json back = roundTrip(original).toJson();
        // Compares dumped text, which is stricter than jsonEquals: a reordered key or a size that
        // went from number to string would fail. The right side is the parsed document's own JSON,
        // so normalisation on reading does not count as a difference.
        EXPECT_EQ(back.dump(), original.toJson().dump()) << c;
    }
}

TEST(TextDocumentBridgeTest, QtShowsTheAttributes) {
    QTextDocument text;
    writeTextDocument(
        text,
        doc(R"([{"insert":"B","attributes":{"bold":true,"color":"#FF112233","size":"24"}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"c"},{"insert":"\n","attributes":{"list":"bullet"}}])"),
        {.pixelSize = 16});
    const QTextBlock first = text.begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat bold = first.begin().fragment().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    // The colour attribute has alpha first, so FF is the opacity and 11, 22, 33 are red, green and
    // blue.
    EXPECT_EQ(bold.foreground().color(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(bold.property(QTextFormat::FontPixelSize).toInt(), 24);
    const QTextBlock a = first.next();
    const QTextBlock b = a.next();
    const QTextBlock c = b.next();
    ASSERT_NE(a.textList(), nullptr);
    EXPECT_EQ(a.textList(), b.textList());
    // Sharing a list is what gives "b" the number 2; "c" is next to it but of another kind, so it
    // must get a list of its own.
    EXPECT_EQ(a.textList()->itemText(b), QStringLiteral("2."));
    ASSERT_NE(c.textList(), nullptr);
    EXPECT_NE(c.textList(), a.textList());
    EXPECT_EQ(c.textList()->format().style(), QTextListFormat::ListDisc);
    // The option sets the document's default font, while the run above keeps its explicit 24.
    EXPECT_EQ(text.defaultFont().pixelSize(), 16);
}

// Whatever change the model makes, the QTextDocument made by it reads back as
// the model's document composed with the change.
TEST(TextDocumentBridgeTest, ChangesApplyInPlaceAsTheModelComposesThem) {
    // The delta is applied twice from the same start, once to the Qt document and once to the
    // model, so one entry needs no expected result of its own.
    struct Case {
        const char* name;
        const char* document;
        Delta change;
    };
    // Positions used by the deltas below: "Hello " is 0 to 5, "world" 6 to 10, the centred break
    // 11, "Next" 12 to 15 and the bullet break 16, for a length of 17.
    const char* centred =
        R"([{"insert":"Hello "},{"insert":"world","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"Next"},{"insert":"\n","attributes":{"list":"bullet"}}])";
    // Must be the same document the cases start from, since formatTextChange computes retains from
    // its line positions.
    const Document centredDoc = doc(centred);
    // Deleting a break is the delicate case, because the joined line takes the attributes of the
    // break that remains. Retaining 11 and removing 1 leaves "Hello worldNext" as a bullet line
    // that is no longer centred. Retaining 3 and removing 10 takes out positions 3 to 12 and
    // leaves "Helext", again on the bullet break.
    const std::vector<Case> cases = {
        {"typed text inherits nothing", centred, Delta().retain(3).insert("ZZ")},
        {"a break inside a centred line", centred,
         Delta().retain(2).insert("\n", j(R"({"align":"right"})"))},
        {"a plain break inside a centred line", centred, Delta().retain(8).insert("\n")},
        {"a deleted break joins lines", centred, Delta().retain(11).remove(1)},
        {"a delete across lines", centred, Delta().retain(3).remove(10)},
        {"bold over a range", centred, Delta().retain(1).retain(4, j(R"({"bold":true})"))},
        {"bold removed", centred, Delta().retain(6).retain(5, j(R"({"bold":null})"))},
        {"lists on two lines", centred,
         formatTextChange(centredDoc, 2, 12, j(R"({"list":"ordered"})"))},
        {"list removed", centred, formatTextChange(centredDoc, 13, 0, j(R"({"list":null})"))},
        {"inline over lines", centred,
         formatTextChange(centredDoc, 0, 15, j(R"({"color":"#FF112233","italic":true})"))},
        {"an embed in and out", centred,
         Delta().retain(5).insertEmbed(j(R"({"image":"x"})")).retain(2).remove(1)},
        {"raw characters", centred,
         Delta().retain(1).insert(QStringLiteral("\r\u2029"), j(R"({"bold":true})"))},
        {"replace a range with lines", centred,
         replaceChange(3, 4,
                       Delta()
                           .insert("A", j(R"({"color":"#ffffff"})"))
                           .insert("\n", j(R"({"align":"center"})"))
                           .insert("B"))},
        {"whole note aligned", centred,
         formatTextChange(centredDoc, 0, centredDoc.length() - 1, j(R"({"align":"right"})"))},
        {"all lines cleared", centred,
         formatTextChange(centredDoc, 0, centredDoc.length() - 1,
                          j(R"({"align":null,"list":null,"bold":null})"))},
        {"into an empty document", R"([{"insert":"\n"}])",
         Delta().insert("a\nb", j(R"({"underline":true})"))},
        {"list continued below",
         R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b\n"}])",
         formatTextChange(
             doc(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b\n"}])"),
             2, 0, j(R"({"list":"bullet"})"))},
    };
    for (const Case& c : cases) {
        const Document before = doc(c.document);
        QTextDocument text;
        writeTextDocument(text, before, {});
        // Drops the undo history of the initial fill. Otherwise isUndoAvailable could be true
        // because of the writing, and the final check that nothing is left to undo would not
        // measure the change alone.
        text.clearUndoRedoStacks();
        applyTextDocumentChange(text, c.change);
        // Composing in the model gives the wanted result independently of Qt.
        const Document expected = before.compose(c.change);
        const Document got = readTextDocument(text);
        EXPECT_TRUE(jsonEquals(got.toJson(), expected.toJson()))
            << c.name << "\n got " << got.toJson().dump() << "\nwant " << expected.toJson().dump();
        // One undo step takes it all back.
        EXPECT_TRUE(text.isUndoAvailable()) << c.name;
        // A single undo must restore the start and leave the stack empty, so text edits, formats
        // and list changes all have to sit in one edit block.
        text.undo();
        EXPECT_TRUE(jsonEquals(readTextDocument(text).toJson(), before.toJson())) << c.name;
        EXPECT_FALSE(text.isUndoAvailable()) << c.name;
    }
}

TEST(TextDocumentBridgeTest, ListsFollowTheLinesAfterChanges) {
    QTextDocument text;
    const Document before = doc(R"([{"insert":"a\nb\nc\n"}])");
    writeTextDocument(text, before, {});
    // The range 0 to 4 stops before the last break at 5, yet "c" becomes an item too: a line
    // attribute goes to each line the range touches, wherever its break lies.
    applyTextDocumentChange(text, formatTextChange(before, 0, 5, j(R"({"list":"ordered"})")));
    const QTextBlock a = text.begin();
    ASSERT_NE(a.textList(), nullptr);
    EXPECT_EQ(a.next().textList(), a.textList());
    EXPECT_EQ(a.next().next().textList(), a.textList());
    // The middle line leaves: the list splits and numbering starts again.
    applyTextDocumentChange(text,
                            formatTextChange(readTextDocument(text), 2, 0, j(R"({"list":null})")));
    // The handle a was taken before the second change and is used again here, so the test also
    // relies on the first block surviving the edit.
    EXPECT_EQ(a.next().textList(), nullptr);
    ASSERT_NE(a.next().next().textList(), nullptr);
    // The items on either side of a plain line may not keep sharing a list, or "c" would go on
    // from "a" as number 2.
    EXPECT_NE(a.next().next().textList(), a.textList());
    EXPECT_EQ(a.next().next().textList()->itemText(a.next().next()), QStringLiteral("1."));
}

// A deeper item ("indent") is a list of its own, one step further in; the
// items around it at the outer depth number on.
TEST(TextDocumentBridgeTest, DeeperItemsNestAndTheOuterListNumbersOn) {
    QTextDocument text;
    const Document before = doc(R"([{"insert":"a\nb\nc\n"}])");
    writeTextDocument(text, before, {});
    applyTextDocumentChange(text, formatTextChange(before, 0, 5, j(R"({"list":"ordered"})")));
    // Index 2 with length 0 is a bare cursor in "b", which is enough to reach that line's break.
    applyTextDocumentChange(text,
                            formatTextChange(readTextDocument(text), 2, 0, j(R"({"indent":1})")));
    const QTextBlock a = text.begin();
    const QTextBlock b = a.next();
    const QTextBlock c = b.next();
    ASSERT_NE(b.textList(), nullptr);
    // Depth belongs to the list in Qt, so an item cannot be moved in without leaving its list.
    // Meanwhile "c" must stay with "a" across the gap, and "b" starts at 1.
    EXPECT_NE(b.textList(), a.textList());
    EXPECT_EQ(b.textList()->format().indent(), a.textList()->format().indent() + 1);
    EXPECT_EQ(b.textList()->itemText(b), QStringLiteral("1."));
    EXPECT_EQ(c.textList(), a.textList());
    EXPECT_EQ(a.textList()->itemText(c), QStringLiteral("2."));
    EXPECT_TRUE(jsonEquals(
        readTextDocument(text).toJson(),
        j(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},{"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}}])")));
    // Back to the outer depth: one list again, numbered 1 to 3.
    applyTextDocumentChange(
        text, formatTextChange(readTextDocument(text), 2, 0, j(R"({"indent":null})")));
    // With the indent gone, "b" has to rejoin the outer list between its neighbours, which moves
    // "c" from 2 to 3.
    EXPECT_EQ(b.textList(), a.textList());
    EXPECT_EQ(c.textList(), a.textList());
    EXPECT_EQ(a.textList()->itemText(c), QStringLiteral("3."));
}

TEST(TextDocumentBridgeTest, ALineQtTookOutOfItsListLosesTheList) {
    QTextDocument text;
    writeTextDocument(
        text,
        doc(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet","align":"center"}}])"),
        {});
    QTextBlock block = text.begin();
    // Changes the Qt document behind the bridge's back, as an editor's own key handling can. The
    // line's stored list attribute is then out of date, and reading has to go by the actual list
    // membership while still keeping the alignment.
    block.textList()->remove(block);
    const Document read = readTextDocument(text);
    EXPECT_EQ(read.toJson().dump(),
              j(R"([{"insert":"a"},{"insert":"\n","attributes":{"align":"center"}}])").dump());
    // A later change does not put it back into a list.
    applyTextDocumentChange(text, Delta().retain(1).insert("b"));
    EXPECT_EQ(text.begin().textList(), nullptr);
    EXPECT_EQ(readTextDocument(text).toJson().dump(),
              j(R"([{"insert":"ab"},{"insert":"\n","attributes":{"align":"center"}}])").dump());
}

TEST(TextDocumentBridgeTest, TypingInQtKeepsTheRunsAttributes) {
    QTextDocument text;
    writeTextDocument(
        text,
        doc(R"([{"insert":"ab","attributes":{"bold":true,"link":"x"}},{"insert":"\n","attributes":{"list":"bullet"}}])"),
        {});
    // Edits through a plain cursor, without a delta. Qt copies the format of the neighbouring text
    // and block, so attributes it does not understand, such as "link", must travel inside those
    // formats to survive.
    QTextCursor cursor(&text);
    cursor.setPosition(1);
    cursor.insertText(QStringLiteral("Z"));
    // After the "Z" the text is "aZb", so 3 is the end of the line. The new block inherits the
    // bullet and "c" inherits the run's bold and link.
    cursor.setPosition(3);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("c"));
    EXPECT_TRUE(jsonEquals(
        readTextDocument(text).toJson(),
        j(R"([{"insert":"aZb","attributes":{"bold":true,"link":"x"}},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"c","attributes":{"bold":true,"link":"x"}},{"insert":"\n","attributes":{"list":"bullet"}}])")));
}

// Sizes from outside can be any number: Qt draws them within 1 to the
// largest size, never rounding past the integer range.
TEST(TextDocumentBridgeTest, SizesPastAnyScreenAreDrawnAtTheLargestSize) {
    struct Case {
        Json size;
        int pixels;
    };
    // 2147483648 is one more than the largest 32-bit int. "28" shows that an ordinary size passes
    // unchanged, and "1e-9" that a tiny one is raised to 1 and not left at 0.
    const Case cases[] = {{Json(1e308), kMaxPixelSize},
                          {Json("3e9"), kMaxPixelSize},
                          {Json(2147483648.0), kMaxPixelSize},
                          {Json("999.6"), kMaxPixelSize},
                          {Json("28"), 28},
                          {Json("1e-9"), 1}};
    for (const Case& c : cases) {
        QTextDocument text;
        // The single op has no final break; Document::fromJson adds it, so the text is the first
        // fragment of the first block.
        writeTextDocument(text,
                          Document::fromJson(Json::array(
                              {Json{{"insert", "a"}, {"attributes", {{"size", c.size}}}}})),
                          {});
        const QTextCharFormat run = text.begin().begin().fragment().charFormat();
        EXPECT_EQ(run.property(QTextFormat::FontPixelSize).toInt(), c.pixels) << c.size.dump();
    }
    QTextDocument text;
    // The default size comes from the options and not from an attribute, so it needs the same
    // limit.
    writeTextDocument(text, Document(), {.pixelSize = 1e308});
    EXPECT_EQ(text.defaultFont().pixelSize(), kMaxPixelSize);
}

TEST(TextDocumentBridgeTest, ChangesPastTheEndAreRefused) {
    QTextDocument text;
    writeTextDocument(text, doc(R"([{"insert":"ab\n"}])"), {});
    // The document is 3 long, and 2 + 5 reaches position 7.
    EXPECT_THROW(applyTextDocumentChange(text, Delta().retain(2).remove(5)), ArgumentError);
    // Counts whose sum passes the integer range.
    const Delta huge = Delta::fromJson(j(
        R"([{"retain":4611686018427387903,"attributes":{"bold":true}},{"retain":4611686018427387903},{"retain":4611686018427387903,"attributes":{"italic":true}}])"));
    EXPECT_THROW(applyTextDocumentChange(text, huge), ArgumentError);
    // Read after both refusals: the bounds have to be checked before the first edit, or the
    // leading bold retain could already have changed the text.
    EXPECT_EQ(readTextDocument(text).plainText(), QStringLiteral("ab\n"));
}

TEST(SelectionFormatTest, FormattingSplitsCharacterAndLineAttributes) {
    const Document d = doc(
        R"([{"insert":"ab"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"cd\n"}])");
    struct Case {
        qsizetype index, length;
        const char* attributes;
        const char* expected;
    };
    // Positions are "ab" 0 and 1, break 2, "cd" 3 and 4, break 5. Bold over 1 to 3 marks "b" and
    // "c" and skips the break between them, while align over the same range reaches both breaks,
    // including the one at 5. With length 0 a line attribute still applies, but a character
    // attribute changes nothing.
    const Case cases[] = {
        {1, 3, R"({"bold":true})",
         R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center"}},{"insert":"c","attributes":{"bold":true}},{"insert":"d\n"}])"},
        {1, 0, R"({"list":"bullet"})",
         R"([{"insert":"ab"},{"insert":"\n","attributes":{"align":"center","list":"bullet"}},{"insert":"cd\n"}])"},
        {1, 3, R"({"align":"right"})",
         R"([{"insert":"ab"},{"insert":"\n","attributes":{"align":"right"}},{"insert":"cd"},{"insert":"\n","attributes":{"align":"right"}}])"},
        {0, 5, R"({"align":null,"bold":null})", R"([{"insert":"ab\ncd\n"}])"},
        {3, 0, R"({"bold":true})",
         R"([{"insert":"ab"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"cd\n"}])"},
    };
    for (const Case& c : cases) {
        const Document out = d.compose(formatTextChange(d, c.index, c.length, j(c.attributes)));
        EXPECT_TRUE(jsonEquals(out.toJson(), j(c.expected)))
            << c.index << "+" << c.length << " " << c.attributes << " -> " << out.toJson().dump();
    }
}

TEST(SelectionFormatTest, CommonFormatIntersectsAndKeysUnite) {
    const Document d = doc(
        R"([{"insert":"ab","attributes":{"bold":true,"italic":true}},{"insert":"c","attributes":{"bold":true}},{"insert":"\n","attributes":{"align":"center","list":"bullet"}},{"insert":"d"},{"insert":"\n","attributes":{"align":"center"}}])");
    // "c" lacks italic, so bold is the one character attribute shared by 0 to 2. The line's
    // attributes are added although its break at 3 is outside the range.
    EXPECT_TRUE(
        jsonEquals(commonFormat(d, 0, 3), j(R"({"bold":true,"align":"center","list":"bullet"})")));
    // Positions 1 to 4 take in "d", which is not bold, and its line, which has no list, so align
    // alone is common to both lines.
    EXPECT_TRUE(jsonEquals(commonFormat(d, 1, 4), j(R"({"align":"center"})")));
    // A collapsed cursor reads the character before it, at a line start the one after.
    EXPECT_TRUE(jsonEquals(commonFormat(d, 2, 0),
                           j(R"({"bold":true,"italic":true,"align":"center","list":"bullet"})")));
    EXPECT_TRUE(jsonEquals(commonFormat(d, 0, 0),
                           j(R"({"bold":true,"italic":true,"align":"center","list":"bullet"})")));
    // Position 4 starts the second line, so the plain "d" is read and not the break before it.
    // Nothing is carried over from the line above.
    EXPECT_TRUE(jsonEquals(commonFormat(d, 4, 0), j(R"({"align":"center"})")));
    // Takes the union where commonFormat takes the intersection: a key counts if any character or
    // touched line in the range has it, as italic does on "b" alone.
    const std::set<std::string> keys = formatKeysIn(d, 1, 4);
    EXPECT_EQ(keys, (std::set<std::string>{"align", "bold", "italic", "list"}));
}

} // namespace
