/*
 * Parses user records from JSON text, checks the fields that come out, and writes them back. The
 * cases separate three outcomes: a value that is read, a key that is absent and takes its default,
 * and a value that is refused with FormatError. The last test covers the sign-in states, which
 * need no record.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/auth/auth_state.h"
#include "core/services/auth/user.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(User, ReadsEveryKeyOfTheRecord) {
    const User user = User::fromJson(parseJson(
        R"({"id":"u1","first_name":"Ada","last_name":"Obi","email":"a@b.c","avatar":"https://x/a.png",
            "is_admin":true,"display_settings":{"fontScale":1.1},"transcription_engine":"cloud2",
            "extra":1})"));
    EXPECT_EQ(user.id, QStringLiteral("u1"));
    EXPECT_EQ(user.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(user.lastName, QStringLiteral("Obi"));
    EXPECT_EQ(user.email, QStringLiteral("a@b.c"));
    EXPECT_EQ(user.avatar, QStringLiteral("https://x/a.png"));
    EXPECT_TRUE(user.isAdmin);
    ASSERT_TRUE(user.displaySettings);
    EXPECT_EQ((*user.displaySettings)["fontScale"], 1.1);
    EXPECT_EQ(user.transcriptionEngine, QStringLiteral("cloud2"));
}

// A numeric 42 becomes the text "42". An array under display_settings counts as no settings and
// does not fail the parse, unlike the wrong types in the next test.
TEST(User, AbsentKeysTakeTheirDefaults) {
    const User user = User::fromJson(parseJson(R"({"id":42,"display_settings":[1,2]})"));
    EXPECT_EQ(user.id, QStringLiteral("42"));
    EXPECT_EQ(user.firstName, QString());
    EXPECT_EQ(user.avatar, std::nullopt);
    EXPECT_FALSE(user.isAdmin);
    EXPECT_FALSE(user.displaySettings);
    EXPECT_EQ(user.transcriptionEngine, QStringLiteral("cloud1"));
    EXPECT_EQ(User::fromJson(Json::object()).id, QString());
}

// A wrong type must not fall back to the default: "yes" for is_admin throws instead of reading as
// false. The last text is an array, so the top level is checked too.
TEST(User, AValueOfTheWrongTypeFailsTheParse) {
    for (const char* text : {R"({"first_name":3})", R"({"is_admin":"yes"})", R"({"email":[]})",
                             R"({"avatar":5})", R"({"id":{}})", R"([])"})
        EXPECT_THROW(User::fromJson(parseJson(text)), FormatError) << text;
}

// A numeric id is a positive whole number; one that does not fit is refused,
// never wrapped into someone else's id ("18446744073709551615" once read "-1").
TEST(User, NumericIdsAreTakenOnlyWhenTheyFit) {
    // This is the largest signed 64-bit value and is accepted; the first refused record below is
    // one higher.
    EXPECT_EQ(User::fromJson(parseJson(R"({"id":9223372036854775807})")).id,
              QStringLiteral("9223372036854775807"));
    // A real without a fraction passes as a whole number, while 42.5 below throws.
    EXPECT_EQ(User::fromJson(parseJson(R"({"id":42.0})")).id, QStringLiteral("42"));
    for (const char* text :
         {R"({"id":9223372036854775808})", R"({"id":9223372036854775808.0})",
          R"({"id":18446744073709551615})", R"({"id":18446744073709551615.0})", R"({"id":-1})",
          R"({"id":-1.0})", R"({"id":0})", R"({"id":42.5})", R"({"id":1e300})"})
        EXPECT_THROW(User::fromJson(parseJson(text)), FormatError) << text;
}

TEST(User, WritesTheKeysInTableOrder) {
    User user = User::fromJson(parseJson(R"({"id":"9","email":"e@x.y"})"));
    EXPECT_EQ(
        dumpJson(user.toJson()),
        QByteArray(R"({"id":"9","first_name":"","last_name":"","email":"e@x.y","avatar":null,)"
                   R"("is_admin":false,"display_settings":null,"transcription_engine":"cloud1"})"));
    // The written record has null for avatar and display_settings, so reading it back also shows
    // that null is accepted there.
    EXPECT_EQ(User::fromJson(user.toJson()).email, user.email);
}

TEST(User, FullNameIsTrimmedAndEqualityGoesById) {
    User a;
    a.id = QStringLiteral("1");
    a.firstName = QStringLiteral("Ada");
    EXPECT_EQ(a.fullName(), QStringLiteral("Ada"));
    a.lastName = QStringLiteral("Obi");
    EXPECT_EQ(a.fullName(), QStringLiteral("Ada Obi"));
    User b;
    b.id = QStringLiteral("1");
    // The names differ and the ids match, so equality must ignore the names.
    EXPECT_EQ(a, b);
    b.id = QStringLiteral("2");
    EXPECT_FALSE(a == b);
}

TEST(AuthStateTest, TheStatesInUse) {
    EXPECT_EQ(AuthState::starting().status, AuthStatus::initial);
    EXPECT_FALSE(AuthState::starting().initialized);
    EXPECT_TRUE(AuthState::signingIn().initialized);
    EXPECT_EQ(AuthState::failed(QStringLiteral("x")).errorMessage, QStringLiteral("x"));
    EXPECT_FALSE(AuthState::signedOut().user.has_value());
}

} // namespace
} // namespace qv
