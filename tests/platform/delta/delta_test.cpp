/*
 * Tests rich text held as lists of insert, retain and delete operations, read from and written
 * back to JSON. A Delta may hold all three kinds, while a Document holds inserts alone and changes
 * by composing a Delta onto it, which yields a new Document. Most tests are tables of JSON texts
 * that are parsed, run through one operation and compared with jsonEquals, which disregards key
 * order. The rest cover positions, refusals of bad input and counts at the edge of the integer
 * range.
 */
#include "base/errors.h"
#include "platform/delta/delta.h"
#include "platform/delta/document.h"
#include "platform/delta/json_equal.h"
#include "platform/delta/json_text.h"

#include <gtest/gtest.h>
#include <limits>

using namespace qv;
using namespace qv::delta;

namespace {

using qv::delta::test::j;

// Every attribute the notes toolbar writes, both colour forms, justify, both
// list kinds, an embed and attributes the program does not know.
const char* kCorpus = R"([
  {"insert": "Title", "attributes": {"bold": true, "size": "28", "font": "ibarra-real-nova"}},
  {"insert": "\n", "attributes": {"align": "center", "header": 1}},
  {"insert": "red", "attributes": {"color": "#FFFF0000", "background": "#80FFFF00"}},
  {"insert": " and "},
  {"insert": "blue", "attributes": {"color": "#0000ff", "italic": true, "underline": true}},
  {"insert": "\n", "attributes": {"align": "justify"}},
  {"insert": "first"},
  {"insert": "\n", "attributes": {"list": "bullet"}},
  {"insert": "second", "attributes": {"link": "https://example.org", "strike": true}},
  {"insert": "\n", "attributes": {"list": "ordered", "align": "right"}},
  {"insert": {"image": "https://example.org/a.png"}, "attributes": {"width": "120"}},
  {"insert": "left\n", "attributes": {"font": "roboto-mono"}},
  {"insert": "tail", "attributes": {"align": "left", "size": "16"}},
  {"insert": "\n", "attributes": {"align": "left"}}
])";

TEST(DeltaTest, CorpusRoundTripsDeepEqual) {
    const Json corpus = j(kCorpus);
    // These two checks would also pass with reordered keys; the comparison of the dumped texts
    // below is the strict one.
    EXPECT_TRUE(jsonEquals(Delta::fromJson(corpus).toJson(), corpus));
    EXPECT_TRUE(jsonEquals(Document::fromJson(corpus).toJson(), corpus));
    // The written text keeps the key order it was given.
    EXPECT_EQ(Document::fromJson(corpus).toJson().dump(), corpus.dump());
}

TEST(DeltaTest, MalformedListsAreRefusedNamingTheOperation) {
    struct Case {
        const char* json;
        // A fragment that the error message must contain, so that a case refused for the wrong
        // reason still fails.
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"insert": "a"})", "not a list"},
        {R"(["a\n"])", "Operation 0"},
        {R"([{"insert": "a"}, {"insert": 5}])", "Operation 1"},
        {R"([{"insert": ["x"]}])", "neither a text"},
        {R"([{"insert": null}])", "neither a text"},
        {R"([{"insert": {}}])", "neither a text"},
        {R"([{"insert": "a", "attributes": "bold"}])", "not an object"},
        {R"([{"insert": "a", "retain": 1}])", "exactly one"},
        {R"([{"attributes": {"bold": true}}])", "exactly one"},
        {R"([{"insert": "a", "extra": 1}])", "unknown key"},
        {R"([{"retain": 0}])", "positive whole"},
        {R"([{"retain": 1.5}])", "positive whole"},
        {R"([{"delete": -2}])", "positive whole"},
        {R"([{"delete": 2, "attributes": {"bold": true}}])", "delete carries"},
    };
    for (const Case& c : cases) {
        // Written out instead of using EXPECT_THROW because the message is examined too. An
        // exception of another type is not caught here and fails the test.
        try {
            Delta::fromJson(j(c.json));
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.json << " -> " << e.what();
        }
    }
}

TEST(DeltaTest, DocumentsRefuseRetainsDeletesNumbersAndNonObjects) {
    // The retain and the delete are well formed for a Delta and are refused because a document may
    // hold only inserts; the other entries are malformed operations.
    for (const char* json :
         {R"([{"retain": 3}, {"insert": "\n"}])", R"([{"insert": "a\n"}, {"delete": 1}])",
          R"([{"insert": 7}])", R"([{"insert": "a"}, "b\n"])", R"([1])"}) {
        EXPECT_THROW(Document::fromJson(j(json)), FormatError) << json;
    }
}

