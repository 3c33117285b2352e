/*
 * Checks how a remembered scripture place decides where the next spoken move starts, and how
 * verses are worked out inside its chapter. The sequence tests keep one ReadingPlace through
 * moveTo, current and forget, so each expectation rests on the calls before it. The two table
 * tests use the static verseOf and step instead, which take the place as an argument and give no
 * value when there is no verse to go to.
 */
#include "features/transcription/reading_place.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::transcription {

// GoogleTest finds this by argument-dependent lookup, which would not see it inside the unnamed
// namespace below.
void PrintTo(const TargetVerse& v, std::ostream* os) {
    *os << v.book.toStdString() << ' ' << v.chapter << ':' << v.verse;
    // Tests whether an end is present, not its value; Romans 8:28 with end 31 prints as "Romans
    // 8:28-31".
    if (v.verseEnd)
        *os << '-' << *v.verseEnd;
}

namespace {

TargetVerse at(const char* book, int chapter, int verse,
               std::optional<int> verseEnd = std::nullopt) {
    return TargetVerse{QString::fromUtf8(book), chapter, verse, verseEnd};
}

TEST(ReadingPlaceTest, NothingIsKnownUntilAPlaceIsNamed) {
    ReadingPlace place;
    EXPECT_FALSE(place.current(std::nullopt));
    EXPECT_FALSE(place.current(at("John", 3, 16))) << "what is shown is no place of the preacher's";
}

// "Let's go to Psalm 23" with John 3:16 still live: the next move acts in
// Psalms 23, whether the psalm went up or the live screen still shows John.
TEST(ReadingPlaceTest, TheChapterNamedLastIsThePlaceWhateverIsStillShown) {
    ReadingPlace place;
    // The second argument is what the screen shows at the time of the move. Seeing it later means
    // the new place is not up yet, so it does not cancel the place.
    place.moveTo(at("Psalms", 23, 1), at("John", 3, 16));
    EXPECT_EQ(place.current(at("John", 3, 16)), at("Psalms", 23, 1)) << "not up yet";
    EXPECT_EQ(place.current(at("Psalms", 23, 1)), at("Psalms", 23, 1)) << "up";
    EXPECT_EQ(place.current(std::nullopt), at("Psalms", 23, 1)) << "nothing shown";
    place.moveTo(at("Romans", 8, 28, 31), at("Psalms", 23, 1));
    // The shown range ends at 30 and the place at 31, yet they count as the same place, and the
    // answer keeps the full range.
    EXPECT_EQ(place.current(at("Romans", 8, 28, 30)), at("Romans", 8, 28, 31))
        << "a range shown as far as a screen goes";
    // Makes Psalms 23:1 the current place again, so the next move starts from a place that was
    // itself set by a move.
    place.moveTo(at("Psalms", 23, 1), at("Romans", 8, 28, 30));

    place.moveTo(at("1 Corinthians", 13, 1), at("Psalms", 23, 1));
    EXPECT_EQ(place.current(at("Psalms", 23, 1)), at("1 Corinthians", 13, 1));
}

// The operator's hand comes last: a verse put up since the place was set,
// neither the place nor what was shown then, is where moves start.
TEST(ReadingPlaceTest, AVersePutUpByTheOperatorSinceGivesThePlaceAway) {
    ReadingPlace place;
    place.moveTo(at("Psalms", 23, 1), at("John", 3, 16));
    // Romans 8:28 is neither the place nor the John 3:16 shown when it was set, so no place is
    // given.
    EXPECT_FALSE(place.current(at("Romans", 8, 28)));
    place.forget();
    EXPECT_FALSE(place.current(at("Psalms", 23, 1)));
}

// Only the book and chapter come from the place; the verse it holds has no effect. Psalm 23 ends
// at verse 6, so 5-9 becomes 5-6, while 6-8 is cut to 6-6 and then loses its end.
TEST(ReadingPlaceTest, AVerseOfThePlacesChapter) {
    struct Case {
        const char* name;
        TargetVerse place;
        int verse;
        std::optional<int> verseEnd;
        std::optional<TargetVerse> to;
    } cases[] = {
        {"a verse of the chapter", at("Psalms", 23, 1), 4, std::nullopt, at("Psalms", 23, 4)},
        {"a range", at("1 Samuel", 17, 1), 34, 35, at("1 Samuel", 17, 34, 35)},
        {"from a range, its chapter", at("Romans", 8, 28, 30), 1, std::nullopt, at("Romans", 8, 1)},
        {"its last verse", at("Psalms", 23, 4), 6, std::nullopt, at("Psalms", 23, 6)},
        {"past its last verse: nothing", at("Psalms", 23, 4), 7, std::nullopt, std::nullopt},
        {"verse 0: nothing", at("Psalms", 23, 4), 0, std::nullopt, std::nullopt},
        {"a range past the end stops at it", at("Psalms", 23, 1), 5, 9, at("Psalms", 23, 5, 6)},
        {"a range shows three verses", at("1 Corinthians", 13, 1), 4, 7,
         at("1 Corinthians", 13, 4, 6)},
        {"an end not above the verse is dropped", at("Psalms", 23, 1), 5, 5, at("Psalms", 23, 5)},
        {"an end cut to the verse is dropped", at("Psalms", 23, 1), 6, 8, at("Psalms", 23, 6)},
        {"a chapter the text does not know is not bounded", at("Psalm", 23, 1), 40, std::nullopt,
         at("Psalm", 23, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadingPlace::verseOf(c.place, c.verse, c.verseEnd), c.to);
    }
}

// A step forward counts from the end of a range and a step back from its start: from Philippians
// 4:6-7, +1 gives 7 + 1 = 8 and -1 gives 6 - 1 = 5.
TEST(ReadingPlaceTest, NextAndPreviousWithinTheChapter) {
    struct Case {
        const char* name;
        TargetVerse place;
        int delta;
        std::optional<TargetVerse> to;
    } cases[] = {
        {"next", at("Mark", 4, 35), 1, at("Mark", 4, 36)},
        {"previous", at("Mark", 4, 35), -1, at("Mark", 4, 34)},
        {"next after a range is after its end", at("Philippians", 4, 6, 7), 1,
         at("Philippians", 4, 8)},
        {"previous from a range is before its start", at("Philippians", 4, 6, 7), -1,
         at("Philippians", 4, 5)},
        {"nothing after the last verse", at("Psalms", 23, 6), 1, std::nullopt},
        {"nothing after a range to the last verse", at("Psalms", 23, 5, 6), 1, std::nullopt},
        {"nothing before the first verse", at("Psalms", 23, 1), -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadingPlace::step(c.place, c.delta), c.to);
    }
}

} // namespace
} // namespace qv::transcription
