#include "features/speech_reading/reading_place.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::speech_reading {

void PrintTo(const TargetVerse& v, std::ostream* os) {
    *os << v.book.toStdString() << ' ' << v.chapter << ':' << v.verse;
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
    place.moveTo(at("Psalms", 23, 1), at("John", 3, 16));
    EXPECT_EQ(place.current(at("John", 3, 16)), at("Psalms", 23, 1)) << "not up yet";
    EXPECT_EQ(place.current(at("Psalms", 23, 1)), at("Psalms", 23, 1)) << "up";
    EXPECT_EQ(place.current(std::nullopt), at("Psalms", 23, 1)) << "nothing shown";
    place.moveTo(at("Romans", 8, 28, 31), at("Psalms", 23, 1));
    EXPECT_EQ(place.current(at("Romans", 8, 28, 30)), at("Romans", 8, 28, 31))
        << "a range shown as far as a screen goes";
    place.moveTo(at("Psalms", 23, 1), at("Romans", 8, 28, 30));

    place.moveTo(at("1 Corinthians", 13, 1), at("Psalms", 23, 1));
    EXPECT_EQ(place.current(at("Psalms", 23, 1)), at("1 Corinthians", 13, 1));
}

// The operator's hand comes last: a verse put up since the place was set,
// neither the place nor what was shown then, is where moves start.
TEST(ReadingPlaceTest, AVersePutUpByTheOperatorSinceGivesThePlaceAway) {
    ReadingPlace place;
    place.moveTo(at("Psalms", 23, 1), at("John", 3, 16));
    EXPECT_FALSE(place.current(at("Romans", 8, 28)));
    place.forget();
    EXPECT_FALSE(place.current(at("Psalms", 23, 1)));
}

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

