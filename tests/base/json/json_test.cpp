/*
 * Checks the JSON helpers at the edges where outside input could be misread: key order, number
 * kinds, nesting depth and whole numbers out of range. Text goes through parseJson(), which throws
 * FormatError, or tryParseJson(), which gives back an empty result. The typed readers then take
 * single fields out of the parsed value and refuse a wrong type instead of converting it. The
 * depth tests measure raw text, because the nesting has to be judged before a parser builds
 * anything from it.
 */
#include "base/errors.h"
#include "base/json/json.h"

#include <gtest/gtest.h>
#include <limits>

using qv::Json;

TEST(JsonTest, KeepsKeyOrderAndIntegerKinds) {
    Json body = Json::object();
    body["socket_id"] = "1.2";
    body["channel_name"] = "private-x";
    body["n"] = 3;
    // A real number keeps its fraction when printed, so 3.0 does not turn into the integer 3.
    body["r"] = 3.0;
    EXPECT_EQ(qv::dumpJson(body),
              R"({"socket_id":"1.2","channel_name":"private-x","n":3,"r":3.0})");
}

TEST(JsonTest, TopLevelScalarsParse) {
    EXPECT_TRUE(qv::parseJson("null").is_null());
    EXPECT_EQ(qv::parseJson("7"), 7);
    EXPECT_THROW(qv::parseJson("<html>"), qv::FormatError);
    // The same bad text gives an empty result here instead of an exception.
    EXPECT_FALSE(qv::tryParseJson("<html>"));
}

TEST(JsonTest, TypedReadersRefuseOtherTypes) {
    const Json o = qv::parseJson(R"({"s":"5","i":5,"f":5.5,"b":true,"o":{},"a":[]})");
    // Nothing is converted between text and numbers: the integer 5 is no string, and the string
    // "5" below is no integer.
    EXPECT_FALSE(qv::jsonString(o, "i"));
    EXPECT_FALSE(qv::jsonInt(o, "s"));
    EXPECT_FALSE(qv::jsonInt(o, "f"));
    EXPECT_EQ(qv::jsonInt(o, "i"), 5);
    // The one widening allowed here: an integer field can be read as a real number.
    EXPECT_EQ(qv::jsonNumber(o, "i"), 5.0);
    EXPECT_EQ(qv::jsonString(o, "s"), QString("5"));
    EXPECT_EQ(qv::jsonBool(o, "b"), true);
    EXPECT_NE(qv::jsonObject(o, "o"), nullptr);
    // The object and array readers return pointers, and null stands for a field of another type.
    EXPECT_EQ(qv::jsonObject(o, "a"), nullptr);
    EXPECT_NE(qv::jsonArray(o, "a"), nullptr);
    // A missing key gives the same empty result as a wrong type, so callers cannot tell the two
    // apart from the result.
    EXPECT_FALSE(qv::jsonString(o, "missing"));
}

namespace {

// Repeats the opener and then the closer, so nested(3) gives "[[[]]]", three levels deep.
QByteArray nested(int depth, const char* open = "[", const char* close = "]") {
    return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
}

} // namespace

TEST(JsonDepthTest, AcceptsTheLimitAndRefusesOneLevelMore) {
    // The limit itself is still accepted; the first depth refused is one more.
    EXPECT_TRUE(qv::tryParseJson(nested(qv::kMaxJsonDepth)));
    EXPECT_FALSE(qv::tryParseJson(nested(qv::kMaxJsonDepth + 1)));
    EXPECT_THROW(qv::parseJson(nested(qv::kMaxJsonDepth + 1, "{\"a\":", "}")), qv::FormatError);
}

TEST(JsonDepthTest, RefusesHugeDepthsWithoutRecursing) {
    // Depths that overflowed the stack when copied or printed; the unclosed
    // form is what a truncated hostile body looks like.
    for (const QByteArray& text :
         {nested(100'000), nested(200'000, "{\"d\":", "}"), QByteArray("[").repeated(1'000'000)}) {
        EXPECT_FALSE(qv::tryParseJson(text));
        EXPECT_THROW(qv::parseJson(text), qv::FormatError);
    }
}

