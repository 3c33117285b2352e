/*
 * Pins how the JSON helpers treat kinds of values: dumping keeps insertion order and the
 * difference between 3 and 3.0, parsing accepts bare scalars, and the typed readers give an empty
 * result for a missing key or another type.
 */
#include "core/errors.h"
#include "core/json/json.h"

#include <gtest/gtest.h>

using qv::Json;

TEST(JsonTest, KeepsKeyOrderAndIntegerKinds) {
    Json body = Json::object();
    body["socket_id"] = "1.2";
    body["channel_name"] = "private-x";
    body["n"] = 3;
    body["r"] = 3.0;
    EXPECT_EQ(qv::dumpJson(body),
              R"({"socket_id":"1.2","channel_name":"private-x","n":3,"r":3.0})");
}

TEST(JsonTest, TopLevelScalarsParse) {
    EXPECT_TRUE(qv::parseJson("null").is_null());
    EXPECT_EQ(qv::parseJson("7"), 7);
    EXPECT_THROW(qv::parseJson("<html>"), qv::FormatError);
    EXPECT_FALSE(qv::tryParseJson("<html>"));
}

TEST(JsonTest, TypedReadersRefuseOtherTypes) {
    const Json o = qv::parseJson(R"({"s":"5","i":5,"f":5.5,"b":true,"o":{},"a":[]})");
    EXPECT_FALSE(qv::jsonString(o, "i"));
    EXPECT_FALSE(qv::jsonInt(o, "s"));
    // A fraction is refused rather than cut down to 5, while jsonNumber below accepts the integer
    // 5 and gives 5.0.
    EXPECT_FALSE(qv::jsonInt(o, "f"));
    EXPECT_EQ(qv::jsonInt(o, "i"), 5);
    EXPECT_EQ(qv::jsonNumber(o, "i"), 5.0);
    EXPECT_EQ(qv::jsonString(o, "s"), QString("5"));
    EXPECT_EQ(qv::jsonBool(o, "b"), true);
    EXPECT_NE(qv::jsonObject(o, "o"), nullptr);
    EXPECT_EQ(qv::jsonObject(o, "a"), nullptr);
    EXPECT_NE(qv::jsonArray(o, "a"), nullptr);
    EXPECT_FALSE(qv::jsonString(o, "missing"));
}
