/*
 * Tests the clean-up of stored verse text, which depends on the translation's abbreviation. A
 * table of cases runs each input through sanitize() under one fixed reference and compares the
 * result exactly, blanks included. A second group covers the replacement texts for a few NCV
 * verses, which are held in static state and take precedence over the rules. That state is cleared
 * after each of those tests, so the order of tests does not matter.
 */
#include "features/bibles/verse_text_sanitizer.h"

#include <gtest/gtest.h>

namespace qv::bibles {
namespace {

// One row of the table. The name becomes part of the test's name, so it must be unique and use
// letters, digits and underscores.
struct Case {
    const char* name;
    const char* abbreviation;
    QString input;
    QString expected;
};

// Found by GoogleTest through the namespace of Case. A failure then shows the case name rather
// than a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SanitizerRules : public testing::TestWithParam<Case> {};

// John 3:16 is not one of the NCV override verses, so these cases reach the rules even for NCV.
TEST_P(SanitizerRules, CleansAsTheRuleSays) {
    const Case& c = GetParam();
    EXPECT_EQ(VerseTextSanitizer::sanitize(c.input, QString::fromLatin1(c.abbreviation),
                                           QStringLiteral("John"), 3, 16),
              c.expected);
}

// The damaged sequence as it appears in the text. What follows it decides the result: with U+00A9
// it becomes an e with acute accent, with "?" an apostrophe, with U+0090 a long dash.
const QString kMoj = QStringLiteral("\u00C3?\u00C2");

// Many rules have a near miss beside them. In NCV "12 The Lord said" loses its number, but "12 men
// went up" keeps it because a small letter follows; a reference such as John 3:16 goes after a
// closing quote and stays in running text. Blanks are tidied only when a rule has changed
// something: AMP "  In the  beginning -->" is collapsed and trimmed, while NCV " In the  beginning
// " comes back as it was. The lambda at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    ByAbbreviation, SanitizerRules,
    testing::Values(
        Case{"amp_arrows", "AMP", "For God --> so loved", "For God so loved"},
        Case{"niv1984_backtick", "NIV1984", "the Lord`s house", "the Lord's house"},
        Case{"ylt_backtick", "YLT", "God`s", "God's"},
        Case{"nasb_backtick", "NASB", "God`s", "God's"},
        Case{"tlv_backtick", "TLV", "God`s", "God's"},
        Case{"kjv_backtick_untouched", "KJV", "God`s", "God`s"},
        Case{"csb_zero_width_space", "CSB", QStringLiteral("in the\u200B beginning"),
             "in the beginning"},
        Case{"ncv_braces_and_arrows", "NCV", "{Jesus} said >this", "Jesus said this"},
        Case{"ncv_lower_case_abbreviation", "ncv", "{Jesus} said", "Jesus said"},
        Case{"ncv_leaked_reference_after_quote", "NCV", "\"I am the way.\" John 3:16-18 And then",
             "\"I am the way.\" And then"},
        Case{"ncv_leaked_numbered_book", "NCV", QStringLiteral("\u201CAmen.\u201D 1 John 2:3"),
             QStringLiteral("\u201CAmen.\u201D")},
        Case{"ncv_leaked_psalm_singular", "NCV", "\"Praise him.\" Psalm 23:1", "\"Praise him.\""},
        Case{"ncv_leaked_psalms_plural", "NCV", "\"Praise him.\" Psalms 23:1", "\"Praise him.\""},
        Case{"ncv_leaked_reference_needs_quote", "NCV", "as in John 3:16 we read",
             "as in John 3:16 we read"},
        Case{"ncv_orphan_number_before_capital", "NCV", "12 The Lord said", "The Lord said"},
        Case{"ncv_orphan_number_before_quote", "NCV", "12 \"Go now,\" he said",
             "\"Go now,\" he said"},
        Case{"ncv_number_before_lower_case_kept", "NCV", "12 men went up", "12 men went up"},
        Case{"ncv_trailing_citation", "NCV", "he went home; Matthew 5:", "he went home"},
        Case{"ncv_trailing_citation_numbered_book", "NCV",
             "and it was so. 2 Kings 4:", "and it was so."},
        Case{"ncv_trailing_semi_reference", "NCV", "\"Go.\"; 12:", "\"Go.\""},
        Case{"ncv_trailing_range_reference", "NCV", "\"Go.\" , 14", "\"Go.\""},
        Case{"ncv_trailing_book_header", "NCV", "and they worshiped him. Book",
             "and they worshiped him."},
        Case{"drv_orphan_number", "DRV", "3 And he said", "And he said"},
        Case{"drv_leading_backslash", "DRV", "\\  In the beginning", "In the beginning"},
        Case{"wb_leading_backslash", "WB", "\\ In the beginning", "In the beginning"},
        Case{"kjv_leading_backslash_untouched", "KJV", "\\  In the beginning",
             "\\  In the beginning"},
        Case{"niva1984_orphan_number", "NIVA1984", "7 Then he said", "Then he said"},
        Case{"niva1984_verse_tag", "NIVA1984", "and it was good. <VN>12 ", "and it was good."},
        Case{"tlv_soft_hyphen", "TLV", QStringLiteral("Jeru\u00ADsalem"), "Jerusalem"},
        Case{"niva_soft_hyphen", "NIVA", QStringLiteral("Jeru\u00ADsalem"), "Jerusalem"},
        Case{"vul_percent", "VUL", "in principio% creavit", "in principio creavit"},
        Case{"msg_damaged_sequences", "MSG",
             QStringLiteral("caf") + kMoj + QChar(0x00A9) + QStringLiteral(" don") + kMoj +
                 QStringLiteral("?t") + kMoj + QChar(0x0090) + QStringLiteral("no"),
             QStringLiteral("caf\u00E9 don't\u2014no")},
        Case{"msg_leading_plus", "MSG", "+  Listen to this", "Listen to this"},
        Case{"msg_leading_caret", "MSG", "^ Listen to this", "Listen to this"},
        Case{"tlb_leading_cent", "TLB", QStringLiteral("\u00A2 Then God"), "Then God"},
        Case{"gnt_broken_what", "GNT", "W_ hat shall we do?", "What shall we do?"},
        Case{"ampc_trailing_cross_reference", "AMPC",
             "Blessed are the poor in spirit [Fulfilled in Matt 5:3.]",
             "Blessed are the poor in spirit"},
        Case{"ampc_cross_reference_without_fulfilled", "AMPC", "He spoke. [Isa 61:1]", "He spoke."},
        Case{"ampc_bracket_in_the_middle_kept", "AMPC",
             "Blessed [Fulfilled in Matt 5:3.] are the poor",
             "Blessed [Fulfilled in Matt 5:3.] are the poor"},
        Case{"no_rule_keeps_double_blanks", "KJV", "In the  beginning ", "In the  beginning "},
        Case{"rule_fired_collapses_blanks_and_trims", "AMP", "  In the  beginning -->",
             "In the beginning"},
        Case{"named_abbreviation_without_change_keeps_blanks", "NCV", " In the  beginning ",
             " In the  beginning "},
        Case{"empty_text", "NCV", "", ""},
        Case{"unknown_abbreviation", "WEB", "{x} -->", "{x} -->"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The override table is static and outlives a single test, so it has to be emptied again here.
class NcvOverrides : public testing::Test {
protected:
    void TearDown() override { VerseTextSanitizer::setNcvOverrides({}); }
};

// With no text set, a listed verse falls through to the ordinary rules, so "{x}" at Luke 4:18
// loses its braces. The list of keys is there even while the table is empty.
TEST_F(NcvOverrides, TableShipsEmptyAndListsTheEightVerses) {
    EXPECT_TRUE(VerseTextSanitizer::ncvOverrides().isEmpty());
    EXPECT_EQ(VerseTextSanitizer::ncvOverrideKeys().size(), 8);
    EXPECT_EQ(VerseTextSanitizer::sanitize("{x}", "NCV", "Luke", 4, 18), "x");
}

// Fills the eight listed verses and one more, then checks which calls get the replacement.
TEST_F(NcvOverrides, OverrideReplacesWhateverIsStoredWithoutTrimming) {
    QHash<QString, QString> texts;
    // Keys have the form book:chapter:verse, as in Luke:4:18. The extra blanks around each text
    // would disappear if the result were trimmed or collapsed.
    for (const QString& key : VerseTextSanitizer::ncvOverrideKeys())
        texts.insert(key, QStringLiteral(" stand-in for ") + key + QStringLiteral("  "));
    // A ninth key that is not on the list; setting it must have no effect.
    texts.insert(QStringLiteral("John:3:16"), QStringLiteral("not an override verse"));
    VerseTextSanitizer::setNcvOverrides(texts);

    // The rules alone would give "anything at all", so this shows that the stored text is not
    // used.
    EXPECT_EQ(VerseTextSanitizer::sanitize("anything {at} all", "NCV", "Luke", 4, 18),
              " stand-in for Luke:4:18  ");
    // An empty stored text is replaced too, so the override is looked up before empty input is
    // returned. The abbreviation matches in small letters as well.
    EXPECT_EQ(VerseTextSanitizer::sanitize("", "ncv", "2 Corinthians", 6, 17),
              " stand-in for 2 Corinthians:6:17  ");
    // The neighbouring verse is cleaned by the rules.
    EXPECT_EQ(VerseTextSanitizer::sanitize("{The} Spirit", "NCV", "Luke", 4, 17), "The Spirit");
    // Keys outside the eight verses are not taken.
    EXPECT_EQ(VerseTextSanitizer::sanitize("For God", "NCV", "John", 3, 16), "For God");
    // Other translations never see the table.
    EXPECT_EQ(VerseTextSanitizer::sanitize("The Spirit", "KJV", "Luke", 4, 18), "The Spirit");
}

} // namespace
} // namespace qv::bibles