QStringList wordsOf(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// The sentence that names the book decides, wherever its telling words are;
// the sentences before and after it say nothing of it.
TEST(ReadingPlaceCuesTest, TheSentenceNamingTheBookSaysWhetherItSendsThere) {
    struct Case {
        const char* words;
        const char* book;
        bool sends;
        bool namesMainText;
    } cases[] = {
        {"So if you have your Bibles, turn with me to Ephesians chapter 2.", "Ephesians", true,
         false},
        {"open your bibles to john chapter fifteen verse one", "John", true, false},
        {"Mark chapter 4, starting in verse 35.", "Mark", true, false},
        {"Our text this morning is Mark 10:13.", "Mark", true, true},
        {"This morning we're in James chapter 1.", "James", true, false},
        {"The story is in 1 Samuel 17, if you want to follow along.", "1 Samuel", true, false},
        {"a reading from the prophet jeremiah chapter one", "Jeremiah", true, false},
        {"Paul says the same thing in Colossians 2:13. And you, being dead in your sins.",
         "Colossians", false, false},
        {"Romans 3 23 says it plainly.", "Romans", false, false},
        {"and the wages of that according to romans six twenty three the wages of sin is death",
         "Romans", false, false},
        {"Psalm 127:3 says children are an heritage of the Lord.", "Psalms", false, false},
        {"Turn with me to Ephesians 2. Isaiah 64:6 says our righteousness is as rags.", "Isaiah",
         false, false},
        {"Isaiah 64:6 says our righteousness is as rags. Now turn to Ephesians 2.", "Isaiah", false,
         false},
        // A colon or semicolon joins the clauses of one statement: what leads
        // in to the reference is read with it.
        {"Our text this morning: Mark 10:13.", "Mark", true, true},
        {"Turn with me; Ephesians chapter 2.", "Ephesians", true, false},
        // The book sent to in one statement, its chapter named in the next.
        {"Turn with me to the book of Hosea. Hosea chapter 6.", "Hosea", true, false},
        {"go with me to the book of jonah. jonah chapter one", "Jonah", true, false},
        {"Our text is in the book of Ruth. Ruth chapter 1.", "Ruth", true, true},
        {"I love the book of Ruth. Ruth 1:16 says whither thou goest.", "Ruth", false, false},
        {"Turn with me to Ephesians 2. Ephesians 4:32 says be kind.", "Ephesians", false, false},
        {"Turn to the book of Hosea. Isaiah 1:18 says come now.", "Isaiah", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const ReferenceCues cues = referenceCues(wordsOf(c.words), QString::fromUtf8(c.book));
        EXPECT_EQ(cues.sends, c.sends);
        EXPECT_EQ(cues.namesMainText, c.namesMainText);
    }
}

// The words of its sentence after a single verse's numbers, as they come: a
// word of where it stands and a place say it is seen there, so the sentence
// may only mention it; a place it is read from or dwelt on says it is wanted.
// Until the words tell (a word of where it stands, a place's article, a
// comma or an article that may open an aside, an aside that names the verse,
// a cue of the table on its way) a mention may follow. Words read from
// it, a range, a sentence's end and a sentence that sends the listeners there
// say neither.
TEST(ReadingPlaceCuesTest, WordsAfterTheNumbersMaySayItIsOnlySeenElsewhere) {
    struct Case {
        const char* words;
        const char* book;
        bool mayFollow;
        bool mayOnlyMention;
    } cases[] = {
        {"Philippians 4:13 is", "Philippians", true, false},
        {"Romans 8:28 is on", "Romans", true, false},
        {"Romans 8:28 is on every", "Romans", false, true},
        {"You see John 3:16 on the", "John", true, false},
        {"You see John 3:16 on the signs", "John", false, true},
        {"my grandmother had romans eight twenty eight on her", "Romans", true, false},
        {"my grandmother had romans eight twenty eight on her fridge", "Romans", false, true},
        {"Psalm 23 is stitched", "Psalms", true, false},
        {"Proverbs 3:5 hangs on the", "Proverbs", true, false},
        {"Proverbs 3:5 hangs on the wall", "Proverbs", false, true},
        {"You can buy Psalm 46:10 on a coffee", "Psalms", false, true},
        {"romans eight twenty-eight is", "Romans", true, false},
        {"Philippians 4:13 shows", "Philippians", true, false},
        {"Philippians 4:13 shows up on every", "Philippians", false, true},
        {"John 14:6 shows up on church", "John", false, true},
        {"romans eight twenty eight was", "Romans", true, false},
        {"romans eight twenty eight was on a banner", "Romans", false, true},
        {"Joshua 1:9 hangs above the door", "Joshua", false, true},
        {"Micah 6:8 was carved over the", "Micah", true, false},
        {"Micah 6:8 was carved over the door", "Micah", false, true},
        {"Psalm 46:10, the verse on every sympathy card, hangs in half", "Psalms", false, true},
        {"John 3:16 is everywhere,", "John", false, true},
        // Fixed to a thing: "to" names where, as "on" does.
        {"I have Jeremiah 29:11 taped", "Jeremiah", true, false},
        {"I have Jeremiah 29:11 taped to my bathroom", "Jeremiah", false, true},
        {"my dad kept proverbs three five pinned to the corkboard", "Proverbs", false, true},
        {"Somebody had Philippians 4:13 stuck on the dashboard", "Philippians", false, true},
        {"I keep Psalm 121:8 clipped to the visor", "Psalms", false, true},
        {"Jeremiah 29:11 was scribbled inside the front cover", "Jeremiah", false, true},
        {"My son has Joshua 1:9 inked on his forearm", "Joshua", false, true},
        {"my kids have Micah 6:8 glued to a poster", "Micah", false, true},
        // An aside that names the verse, heard with it: what it is said to
        // be comes after it. A comma or an article may open one: the next
        // word tells.
        {"John 3:16,", "John", true, false},
        {"John 3:16, the", "John", true, false},
        {"Luke 15 verse 20 the", "Luke", true, false},
        {"Matthew 6:34, a most", "Matthew", true, false},
        {"Proverbs 3:5, probably the most quoted", "Proverbs", true, false},
        {"Proverbs 3:5, probably the most quoted verse", "Proverbs", true, false},
        // A cue of the table right after the numbers, or on its way there:
        // "learns john three sixteen by heart".
        {"every kid in sunday school learns john three sixteen by", "John", true, false},
        {"every kid in sunday school learns john three sixteen by heart", "John", false, true},
        {"My daughter is learning Romans 8:28 by heart", "Romans", false, true},
        {"he could say Romans 6:23 from memory", "Romans", false, true},
        {"she said John 3:16 once", "John", true, false},
        {"she said John 3:16 once more", "John", false, false},
        {"John 3:16, the verse everybody", "John", true, false},
        {"John 3:16, the verse everybody knows,", "John", true, false},
        {"John 3:16, the verse everybody knows, is printed on every", "John", false, true},
        {"isaiah forty thirty one the verse everybody puts", "Isaiah", true, false},
        // Wanted: read from, dwelt on, read aloud, taught, or asked for.
        {"Psalm 121:1 is on the screen,", "Psalms", false, false},
        {"second corinthians five seventeen is on the screen", "Corinthians", false, false},
        {"Colossians 3:23 was on my heart", "Colossians", false, false},
        {"Philippians 4:19 shows us", "Philippians", false, false},
        {"Jeremiah 33:3 is a", "Jeremiah", false, false},
        {"Romans 8:28 is in the middle", "Romans", false, false},
        {"Exodus 14:14, the Lord", "Exodus", false, false},
        {"Psalm 23:1, the Lord", "Psalms", false, false},
        {"Matthew 11:28, come", "Matthew", false, false},
        {"Romans 8:28, the verse on your bulletin cover, is where", "Romans", false, false},
        {"Psalm 46:10, a verse for anyone who is anxious tonight,", "Psalms", false, false},
        {"Romans 8:28 by the way", "Romans", false, false},
        {"Hebrews 11:1, the verse we read this morning,", "Hebrews", false, false},
        {"john three sixteen the verse we love says", "John", false, false},
        {"Ephesians 2:8, the most famous verse on grace, says", "Ephesians", false, false},
        {"Turn with me to John 3:16,", "John", false, false},
        // Handed to the church to keep: whatever it is to go on.
        {"Write Joshua 1:9 on a card", "Joshua", false, false},
        {"so tape second timothy one seven to your mirror", "Timothy", false, false},
        {"Learn Romans 10:9 by heart", "Romans", false, false},
        // Written to someone, not on a thing.
        {"Jeremiah 29:11 is written to exiles", "Jeremiah", false, false},
        // Read on, or said of otherwise: a range is read, not printed on a
        // mug. ("was" may start a verse read aloud: the verse's own words
        // tell, where its chapter is at hand.)
        {"james two twenty one was", "James", true, false},
        {"Philippians 4 6 and 7 is", "Philippians", false, false},
        {"Romans 8:28 through 30 is", "Romans", false, false},
        {"Proverbs 3:5-6 on the", "Proverbs", false, false},
        {"Luke 15:11 on through", "Luke", false, false},
        {"John 3:16. Is", "John", false, false},
        {"Exodus 14:14, the Lord shall fight for you", "Exodus", false, false},
        {"james two twenty one was not abraham", "James", false, false},
        {"Turn to John 3:16", "John", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const ReferenceCues cues = referenceCues(wordsOf(c.words), QString::fromUtf8(c.book));
        EXPECT_EQ(cues.mentionMayFollow, c.mayFollow);
        EXPECT_EQ(cues.mayOnlyMention, c.mayOnlyMention);
    }
}

TEST(ReadingPlaceCuesTest, WordsAfterAChapterNamedAloneSayWhetherItsVerseMayStillCome) {
    struct Case {
        const char* words;
        const char* book;
        bool verseMayFollow;
    } cases[] = {
        // Nothing after the number yet, or words that lead to a verse.
        {"Turn with me to 1 Samuel 17,", "1 Samuel", true},
        {"Turn with me to 1 Samuel 17, and we'll look at", "1 Samuel", true},
        {"John 3, and look at verse", "John", true},
        {"John 3, friends, and look at", "John", true},
        {"open to romans eight and we're going to start in", "Romans", true},
        {"Psalm 23, and I want you to notice", "Psalms", true},
        {"Acts 16, where we pick it up at", "Acts", true},
        {"mark ten and then especially", "Mark", true},
        // A number after it may be its verse.
        {"Genesis 22, one of the", "Genesis", true},
        // An aside that may name the chapter, read over to its comma.
        {"Matthew 5, the Sermon on the Mount,", "Matthew", true},
        {"Matthew 5, the Sermon on the Mount, beginning at", "Matthew", true},
        {"Romans chapter 12, a chapter about whole lives", "Romans", true},
        {"Isaiah 53, the chapter of the suffering servant, and", "Isaiah", true},
        {"turn with me to john chapter eleven the death and the raising", "John", true},
        // The next statement may name it: "Go to Acts chapter 2. Acts 2,
        // verses 16 and 17".
        {"Ephesians 2.", "Ephesians", true},
        {"Go to Acts chapter 2. Acts", "Acts", true},
        {"Read Psalm 121 this week.", "Psalms", true},
        // A sentence that may only mention it waits for its line.
        {"We all learned Psalm 23 in Sunday school,", "Psalms", true},
        // The first word after it may still lead on.
        {"genesis chapter twenty two abraham", "Genesis", true},
        {"we're in acts chapter two today", "Acts", true},
        // Something else two words on.
        {"Ephesians 2. And while", "Ephesians", false},
        {"Read Psalm 121 this week. It's", "Psalms", false},
        {"Turn with me to 1 Samuel 17, and we'll meet", "1 Samuel", false},
        {"genesis chapter twenty two abraham takes", "Genesis", false},
        {"please open your bibles to luke fifteen where jesus", "Luke", false},
        {"Romans chapter 12, a chapter about whole lives laid", "Romans", false},
        {"Isaiah 53, the chapter of the suffering servant, and sit", "Isaiah", false},
        {"Isaiah 53, the chapter of the", "Isaiah", true},
        {"turn with me to john chapter eleven the death and the raising of", "John", false},
        {"Turn with me to the Gospel according to Saint Mark, the fifth chapter, where the storm",
         "Mark", false},
        {"The story is in 1 Samuel chapter 17, if you want to follow", "1 Samuel", false},
        {"Hebrews 11 is the great", "Hebrews", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(wordsAfterAChapter(wordsOf(c.words), QString::fromUtf8(c.book)).verseMayFollow,
                  c.verseMayFollow);
    }
    EXPECT_EQ(wordsAfterAChapter(wordsOf("Psalm 121, I will lift"), QStringLiteral("Psalms")).after,
              QStringList({"i", "will", "lift"}));
}

TEST(ReadingPlaceCuesTest, TheVerseNamedAFewWordsAfterAChapterInItsStatement) {
    struct Case {
        const char* words;
        const char* book;
        // The reference read whole; empty when no verse of it is named.
        const char* named;
    };
    const Case cases[] = {
        {"Turn with me to 1 Samuel 17, and we'll look at verse 32.", "1 Samuel",
         "Turn with me to 1 Samuel 17, verse 32."},
        {"Matthew 5, the Sermon on the Mount, beginning at verse 3.", "Matthew",
         "Matthew 5, verse 3."},
        {"mark ten and then especially verse forty six", "Mark", "mark ten verse forty six"},
        {"Go to Luke chapter 15, and begin reading with me at verse 11. It is a story.", "Luke",
         "Go to Luke chapter 15, verse 11."},
        {"John 5, reading from verse 19 through verse 24 today", "John",
         "John 5, verse 19 through verse 24 today"},
        // Not yet: the number is still to come.
        {"John 3, and look at verse", "John", ""},
        {"Romans 8, and I have 3 things to say about verse 28.", "Romans", ""},
        {"Psalm 23, a psalm I've loved for 40 years.", "Psalms", ""},
        {"Psalm 100, and then we will sing verse 3 of the hymn together.", "Psalms", ""},
        {"Psalm 100, the choir sings verse 3.", "Psalms", ""},
        {"Next week we'll be in Ephesians 2 again, verses 11 through 22.", "Ephesians", ""},
        {"John 11, and verse by verse we will walk through it.", "John", ""},
        {"mark four and in a few verses the storm comes", "Mark", ""},
        {"Ephesians 2. Verse 8 is the one.", "Ephesians", ""},
        {"Romans 8, and then in chapter 12 verse 1.", "Romans", ""},
        {"Hebrews 11, and of all the names in it, and there are many of them, verse 6.", "Hebrews",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(wordsAfterAChapter(wordsOf(c.words), QString::fromUtf8(c.book))
                      .namedWithItsVerse.join(u' '),
                  QString::fromUtf8(c.named));
    }
}

TEST(ReadingPlaceCuesTest, LinesThatPointAtTheMainText) {
    EXPECT_TRUE(pointsAtMainText(QStringLiteral("back in our text verse 7")));
    EXPECT_TRUE(pointsAtMainText(QStringLiteral("ok in our text verse 3")));
    EXPECT_TRUE(pointsAtMainText(QStringLiteral("back to our passage verse 9")));
    EXPECT_FALSE(pointsAtMainText(QStringLiteral("look at verse 4")));
    EXPECT_TRUE(returnsToMainText(QStringLiteral("back to our passage")));
    EXPECT_TRUE(returnsToMainText(QStringLiteral("let s go back to our text")));
    EXPECT_FALSE(returnsToMainText(QStringLiteral("our text is john 3")));
    EXPECT_FALSE(returnsToMainText(
        QStringLiteral("we will come back to our text later on after we have sung a hymn")));
}

// The main text is the first passage the preacher sent people to: a verse
// cited in passing while it is read is a detour, not the place; another verse
// of the cited chapter, or a passage the preacher sends people to, is.
TEST(ReadingPlaceCuesTest, AVerseCitedInPassingIsNoPlaceWhileTheMainTextIsRead) {
    const ReferenceCues sends{true, false};
    const ReferenceCues inPassing{};
    ReadingPlace place;
    EXPECT_TRUE(place.takesPlace(at("Isaiah", 64, 6), inPassing, 0)) << "no place yet";
    place.moveTo(at("Ephesians", 2, 1), std::nullopt, 10, sends);
    EXPECT_EQ(place.mainText(), at("Ephesians", 2, 1));
    place.moveTo(at("Ephesians", 2, 3), at("Ephesians", 2, 1), 40);
    EXPECT_EQ(place.mainText(), at("Ephesians", 2, 3)) << "the main text follows its reading";

    EXPECT_FALSE(place.takesPlace(at("Isaiah", 64, 6), inPassing, 60));
    place.citeInPassing(at("Isaiah", 64, 6));
    EXPECT_EQ(place.current(at("Isaiah", 64, 6)), at("Ephesians", 2, 3)) << "verse N acts there";
    EXPECT_EQ(place.detourShown(at("Isaiah", 64, 6)), at("Isaiah", 64, 6));
    EXPECT_FALSE(place.detourShown(at("Ephesians", 2, 3)));
    EXPECT_FALSE(place.takesPlace(at("Isaiah", 64, 6), inPassing, 70)) << "said again";
    EXPECT_TRUE(place.takesPlace(at("Isaiah", 64, 7), inPassing, 70)) << "reading on in it";
    EXPECT_TRUE(place.takesPlace(at("Romans", 6, 23), sends, 70)) << "sent there";
    EXPECT_TRUE(place.takesPlace(at("Ephesians", 2, 8), inPassing, 70)) << "the text itself";
    EXPECT_TRUE(place.takesPlace(at("Romans", 6, 23), inPassing,
                                 40 + ReadingPlace::kMainTextFreshWords + 1))
        << "long after the text was last read the preacher has moved on";

    place.moveTo(at("Romans", 6, 23), at("Isaiah", 64, 6), 80, sends);
    EXPECT_EQ(place.mainText(), at("Ephesians", 2, 3)) << "the first text sent to stays";
    EXPECT_FALSE(place.takesPlace(at("Titus", 3, 5), inPassing, 90))
        << "a citation while another passage is read is no place either";
    place.moveTo(at("Mark", 10, 13), at("Romans", 6, 23), 100, ReferenceCues{true, true});
    EXPECT_EQ(place.mainText(), at("Mark", 10, 13)) << "named our text";
    place.moveTo(at("Mark", 4, 35), at("Mark", 10, 13), 120, ReferenceCues{true, false, true});
    EXPECT_EQ(place.mainText(), at("Mark", 4, 35)) << "a reading started";
    const int later = 120 + ReadingPlace::kMainTextFreshWords + 1;
    place.moveTo(at("Luke", 15, 11), at("Mark", 4, 35), later, sends);
    EXPECT_EQ(place.mainText(), at("Luke", 15, 11)) << "sent there long after the text was read";
    place.forget();
    EXPECT_FALSE(place.mainText());
}

// The chapters the place left, newest first and each once, at the verse it
// was left at: where a verse the place's chapter lacks is looked for.
TEST(ReadingPlaceTest, TheChaptersLeftAreKeptNewestFirst) {
    ReadingPlace place;
    place.moveTo(at("Luke", 15, 20), std::nullopt, 10);
    place.moveTo(at("Luke", 15, 21), at("Luke", 15, 20), 20);
    EXPECT_TRUE(place.placesLeft().isEmpty()) << "a move inside the chapter leaves none";
    place.moveTo(at("Psalms", 117, 2), at("Luke", 15, 21), 30);
    place.moveTo(at("Romans", 8, 28), at("Psalms", 117, 2), 40);
    EXPECT_EQ(place.placesLeft(), (QList<TargetVerse>{at("Psalms", 117, 2), at("Luke", 15, 21)}));
    place.moveTo(at("Luke", 15, 24), at("Romans", 8, 28), 50);
    EXPECT_EQ(place.placesLeft(), (QList<TargetVerse>{at("Romans", 8, 28), at("Psalms", 117, 2)}))
        << "back in a chapter left: it is the place, not left";
    for (int chapter = 1; chapter <= 6; ++chapter)
        place.moveTo(at("Acts", chapter, 1), std::nullopt, 60 + chapter);
    EXPECT_EQ(place.placesLeft().size(), ReadingPlace::kPlacesLeftKept);
    EXPECT_EQ(place.placesLeft().first(), at("Acts", 5, 1));
    place.forget();
    EXPECT_TRUE(place.placesLeft().isEmpty());
}

TEST(ReadingPlaceCuesTest, WordsReadAfterAVerseNumberMatchThatVersesText) {
    const QString ephesians =
        QStringLiteral("Wherein in time past ye walked according to the course of this world, "
                       "according to the prince of the power of the air");
    const QString isaiah = QStringLiteral(
        "And there is none that calleth upon thy name, that stirreth up himself to take hold of "
        "thee");
    const QStringList said = wordsOf("tells us we walked according to the course of this world");
    EXPECT_GT(ReadingPlace::textMatch(said, ephesians), 0.3);
    EXPECT_LT(ReadingPlace::textMatch(said, isaiah), 0.1);
    EXPECT_EQ(ReadingPlace::textMatch({}, ephesians), 0.0);
}

// "Verse 8 abraham said": the first words said open one candidate verse
// alone, the joining "and" left aside.
TEST(ReadingPlaceCuesTest, TheFirstWordsSaidOpenOneCandidateVerseAlone) {
    const QStringList texts = {
        QStringLiteral("And Abraham said, My son, God will provide himself a lamb for a burnt "
                       "offering: so they went both of them together."),
        QStringLiteral("By faith Abraham, when he was called to go out into a place which he "
                       "should after receive for an inheritance, obeyed."),
        QStringLiteral("And he said, Lay not thine hand upon the lad.")};
    const struct {
        const char* said;
        std::optional<qsizetype> opens;
    } cases[] = {
        {"abraham said", 0},
        {"and abraham said my son", 0},
        {"by faith abraham", 1},
        // Too few words, or none that tells verses apart.
        {"abraham", std::nullopt},
        {"he said", std::nullopt},
        {"and he said", std::nullopt},
        // Words said of the verse, not read from it.
        {"abraham is tested", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingPlace::opensOne(wordsOf(c.said), texts), c.opens) << c.said;
}

// "Verse 6 says without faith": the first telling word read that one
// candidate verse alone has, among its first words, tells which is read.
TEST(ReadingPlaceCuesTest, TheFirstWordReadThatOneCandidateAloneHasTellsThemApart) {
    const QStringList texts = {
        QStringLiteral("But when Herod's birthday was kept, the daughter of Herodias danced "
                       "before them, and pleased Herod."),
        QStringLiteral("But without faith it is impossible to please him: for he that cometh to "
                       "God must believe that he is, and that he is a rewarder of them that "
                       "diligently seek him.")};
    const struct {
        const char* said;
        std::optional<qsizetype> told;
    } cases[] = {
        {"says without", 1},
        {"we read without faith", 1},
        {"when herod s birthday", 0},
        {"herodias", 0},
        // Nothing yet that only one has: short, common, or in neither.
        {"says", std::nullopt},
        {"but when", std::nullopt},
        {"is where the story turns", std::nullopt},
        // Who speaks is not what is read ("Herod says ...").
        {"herod says", std::nullopt},
        // Only deep in one verse: the preacher's own word as likely.
        {"diligently", std::nullopt},
        // Words that lean two ways.
        {"diligently herodias", std::nullopt},
        {"diligently without", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingPlace::toldApart(wordsOf(c.said), texts), c.told) << c.said;
    EXPECT_EQ(ReadingPlace::toldApart(wordsOf("without"), texts.mid(1)), std::nullopt)
        << "one candidate is no choice";
}

} // namespace
} // namespace qv::speech_reading