TEST(JsonDepthTest, BracketsInsideTextsDoNotCount) {
    // The text holds 20,000 brackets, then an escaped quote and a closer. A scanner that took the
    // escaped quote for the end of the string would misjudge what follows.
    const QByteArray deepText = "\"" + QByteArray("[{").repeated(10'000) + "\\\"]\"";
    EXPECT_FALSE(qv::jsonNestsDeeperThan(deepText, 1));
    // The escape collapses to one character on parsing: 20,000 brackets, one quote and one closer
    // make 20,002.
    EXPECT_EQ(qv::parseJson("[" + deepText + "]")[0].get<std::string>().size(), 20'002u);
    // Closers that open nothing never lower the count below zero.
    EXPECT_TRUE(qv::jsonNestsDeeperThan("]]]]" + nested(3), 2));
    // The outer object, the array and the inner object make three levels. The closers inside the
    // string "]]]" do not count, so the depth is over 2 but not over 3.
    EXPECT_FALSE(qv::jsonNestsDeeperThan(R"({"a":[1,{"b":"]]]"}],"c":{}})", 3));
    EXPECT_TRUE(qv::jsonNestsDeeperThan(R"({"a":[1,{"b":"]]]"}],"c":{}})", 2));
}

// The one reader of whole numbers: never wraps, whatever the spelling.
TEST(JsonWholeTest, RefusesWhatDoesNotFitAndNeverWraps) {
    using qv::Fraction;
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    constexpr qint64 kI64Max = std::numeric_limits<qint64>::max();
    // One reading: the text is parsed, then read with the bounds min and max, both inclusive. No
    // expected value means that the number is refused.
    struct Case {
        const char* text;
        qint64 min;
        qint64 max;
        Fraction fraction;
        std::optional<qint64> expected;
    };
    // Spelling does not matter, so 42, 42.0 and 4.2e1 all give 42. With Drop the fraction goes
    // before the range is checked, so -0.5 becomes 0 and passes a minimum of 0. 4294967297 is 2^32
    // + 1 and would become 1 if cut to 32 bits, so it has to be refused, as does 2^63, one above
    // the largest qint64.
    const Case cases[] = {
        {"42", 1, kI64Max, Fraction::Refuse, 42},
        {"42.0", 1, kI64Max, Fraction::Refuse, 42},
        {"4.2e1", 1, kI64Max, Fraction::Refuse, 42},
        {"42.5", 1, kI64Max, Fraction::Refuse, std::nullopt},
        {"42.5", 1, kI64Max, Fraction::Drop, 42},
        {"-0.5", 0, kI64Max, Fraction::Drop, 0},
        {"9223372036854775807", 1, kI64Max, Fraction::Refuse, kI64Max},
        {"9223372036854775808", 1, kI64Max, Fraction::Refuse, std::nullopt},
        {"9223372036854775808.0", 1, kI64Max, Fraction::Refuse, std::nullopt},
        {"18446744073709551615", 1, kI64Max, Fraction::Drop, std::nullopt},
        {"18446744073709551615.0", 1, kI64Max, Fraction::Drop, std::nullopt},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), 0, Fraction::Refuse,
         std::numeric_limits<qint64>::min()},
        {"-1e19", std::numeric_limits<qint64>::min(), 0, Fraction::Refuse, std::nullopt},
        {"-1", 1, kI64Max, Fraction::Refuse, std::nullopt},
        {"-1.0", 1, kI64Max, Fraction::Drop, std::nullopt},
        {"0", 1, kI64Max, Fraction::Refuse, std::nullopt},
        {"2147483647", 0, kIntMax, Fraction::Refuse, kIntMax},
        {"4294967297", 0, kIntMax, Fraction::Refuse, std::nullopt},
        {"4294967297.0", 0, kIntMax, Fraction::Drop, std::nullopt},
        {"1e300", 0, kI64Max, Fraction::Drop, std::nullopt},
        {"-1e300", std::numeric_limits<qint64>::min(), kI64Max, Fraction::Drop, std::nullopt},
        {"\"7\"", 0, kI64Max, Fraction::Drop, std::nullopt},
        {"true", 0, kI64Max, Fraction::Drop, std::nullopt},
        {"null", 0, kI64Max, Fraction::Drop, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::jsonWhole(qv::parseJson(c.text), c.min, c.max, c.fraction), c.expected)
            << c.text;
}

TEST(JsonWholeTest, JsonIntTakesOnlyIntegersThatFit) {
    const Json o = qv::parseJson(R"({"big":18446744073709551615,"max":9223372036854775807,
                                     "neg":-3,"real":3.0})");
    // This is 2^64 - 1, which would read as -1 if its bits were taken as a signed number.
    EXPECT_FALSE(qv::jsonInt(o, "big"));
    EXPECT_EQ(qv::jsonInt(o, "max"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(qv::jsonInt(o, "neg"), -3);
    // Unlike jsonWhole(), this reader refuses a real number even when its fraction is zero.
    EXPECT_FALSE(qv::jsonInt(o, "real"));
}