TEST(DeltaTest, LengthsCountUtf16UnitsAndEmbedsAsOne) {
    const Delta d = Delta::fromJson(j(R"([{"insert": "h\u00e9\ud83d\ude00"},
                                           {"insert": {"image": "x"}}, {"insert": "\n"}])"));
    EXPECT_EQ(d.length(), 6); // h, é, a surrogate pair, the embed, the break
    const Document doc = Document::fromDelta(d);
    // The embed appears as the single character U+FFFC, which keeps positions in the plain text
    // equal to positions in the document.
    EXPECT_EQ(doc.plainText(),
              QString::fromUtf8("h\u00e9\xF0\x9F\x98\x80") + QChar(0xFFFC) + QLatin1Char('\n'));
    EXPECT_EQ(doc.plainText().size(), doc.length());
}

TEST(DeltaTest, SlicesTakeTheOperationsOfARange) {
    struct Case {
        // The end is exclusive. In the document below "ab" covers 0 and 1, "cd\n" 2 to 4, the
        // embed 5 and "e\n" 6 and 7, 8 units in all.
        qsizetype start, end;
        const char* expected;
    };
    const Json doc = j(R"([{"insert": "ab", "attributes": {"bold": true}}, {"insert": "cd\n"},
                           {"insert": {"image": "x"}}, {"insert": "e\n", "attributes": {"i": 1}}])");
    // The range 1 to 4 cuts two operations: "b" keeps its bold and "cd" loses its break. An end of
    // 99 is cut back to 8, and an empty range gives an empty list.
    const Case cases[] = {
        {0, 2, R"([{"insert": "ab", "attributes": {"bold": true}}])"},
        {1, 4, R"([{"insert": "b", "attributes": {"bold": true}}, {"insert": "cd"}])"},
        {4, 6, R"([{"insert": "\n"}, {"insert": {"image": "x"}}])"},
        {5, 8, R"([{"insert": {"image": "x"}}, {"insert": "e\n", "attributes": {"i": 1}}])"},
        {7, 99, R"([{"insert": "\n", "attributes": {"i": 1}}])"},
        {3, 3, "[]"},
    };
    const Delta delta = Delta::fromJson(doc);
    for (const Case& c : cases) {
        EXPECT_TRUE(jsonEquals(delta.slice(c.start, c.end).toJson(), j(c.expected)))
            << c.start << ".." << c.end << ": " << delta.slice(c.start, c.end).toJson().dump();
    }
}

TEST(DeltaTest, ComposeAppliesInsertsDeletesAndFormats) {
    struct Case {
        const char* base;
        const char* change;
        const char* expected;
    };
    // What a change does not reach is kept, so no case needs a closing retain. Neighbours with
    // equal attributes come out merged: "H", "e" and "llo\n" become one insert.
    const Case cases[] = {
        // typing in the middle
        {R"([{"insert": "Hllo\n"}])", R"([{"retain": 1}, {"insert": "e"}])",
         R"([{"insert": "Hello\n"}])"},
        // deleting across operations
        {R"([{"insert": "ab", "attributes": {"bold": true}}, {"insert": "cd\n"}])",
         R"([{"retain": 1}, {"delete": 2}])",
         R"([{"insert": "a", "attributes": {"bold": true}}, {"insert": "d\n"}])"},
        // formatting adds, a null removes
        {R"([{"insert": "abc\n", "attributes": {"italic": true}}])",
         R"([{"retain": 2, "attributes": {"bold": true, "italic": null}}])",
         R"([{"insert": "ab", "attributes": {"bold": true}},
             {"insert": "c\n", "attributes": {"italic": true}}])"},
        // a line attribute on the break
        {R"([{"insert": "ab\n"}])",
         R"([{"retain": 2}, {"retain": 1, "attributes": {"align": "center"}}])",
         R"([{"insert": "ab"}, {"insert": "\n", "attributes": {"align": "center"}}])"},
        // replacing a range with an embed
        {R"([{"insert": "abc\n"}])",
         R"([{"retain": 1}, {"insert": {"image": "x"}}, {"delete": 1}])",
         R"([{"insert": "a"}, {"insert": {"image": "x"}}, {"insert": "c\n"}])"},
    };
    for (const Case& c : cases) {
        const Document doc = Document::fromJson(j(c.base));
        // compose() returns the result as a new document, which is compared with the expected
        // JSON.
        const Document next = doc.compose(Delta::fromJson(j(c.change)));
        EXPECT_TRUE(jsonEquals(next.toJson(), j(c.expected)))
            << c.change << " -> " << next.toJson().dump();
    }
}

TEST(DeltaTest, ComposeOfTwoChangesEqualsApplyingThemInTurn) {
    const Document doc = Document::fromJson(j(R"([{"insert": "one two three\n"}])"));
    // The arguments are a position and a length: "two" starts at 4 and has 3 units. The
    // replacement shortens the text by 2, and the second change refers to positions in the text
    // after the first.
    const Delta first = replaceChange(4, 3, Delta().insert("2", j(R"({"bold": true})")));
    const Delta second = formatChange(0, 3, j(R"({"italic": true})"));
    // Merging the changes first must give the same document as applying them one by one, including
    // the attributes; the next check pins the text itself.
    EXPECT_EQ(doc.compose(first).compose(second), doc.compose(first.compose(second)));
    EXPECT_EQ(doc.compose(first).compose(second).plainText(), QStringLiteral("one 2 three\n"));
}

TEST(DeltaTest, ChangesPastTheEndAreRefused) {
    const Document doc = Document::fromJson(j(R"([{"insert": "ab\n"}])"));
    // The document has 3 units. This format starts at 2 and runs past the end, and the change
    // below would need 10 units. Both are refused, not cut back as a slice is.
    EXPECT_THROW(doc.compose(formatChange(2, 5, j(R"({"bold": true})"))), ArgumentError);
    EXPECT_THROW(doc.compose(Delta().retain(1).remove(9)), ArgumentError);
}

TEST(DeltaTest, BuildersMergeLikeOperations) {
    Delta d;
    // "a" and "b" join because neither has attributes, while the bold "c" stays apart. The retains
    // add up to 5 and the removes to 3.
    d.insert("a")
        .insert("b")
        .insert("c", j(R"({"bold": true})"))
        .retain(2)
        .retain(3)
        .remove(1)
        .remove(2);
    // An insert added behind a delete is placed before it, so "z" comes ahead of the delete of 3
    // in the expected list.
    d.insert("z");
    EXPECT_TRUE(jsonEquals(d.toJson(),
                           j(R"([{"insert": "ab"}, {"insert": "c", "attributes": {"bold": true}},
        {"retain": 5}, {"insert": "z"}, {"delete": 3}])")))
        << d.toJson().dump();
}

// Each count read is below half the range, but a change can hold many: the
// sums stop at the largest count instead of overflowing.
TEST(DeltaTest, HugeCountsAddUpToTheLargestCount) {
    constexpr qsizetype kMax = std::numeric_limits<qsizetype>::max();
    // With a 64-bit qsizetype each count is 2^62 - 1, half of the maximum rounded down. Two add up
    // to 2^63 - 2, which still fits; the third would overflow. The differing attributes keep the
    // operations apart, so here it is length() that must stop at the maximum.
    const Delta formats = Delta::fromJson(j(R"([
        {"retain": 4611686018427387903, "attributes": {"bold": true}},
        {"retain": 4611686018427387903},
        {"retain": 4611686018427387903, "attributes": {"italic": true}}])"));
    EXPECT_EQ(formats.length(), kMax);
    Delta merged;
    merged.retain(kMax / 2).retain(kMax / 2).retain(kMax / 2);
    // Plain retains merge into one operation, so in this case the stored count itself has to stop
    // at the maximum.
    ASSERT_EQ(merged.ops().size(), 1u);
    EXPECT_EQ(merged.ops()[0].count, kMax);
    Delta removed;
    removed.remove(kMax / 2).remove(kMax / 2).remove(kMax / 2);
    EXPECT_EQ(removed.length(), kMax);
    const Document doc = Document::fromJson(j(R"([{"insert": "ab\n"}])"));
    // The capped length must still count as past the end of a document of 3 units.
    EXPECT_THROW(doc.compose(formats), ArgumentError);
}

TEST(DeltaTest, JsonEqualsIgnoresKeyOrderAndNumberKinds) {
    // 1 and 1.0 are equal at any depth. The checks below set the limits: the order of a list
    // matters, a null member is not the same as a missing one, and a text never equals a number.
    EXPECT_TRUE(jsonEquals(j(R"({"a": 1, "b": [1, 2.0]})"), j(R"({"b": [1.0, 2], "a": 1.0})")));
    EXPECT_FALSE(jsonEquals(j(R"([1, 2])"), j(R"([2, 1])")));
    EXPECT_FALSE(jsonEquals(j(R"({"a": 1})"), j(R"({"a": 1, "b": null})")));
    EXPECT_FALSE(jsonEquals(j(R"("1")"), j("1")));
}

} // namespace
