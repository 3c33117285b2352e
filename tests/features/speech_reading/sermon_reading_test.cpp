#include "features/speech_reading/sermon_reading.h"

#include <gtest/gtest.h>

#include <deque>

namespace qv::speech_reading {

namespace {

TargetVerse readAt(const char* book, int chapter, int verse,
                   std::optional<int> verseEnd = std::nullopt) {
    return TargetVerse{QString::fromUtf8(book), chapter, verse, verseEnd};
}

// A session without a console or a database: what the reading decides is
// noted, one side shows what was last put on it, and the texts it asks for
// are answered when the test says so.
class NotingHost final : public ReadingHost {
public:
    AutoSends sends = AutoSends::live;
    int kept = 0;
    QStringList recent;
    QString coming;
    std::map<std::pair<QString, int>, std::map<int, QString>> chapters;
    // Chapters at hand only once read (as the database worker answers).
    bool readOnDemand = false;
    // A song's lyrics are live or in the preview.
    bool songOnASide = false;

    struct Shown {
        TargetVerse verse;
        bool live = false;
        bool staged = false;
    };
    QList<Shown> decisions;
    std::optional<TargetVerse> preview;
    std::optional<TargetVerse> live;
    struct Pending {
        QList<TargetVerse> verses;
        std::function<bool()> wanted;
        std::function<void(QStringList)> then;
    };
    std::deque<Pending> pending;

    void hear(const QString& line) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        kept += int(words.size());
        recent.append(words);
    }

    // Answers the oldest read from the chapters known.
    void answer() {
        Pending read = std::move(pending.front());
        pending.pop_front();
        QStringList texts;
        for (const TargetVerse& verse : read.verses) {
            const auto chapter = chapters.find({verse.book, verse.chapter});
            const auto passage = chapter == chapters.end()
                                     ? std::nullopt
                                     : passageIn(chapter->second, verse.verse, verse.verseEnd);
            texts.append(passage ? passage->first : QString());
        }
        if (read.wanted())
            read.then(texts);
    }

    AutoSends autoSends() const override { return sends; }
    bool acts() override { return true; }
    int wordsKept() const override { return kept; }
    int wordsHeard() const override {
        return kept + int(coming.split(u' ', Qt::SkipEmptyParts).size());
    }
    const QStringList& recentWords() const override { return recent; }
    QString wordsComing() const override { return coming; }
    std::optional<TargetVerse> shown(bool onLive) override { return onLive ? live : preview; }
    bool songUp() override { return songOnASide; }
    void stage(const TargetVerse& verse, const QString&, const QString&, bool onLive) override {
        decisions.append({verse, onLive, true});
        preview = verse;
        if (onLive)
            live = verse;
    }
    void showVerse(const TargetVerse& verse, bool onLive) override {
        decisions.append({verse, onLive, false});
        preview = verse;
        if (onLive)
            live = verse;
    }
    void stepShown(int, bool) override {}
    void gotoVerseShown(int, std::optional<int>, bool) override {}
    const std::map<int, QString>* chapterAtHand(const QString& book, int chapter) const override {
        if (readOnDemand)
            return nullptr;
        const auto found = chapters.find({book, chapter});
        return found == chapters.end() ? nullptr : &found->second;
    }
    bool hasBible() const override { return true; }
    void readTexts(QList<TargetVerse> verses, std::function<bool()> wanted,
                   std::function<void(QStringList)> then) override {
        pending.push_back({std::move(verses), std::move(wanted), std::move(then)});
    }
};

SermonReading::Detection sure(const TargetVerse& reference, double confidence = 1.0) {
    return {reference, QStringLiteral("text"), QStringLiteral("KJV"), true, confidence};
}

ReferenceCues sendsThere() {
    ReferenceCues cues;
    cues.sends = true;
    return cues;
}

} // namespace

TEST(SermonReadingTest, AutoSendsLiveAtFullConfidenceHybridToThePreviewAndManualNothing) {
    struct Case {
        AutoSends sends;
        double confidence;
        bool farFromBook;
        std::optional<bool> staged; // nothing: not staged; else: live or not
        bool mayOnlyMention = false;
    };
    const Case cases[] = {
        {AutoSends::live, 1.0, false, true},
        {AutoSends::live, 0.9, false, std::nullopt},
        {AutoSends::preview, 0.8, false, false},
        {AutoSends::preview, 0.7, false, std::nullopt},
        {AutoSends::nothing, 1.0, false, std::nullopt},
        // Two readings of the words stay close: the operator sends it.
        {AutoSends::live, 1.0, true, false},
        // A sentence that may only mention it ("on the signs at ball games").
        {AutoSends::live, 1.0, false, false, true},
        {AutoSends::preview, 1.0, false, false, true},
    };
    for (const Case& c : cases) {
        NotingHost host;
        host.sends = c.sends;
        SermonReading reading(host);
        ReferenceCues cues;
        cues.farFromBook = c.farFromBook;
        cues.mayOnlyMention = c.mayOnlyMention;
        host.hear(QStringLiteral("turn to john 3 16"));
        const bool fired = reading.autoFire(sure(readAt("John", 3, 16), c.confidence), 5, cues);
        EXPECT_EQ(fired, c.staged.has_value()) << c.confidence;
        if (c.staged) {
            ASSERT_EQ(host.decisions.size(), 1);
            EXPECT_EQ(host.decisions[0].verse, readAt("John", 3, 16));
            EXPECT_EQ(host.decisions[0].live, *c.staged);
        } else {
            EXPECT_TRUE(host.decisions.isEmpty());
        }
    }
}

// "Romans 8:28 is": in Auto the next word tells whether it is printed on
// something or read ("is on" waits a word more, "is on every" holds it in
// Preview); Hybrid stages it as the words come, as before.
TEST(SermonReadingTest, AutoWaitsForTheWordAfterIsBeforeGoingLive) {
    const SpokenRefResult romans{QStringLiteral("Romans"), 8, 28};
    for (const AutoSends sends : {AutoSends::live, AutoSends::preview}) {
        SCOPED_TRACE(int(sends));
        NotingHost host;
        host.sends = sends;
        SermonReading reading(host);
        const auto atIs = reading.hear(romans, QStringLiteral("Romans 8:28 is"), {}, 1);
        ASSERT_TRUE(atIs);
        EXPECT_EQ(atIs->mayStage, sends == AutoSends::preview);
        if (sends == AutoSends::preview) {
            EXPECT_FALSE(reading.hear(romans, QStringLiteral("Romans 8:28 is on"), {}, 1))
                << "heard already";
            continue;
        }
        EXPECT_FALSE(reading.hear(romans, QStringLiteral("Romans 8:28 is on"), {}, 1))
            << "still waiting";
        const auto atEvery = reading.hear(romans, QStringLiteral("Romans 8:28 is on every"), {}, 1);
        ASSERT_TRUE(atEvery);
        EXPECT_TRUE(atEvery->mayStage);
        EXPECT_TRUE(atEvery->cues.mayOnlyMention);
        host.hear(QStringLiteral("Romans 8:28 is on every"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 28)), host.kept, atEvery->cues));
        ASSERT_EQ(host.decisions.size(), 1);
        EXPECT_FALSE(host.decisions[0].live) << "held in Preview";
        EXPECT_FALSE(reading.place().current(std::nullopt)) << "a mention moves no place";

        SermonReading readOn(host);
        ASSERT_TRUE(readOn.hear(romans, QStringLiteral("Romans 8:28 is"), {}, 2));
        const auto atWhat = readOn.hear(romans, QStringLiteral("Romans 8:28 is what"), {}, 2);
        ASSERT_TRUE(atWhat);
        EXPECT_TRUE(atWhat->mayStage);
        EXPECT_FALSE(atWhat->cues.mayOnlyMention);
    }
}

// "james two twenty one was": the verse's own first words after its numbers
// say it is read aloud, and Auto does not wait for the next word; where its
// chapter is not at hand yet, its text decides once read.
TEST(SermonReadingTest, AVerseReadAloudFromItsNumbersIsNotWaitedFor) {
    struct Case {
        SpokenRefResult heard;
        const char* partial;
        bool atHand;
        bool mayStage;
        bool itsTextMayDecide;
    };
    const SpokenRefResult james{QStringLiteral("James"), 2, 21};
    const SpokenRefResult jeremiah{QStringLiteral("Jeremiah"), 8, 22};
    const SpokenRefResult romans{QStringLiteral("Romans"), 8, 28};
    const Case cases[] = {
        {james, "james two twenty one was", true, true, false},
        {james, "james two twenty one was", false, false, true},
        {jeremiah, "jeremiah eight twenty two is", true, true, false},
        {jeremiah, "jeremiah eight twenty two is", false, false, true},
        {romans, "Romans 8:28 was", true, false, false},
        {romans, "Romans 8:28, the one", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partial);
        NotingHost host;
        host.chapters[{QStringLiteral("James"), 2}] = {
            {21, QStringLiteral("Was not Abraham our father justified by works?")}};
        host.chapters[{QStringLiteral("Jeremiah"), 8}] = {
            {22, QStringLiteral("Is there no balm in Gilead; is there no physician there?")}};
        host.chapters[{QStringLiteral("Romans"), 8}] = {
            {28, QStringLiteral("And we know that all things work together for good")}};
        host.readOnDemand = !c.atHand;
        SermonReading reading(host);
        const auto heard = reading.hear(c.heard, QString::fromUtf8(c.partial), {}, 1);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->mayStage, c.mayStage);
        EXPECT_EQ(heard->itsTextMayDecide, c.itsTextMayDecide);
        const auto text = host.chapters.find({c.heard.book, c.heard.chapter});
        EXPECT_EQ(opensWith(text->second.at(c.heard.verse.value()), heard->cues.wordsAfterNumbers),
                  c.mayStage || c.itsTextMayDecide);
    }
}

// "John 3:16, the verse everybody knows, is printed on every ticket", a word
// at a time: in Auto the comma and the article wait for the word after them,
// the aside is read over, and what it is said to be holds it in Preview. The
// verse's own words after the comma put it up with them; its opening "The"
// alone does not, since an aside may open so too.
TEST(SermonReadingTest, AutoWaitsOverACommaOrAnArticleThatMayOpenAnAside) {
    struct Step {
        const char* partial;
        bool mayStage; // heard again and decided
    };
    struct Case {
        SpokenRefResult heard;
        QList<Step> steps;
        bool mention;
    };
    const SpokenRefResult john{QStringLiteral("John"), 3, 16};
    const SpokenRefResult psalm{QStringLiteral("Psalms"), 23, 1};
    const SpokenRefResult timothy{QStringLiteral("2 Timothy"), 1, 7};
    const Case cases[] = {
        {john,
         {{"John 3:16,", false},
          {"John 3:16, the", false},
          {"John 3:16, the verse everybody knows,", false},
          {"John 3:16, the verse everybody knows, is printed", false},
          {"John 3:16, the verse everybody knows, is printed on every", true}},
         true},
        {john, {{"John 3:16,", false}, {"John 3:16, God", true}}, false},
        {psalm,
         {{"Psalm 23:1,", false}, {"Psalm 23:1, the", false}, {"Psalm 23:1, the Lord", true}},
         false},
        {timothy, {{"2 Timothy 1:7,", false}, {"2 Timothy 1:7, for", true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.first().partial);
        NotingHost host;
        host.chapters[{QStringLiteral("John"), 3}] = {
            {16, QStringLiteral("For God so loved the world")}};
        host.chapters[{QStringLiteral("Psalms"), 23}] = {
            {1, QStringLiteral("The LORD is my shepherd; I shall not want.")}};
        host.chapters[{QStringLiteral("2 Timothy"), 1}] = {
            {7, QStringLiteral("For God hath not given us the spirit of fear")}};
        SermonReading reading(host);
        std::optional<SermonReading::HeardReference> last;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.partial);
            const auto heard = reading.hear(c.heard, QString::fromUtf8(step.partial), {}, 1);
            if (heard) {
                EXPECT_EQ(heard->mayStage, step.mayStage);
                last = heard;
            } else {
                EXPECT_FALSE(step.mayStage) << "still waiting";
            }
        }
        ASSERT_TRUE(last);
        ASSERT_TRUE(last->mayStage);
        EXPECT_EQ(last->cues.mayOnlyMention, c.mention);
        host.hear(QString::fromUtf8(c.steps.last().partial));
        const TargetVerse verse{c.heard.book, c.heard.chapter, *c.heard.verse, std::nullopt};
        ASSERT_TRUE(reading.autoFire(sure(verse), host.kept, last->cues));
        ASSERT_EQ(host.decisions.size(), 1);
        EXPECT_EQ(host.decisions[0].live, !c.mention);
    }
    // Hybrid stages as the words come, as before.
    NotingHost host;
    host.sends = AutoSends::preview;
    SermonReading reading(host);
    const auto atComma = reading.hear(john, QStringLiteral("John 3:16,"), {}, 1);
    ASSERT_TRUE(atComma);
    EXPECT_TRUE(atComma->mayStage);
}

TEST(SermonReadingTest, NextVerseMovesFromThePlaceAndAnEchoOfTheVerseLeftWaits) {
    NotingHost host;
    SermonReading reading(host);
    host.hear(QStringLiteral("turn with me to john 3 16"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("John", 3, 16)), host.kept, sendsThere()));
    host.hear(QStringLiteral("next verse"));
    reading.move(NextVerseCommand{}, QStringLiteral("next verse"), host.kept);
    ASSERT_EQ(host.decisions.size(), 2);
    EXPECT_EQ(host.decisions[1].verse, readAt("John", 3, 17));
    EXPECT_FALSE(host.decisions[1].staged);
    // The service's late answer for 3:16 puts nothing back within 25 words.
    host.hear(QStringLiteral("for god so loved the world"));
    EXPECT_FALSE(reading.autoFire(sure(readAt("John", 3, 16)), host.kept, {}));
    EXPECT_EQ(host.live, readAt("John", 3, 17));
    for (int i = 0; i < SermonReading::kSuppressAfterMoveWords; ++i)
        host.hear(QStringLiteral("word"));
    EXPECT_TRUE(reading.autoFire(sure(readAt("John", 3, 16)), host.kept, sendsThere()));
    EXPECT_EQ(host.live, readAt("John", 3, 16));
}

TEST(SermonReadingTest, ARequestStillComingActsOnlyOnceItsWordsAreComplete) {
    struct Case {
        const char* words;
        bool acts;
    };
    const Case cases[] = {
        {"next verse", false},
        // A range or a number may still come.
        {"go to verse 7", false},
        {"go to verse 7 and", false},
        {"go to verse 7 and verse", false},
        // A clause that may make it a song's: a few words more.
        {"next verse we", false},
        {"the next verse please", true},
        {"let's look at verse 7 but God", true},
        // Whose verse it is comes with the line.
        {"let's look at verse 7 of", false},
        // A range's end in figures is its end: nothing said next widens it.
        {"Let's read verses 22 through 24", true},
        {"let's read verses 22-24", true},
        {"let's read verses 22 through twenty", false},
        {"let's read verses 22 and 23", false},
    };
    for (const Case& c : cases) {
        NotingHost host;
        SermonReading reading(host);
        host.coming = QString::fromUtf8(c.words);
        EXPECT_EQ(reading.requestComing(host.coming, {}).has_value(), c.acts) << c.words;
    }
}

// In a passage being read while a song is up, a clause after "verse N" that
// cannot be said of who sings it lets the request act with its first word;
// one that still may, or names singing, waits, as does every clause with a
// song named just before.
TEST(SermonReadingTest, AVerseRequestInAPassageActsWithAClauseSaidOfTheText) {
    struct Case {
        const char* before;
        const char* words;
        bool acts;
    };
    const Case cases[] = {
        {"", "And then verse 32, the last", true},
        {"", "And then verse 30, the last word", true},
        {"", "The Bible says in verse 28, she", true},
        {"", "Back up with me to verse 24 for a", true},
        {"", "In verse 22 the father", true},
        {"", "and verse twenty one he", true},
        {"", "verse 16 we see", true},
        {"", "Verses 21 and 22 are where it", true},
        {"", "Read verses 1 through 2 with me", true},
        {"", "Let's read verses 21 and 22 again. I", true},
        // Still open: a singer may be named next.
        {"", "Verse 16, the", false},
        {"", "And then verse 30, the last verse", false},
        {"", "And then verse 30, the last", false},
        {"", "Verse 3 is for the", false},
        {"", "verse two we", false},
        // A song's, however many words follow.
        {"", "Verse 3 is for the choir alone, and then we all come", false},
        {"", "verse two we'll sing together as one body and", false},
        {"", "on verse four just the women and then all", false},
        {"", "verse four the ladies take it by themselves", false},
        // Singing named just before: the clause is waited for, whatever its
        // first words.
        {"we will stand and sing the next hymn", "verse 28, she", false},
        {"we will stand and sing the next hymn", "Verse 5 goes to", false},
        {"we will stand and sing the next hymn", "Verse two we'll", false},
        // A colon ends the request.
        {"", "Verse 2: I", true},
    };
    for (const Case& c : cases) {
        NotingHost host;
        host.songOnASide = true;
        SermonReading reading(host);
        host.hear(QStringLiteral("please turn to luke 15 verse 11"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Luke", 15, 11)), host.kept, sendsThere()));
        host.hear(QString::fromUtf8(c.before));
        host.coming = QString::fromUtf8(c.words);
        EXPECT_EQ(reading.requestComing(host.coming, {}).has_value(), c.acts) << c.words;
    }
}

// With no song up nor named in the last 100 words, nobody is given a verse to sing:
// "verse N" in a passage being read acts with the first word after its
// number, unless that word already names a singer or what plays. A song
// named within those words, or up on a side, keeps the clause waited for.
TEST(SermonReadingTest, AVerseRequestWithNoSongInTheServiceActsWithTheWordAfterItsNumber) {
    const QString filler = QStringLiteral("and the lord met them right where they were standing");
    const QString sung = QStringLiteral("we will stand and sing hymn 341 in a moment");
    struct Case {
        const char* words;
        // Lines said between the song and the request: each ten words.
        int linesSinceSong;
        bool songUp;
        bool acts;
    };
    const Case cases[] = {
        // No song at all.
        {"Verse 16, the", -1, false, true},
        {"And then verse 32, the", -1, false, true},
        {"Verses 24 and 25 are", -1, false, true},
        {"It's in verses 17 and 18, if", -1, false, true},
        {"In verse 22 the", -1, false, true},
        {"back up with me to verse twenty four for", -1, false, true},
        // The number still may open a range, or whose verse it is follow.
        {"Verse 16", -1, false, false},
        {"verses 17 and", -1, false, false},
        {"look at verse 3 of", -1, false, false},
        // A singer named at once.
        {"verse four the choir", -1, false, false},
        {"on verse four just the women", -1, false, false},
        // Words that give a verse to someone wait for whom, song or none: a
        // hymn sung from the book shows no song.
        {"Verse 3 is for the", -1, false, false},
        {"verse two is just", -1, false, false},
        {"verse two is just for the ladies", -1, false, false},
        {"Verse 5 goes to the", -1, false, false},
        {"verse three is where paul", -1, false, true},
        // A song named within those words, or up: the clause is waited for.
        {"Verse 16, the", 2, false, false},
        {"Verse 3 is for the", 5, false, false},
        {"Verse 16, the", -1, true, false},
        // Named longer ago than that, and not up.
        {"Verse 16, the", 16, false, true},
        {"Verse 3 is for the", 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        NotingHost host;
        host.songOnASide = c.songUp;
        SermonReading reading(host);
        const auto say = [&](const QString& line) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            host.hear(line);
            reading.keep(words, host.kept - words.size());
        };
        if (c.linesSinceSong >= 0) {
            say(sung);
            for (int i = 0; i < c.linesSinceSong; ++i)
                say(filler);
        }
        say(QStringLiteral("please turn to luke 15 verse 11"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Luke", 15, 11)), host.kept, sendsThere()));
        // The recent words hold no singing: only the longer memory can.
        for (int i = 0; i < 3; ++i)
            say(filler);
        host.coming = QString::fromUtf8(c.words);
        EXPECT_EQ(reading.requestComing(host.coming, {}).has_value(), c.acts);
    }
}

// "The 8th verse of that psalm" with the psalm cited and the gospel being
// read: the psalm's verse, known as the words name it.
TEST(SermonReadingTest, AVerseOfThePsalmNamedAfterItsNumberGoesToThePsalm) {
    for (const char* words : {"Go back to the 8th verse of that psalm: The",
                              "go back to verse eight of that psalm the lord"}) {
        NotingHost host;
        SermonReading reading(host);
        host.hear(QStringLiteral("please turn to luke 15 verse 22"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Luke", 15, 22)), host.kept, sendsThere()));
        host.hear(QStringLiteral("and psalm 103 verse 12 puts it this way"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Psalms", 103, 12)), host.kept, {}));
        host.coming = QString::fromUtf8(words);
        const std::optional<SermonReading::RequestComing> request =
            reading.requestComing(host.coming, {});
        ASSERT_TRUE(request.has_value()) << words;
        reading.move(request->command, SermonCommandClassifier::normalize(host.coming),
                     host.kept + request->end);
        EXPECT_EQ(host.live, readAt("Psalms", 103, 8)) << words;
    }
}

// "Go back to the 8th verse of that psalm": the words that name the psalm end
// the request, which acts then and not at the line's end.
TEST(SermonReadingTest, AVerseOfThePsalmNamedAfterItsNumberActsOnceThePsalmIsNamed) {
    const struct {
        const char* words;
        bool acts;
    } cases[] = {
        {"Go back to the 8th verse of", false},
        {"Go back to the 8th verse of that", false},
        {"Go back to the 8th verse of that psalm", true},
        {"go back to verse eight of that psalm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        NotingHost host;
        SermonReading reading(host);
        host.hear(QStringLiteral("please turn to luke 15 verse 22"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Luke", 15, 22)), host.kept, sendsThere()));
        host.hear(QStringLiteral("and psalm 103 verse 12 puts it this way"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Psalms", 103, 12)), host.kept, {}));
        host.coming = QString::fromUtf8(c.words);
        const std::optional<SermonReading::RequestComing> request =
            reading.requestComing(host.coming, {});
        ASSERT_EQ(request.has_value(), c.acts);
        if (!request)
            continue;
        EXPECT_EQ(request->end, host.coming.split(u' ').size());
        reading.move(request->command, SermonCommandClassifier::normalize(host.coming),
                     host.kept + request->end);
        EXPECT_EQ(host.live, readAt("Psalms", 103, 8));
    }
}

// "And verse 6 says without faith" with Hebrews 11:1 cited and read and
// Matthew 14 the main text: both have a verse 6, and the first word read that
// only one of them has tells which, where it waited for several.
TEST(SermonReadingTest, AVerseTwoChaptersHaveGoesWhereTheFirstWordReadThatTellsThemApartLeads) {
    const struct {
        const char* words;
        std::optional<TargetVerse> goes;
    } cases[] = {
        {"And verse 6 says", std::nullopt},
        {"And verse 6 says without", readAt("Hebrews", 11, 6)},
        {"in verse six we read without", readAt("Hebrews", 11, 6)},
        {"And verse 6, when Herod's", readAt("Matthew", 14, 6)},
        // Who speaks tells nothing: the text read after it does.
        {"And verse 6 Herod says", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        NotingHost host;
        host.chapters[{QStringLiteral("Matthew"), 14}] = {
            {6, QStringLiteral("But when Herod's birthday was kept, the daughter of Herodias "
                               "danced before them, and pleased Herod.")},
            {22, QStringLiteral("And straightway Jesus constrained his disciples to get into a "
                                "ship.")}};
        host.chapters[{QStringLiteral("Hebrews"), 11}] = {
            {1, QStringLiteral("Now faith is the substance of things hoped for, the evidence of "
                               "things not seen.")},
            {6, QStringLiteral("But without faith it is impossible to please him: for he that "
                               "cometh to God must believe that he is.")}};
        SermonReading reading(host);
        host.hear(QStringLiteral("please turn to matthew 14 verse 22"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Matthew", 14, 22)), host.kept, sendsThere()));
        host.hear(QStringLiteral("hebrews 11 1 now faith is the substance of things hoped for"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Hebrews", 11, 1)), host.kept, {}));
        host.coming = QString::fromUtf8(c.words);
        const std::optional<SermonReading::RequestComing> request =
            reading.requestComing(host.coming, {});
        ASSERT_EQ(request.has_value(), c.goes.has_value());
        if (!request)
            continue;
        reading.move(request->command, SermonCommandClassifier::normalize(host.coming),
                     host.kept + request->end);
        EXPECT_EQ(host.live, c.goes);
    }
}

// "Back to Romans chapter 8" after a verse cited elsewhere (or the Gospel
// named): the place named so is sure, and "Then the 28th verse:" acts at its
// colon in it, where it waited for the words read after it.
TEST(SermonReadingTest, AVerseRequestEndedByAColonActsInThePlaceJustSentTo) {
    const struct {
        const char* between;
        TargetVerse cited;
        ReferenceCues cues;
        const char* request;
        TargetVerse expected;
    } cases[] = {
        {"proverbs three five and six",
         readAt("Proverbs", 3, 5, 6),
         {},
         "Then the 28th verse:",
         readAt("Romans", 8, 28)},
        {"the gospel today is john chapter 6 verses 41 to 51", readAt("John", 6, 41, 43),
         [] {
             ReferenceCues cues;
             cues.sends = cues.namesMainText = true;
             cues.reading = ServiceReading::gospel;
             return cues;
         }(),
         "Verse 2: For", readAt("Romans", 8, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        NotingHost host;
        SermonReading reading(host);
        ReferenceCues ourText = sendsThere();
        ourText.namesMainText = true;
        host.hear(QStringLiteral("our text is romans chapter 8"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 1)), host.kept, ourText));
        host.hear(QString::fromUtf8(c.between));
        ASSERT_TRUE(reading.autoFire(sure(c.cited), host.kept, c.cues));
        host.hear(QStringLiteral("back to romans chapter 8"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 1)), host.kept, sendsThere()));
        host.coming = QString::fromUtf8(c.request);
        const std::optional<SermonReading::RequestComing> request =
            reading.requestComing(host.coming, {});
        ASSERT_TRUE(request.has_value());
        reading.move(request->command, SermonCommandClassifier::normalize(host.coming),
                     host.kept + request->end);
        EXPECT_EQ(host.live, c.expected);
    }
}

// A verse cited after the return is no place sent to: "verse 28" there waits
// for the words read after it again.
TEST(SermonReadingTest, AVerseCitedAfterTheReturnMakesVerseNWaitForItsWordsAgain) {
    NotingHost host;
    SermonReading reading(host);
    host.hear(QStringLiteral("back to romans chapter 8"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 1)), host.kept, sendsThere()));
    EXPECT_TRUE(reading.place().sentThere());
    host.hear(QStringLiteral("proverbs three five and six"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Proverbs", 3, 5, 6)), host.kept, {}));
    EXPECT_FALSE(reading.place().sentThere());
    host.coming = QStringLiteral("Then the 28th verse:");
    EXPECT_FALSE(reading.requestComing(host.coming, {}).has_value());
}

TEST(SermonReadingTest, AVerseReadInAChapterNotAtHandWaitsForItsTextsAndGoesWhereTheWordsRead) {
    NotingHost host;
    host.chapters[{QStringLiteral("Romans"), 8}] = {
        {1, QStringLiteral("There is therefore now no condemnation to them which are in Christ "
                           "Jesus.")},
        {5, QStringLiteral("For they that are after the flesh do mind the things of the flesh; "
                           "but they that are after the Spirit the things of the Spirit.")}};
    host.chapters[{QStringLiteral("Colossians"), 2}] = {
        {5, QStringLiteral("For though I be absent in the flesh, yet am I with you in the spirit, "
                           "joying and beholding your order, and the stedfastness of your faith "
                           "in Christ.")},
        {13, QStringLiteral("And you, being dead in your sins and the uncircumcision of your "
                            "flesh, hath he quickened together with him.")}};
    host.readOnDemand = true;
    SermonReading reading(host);
    // Romans 8 is the text; Colossians 2:13 is cited in passing and shown.
    host.hear(QStringLiteral("open your bibles to romans 8 1"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 1)), host.kept, sendsThere()));
    host.pending.clear();
    host.hear(QStringLiteral("paul says the same in colossians 2 13"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Colossians", 2, 13)), host.kept, {}));
    host.pending.clear();
    const QString line =
        QStringLiteral("verse 5 though i be absent in the flesh yet am i with you joying");
    host.hear(line);
    reading.move(GotoVerseCommand{5, std::nullopt}, line, host.kept - 13);
    // Nothing moves before the texts are read.
    ASSERT_EQ(host.decisions.size(), 2);
    ASSERT_EQ(host.pending.size(), 1u);
    host.answer();
    ASSERT_EQ(host.decisions.size(), 3);
    EXPECT_EQ(host.decisions[2].verse, readAt("Colossians", 2, 5));
}

TEST(SermonReadingTest, AChapterHeardAloneWaitsForItsLineWhichConfirmsItOnce) {
    NotingHost host;
    SermonReading reading(host);
    const auto joelTwo = [] {
        SpokenRefResult result;
        result.book = QStringLiteral("Joel");
        result.chapter = 2;
        return result;
    };
    // "joel two" of "joel two twenty eight": listed, nothing staged yet.
    const auto coming = reading.hear(joelTwo(), QStringLiteral("turn to joel two"), {}, 0);
    ASSERT_TRUE(coming);
    EXPECT_TRUE(coming->chapterOnly);
    EXPECT_EQ(coming->verse, 1);
    EXPECT_FALSE(coming->mayStage);
    // The same words again while the line is coming: nothing new.
    EXPECT_FALSE(reading.hear(joelTwo(), QStringLiteral("turn to joel two and"), {}, 0));
    // The line's final text confirms the chapter: staged, as what the line
    // says of the card listed from its words.
    const auto line = reading.hear(joelTwo(), {}, QStringLiteral("turn to joel two"), 0);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->mayStage);
    EXPECT_TRUE(line->restates);
    EXPECT_EQ(line->confidence, 1.0);
    // A later line with the same words confirms nothing.
    EXPECT_FALSE(reading.hear(joelTwo(), {}, QStringLiteral("turn to joel two"), 1));
    // Its verse named: the guess this device listed gives way.
    reading.listed(readAt("Joel", 2, 1), true);
    SpokenRefResult named = joelTwo();
    named.verse = 28;
    const auto verse = reading.hear(named, QStringLiteral("turn to joel two twenty eight"), {}, 1);
    ASSERT_TRUE(verse);
    EXPECT_TRUE(verse->mayStage);
    EXPECT_EQ(verse->guessGivesWay, readAt("Joel", 2, 1));
}

TEST(SermonReadingTest, AChapterNamedAloneGoesUpOnceTheWordsAfterItNameNoVerse) {
    const auto chapterOf = [](const char* book, int chapter) {
        SpokenRefResult result;
        result.book = QString::fromUtf8(book);
        result.chapter = chapter;
        return result;
    };
    for (const AutoSends sends : {AutoSends::live, AutoSends::preview}) {
        SCOPED_TRACE(sends == AutoSends::live ? "Auto" : "Hybrid");
        NotingHost host;
        host.sends = sends;
        SermonReading reading(host);
        const auto samuel = [&] { return chapterOf("1 Samuel", 17); };
        const auto first =
            reading.hear(samuel(), QStringLiteral("Turn with me to 1 Samuel 17,"), {}, 0);
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->mayStage);
        EXPECT_FALSE(reading.hear(samuel(),
                                  QStringLiteral("Turn with me to 1 Samuel 17, and we'll"), {}, 0));
        // "meet": the sentence has gone on to something else, a verse is no
        // longer coming. Put up now, where it waited for the line's end.
        const auto meet = reading.hear(
            samuel(), QStringLiteral("Turn with me to 1 Samuel 17, and we'll meet"), {}, 0);
        ASSERT_TRUE(meet);
        EXPECT_TRUE(meet->mayStage);
        EXPECT_TRUE(meet->chapterOnly);
        EXPECT_EQ(meet->verse, 1);
        EXPECT_EQ(meet->confidence, 1.0);
        // Once: the rest of the words coming confirm nothing; the line's
        // final text is read for it once more (where the preacher reads now
        // is what the whole line says), a later line not at all.
        EXPECT_FALSE(reading.hear(
            samuel(), QStringLiteral("Turn with me to 1 Samuel 17, and we'll meet a"), {}, 0));
        const QString line = QStringLiteral("Turn with me to 1 Samuel 17, and we'll meet a giant.");
        const auto whole = reading.hear(samuel(), {}, line, 0);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(whole->mayStage);
        EXPECT_TRUE(whole->restates);
        EXPECT_FALSE(reading.hear(samuel(), {}, line, 0));
        EXPECT_FALSE(reading.hear(samuel(), {}, line, 1));

        // Its verse named a few words on: the chapter waits for it.
        const auto john = [&] { return chapterOf("John", 3); };
        ASSERT_TRUE(reading.hear(john(), QStringLiteral("John 3, and look"), {}, 1));
        EXPECT_FALSE(reading.hear(john(), QStringLiteral("John 3, and look at"), {}, 1));
        EXPECT_FALSE(reading.hear(john(), QStringLiteral("John 3, and look at verse"), {}, 1));
    }
}

TEST(SermonReadingTest, AChapterUpAsItsFirstVerseGivesWayToTheVerseItsStatementNames) {
    for (const AutoSends sends : {AutoSends::live, AutoSends::preview}) {
        SCOPED_TRACE(sends == AutoSends::live ? "Auto" : "Hybrid");
        NotingHost host;
        host.sends = sends;
        SermonReading reading(host);
        SpokenReferenceDetector detector;
        const auto detect = [&](const QString& said) {
            const std::optional<SpokenRefResult> result =
                detector.detect(said.split(u' ', Qt::SkipEmptyParts));
            EXPECT_TRUE(result);
            return result.value_or(SpokenRefResult{});
        };
        const QString meet = QStringLiteral("Turn with me to 1 Samuel 17, where David runs");
        const auto chapter = reading.hear(detect(meet), meet, {}, 0);
        ASSERT_TRUE(chapter);
        ASSERT_TRUE(chapter->mayStage);
        host.coming = meet;
        ASSERT_TRUE(
            reading.autoFire(sure(readAt("1 Samuel", 17, 1)), host.wordsHeard(), chapter->cues));
        const QString named = meet + QStringLiteral(" at the giant in verse 48.");
        const auto verse = reading.hear(detect(named), named, {}, 0);
        ASSERT_TRUE(verse);
        EXPECT_TRUE(verse->mayStage);
        EXPECT_EQ(verse->verse, 48);
        host.coming = named;
        ASSERT_TRUE(
            reading.autoFire(sure(readAt("1 Samuel", 17, 48)), host.wordsHeard(), verse->cues));
        const std::optional<TargetVerse> up = sends == AutoSends::live ? host.live : host.preview;
        EXPECT_EQ(up, readAt("1 Samuel", 17, 48));
        // The place followed: the next verse is the one after it.
        host.coming.clear();
        host.hear(named);
        host.hear(QStringLiteral("next verse"));
        reading.move(NextVerseCommand{}, QStringLiteral("next verse"), host.kept);
        const std::optional<TargetVerse> next = sends == AutoSends::live ? host.live : host.preview;
        EXPECT_EQ(next, readAt("1 Samuel", 17, 49));
    }
}

TEST(SermonReadingTest, AVerseNamedOnFromTheLastWordsStandsOnlyWhereTheWholeLineNamesIt) {
    // The detector read the last words of the line, which cut "Next week":
    // the line as said makes it no place to read.
    const QString line = QStringLiteral(
        "Next week we'll be in Ephesians 2 again, verses 11 through 22. Read ahead if you can.");
    SpokenReferenceDetector detector;
    const std::optional<SpokenRefResult> cut =
        detector.detect(line.split(u' ', Qt::SkipEmptyParts).mid(2));
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->verse, 11);
    NotingHost host;
    SermonReading reading(host);
    const auto heard = reading.hear(*cut, {}, line, 0);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->chapterOnly);
    EXPECT_EQ(heard->verse, 1);
    EXPECT_FALSE(heard->result.verseEnd);
    // The next line, read with the older words: nothing new.
    const QString amen = QStringLiteral("Go in peace. Have a blessed week.");
    const std::optional<SpokenRefResult> again =
        detector.detect((line + u' ' + amen).split(u' ', Qt::SkipEmptyParts).mid(2));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->verse, 11);
    EXPECT_FALSE(reading.hear(*again, {}, amen, 1));
    // Said whole, the verse stands.
    const QString named = QStringLiteral("Ephesians 2, and we'll start at verse 8.");
    const std::optional<SpokenRefResult> whole =
        detector.detect(named.split(u' ', Qt::SkipEmptyParts));
    ASSERT_TRUE(whole);
    const auto verse = reading.hear(*whole, {}, named, 2);
    ASSERT_TRUE(verse);
    EXPECT_FALSE(verse->chapterOnly);
    EXPECT_EQ(verse->verse, 8);
}

TEST(SermonReadingTest, AChapterNamedAloneGoesUpAsItsFirstVerseIsReadAloud) {
    const auto genesis = [] {
        SpokenRefResult result;
        result.book = QStringLiteral("Genesis");
        result.chapter = 1;
        return result;
    };
    // "In the beginning" could lead to a verse ("in the opening verse"):
    // the words tell only as the first verse's own.
    for (const bool atHand : {true, false}) {
        SCOPED_TRACE(atHand ? "chapter at hand" : "chapter not read yet");
        NotingHost host;
        host.sends = AutoSends::preview;
        if (atHand)
            host.chapters[{QStringLiteral("Genesis"), 1}] = {
                {1, QStringLiteral("In the beginning God created the heaven and the earth.")}};
        SermonReading reading(host);
        ASSERT_TRUE(reading.hear(genesis(), QStringLiteral("Genesis 1, in the"), {}, 0));
        const auto read =
            reading.hear(genesis(), QStringLiteral("Genesis 1, in the beginning"), {}, 0);
        EXPECT_EQ(read.has_value(), atHand);
        if (read)
            EXPECT_TRUE(read->mayStage);
    }
}

TEST(SermonReadingTest, TheWordsReadAloudCorrectAVerseUpToTheCitedChaptersVerse) {
    NotingHost host;
    host.chapters[{QStringLiteral("Romans"), 8}] = {
        {1, QStringLiteral("There is therefore now no condemnation to them which are in Christ "
                           "Jesus.")},
        {5, QStringLiteral("For they that are after the flesh do mind the things of the flesh; "
                           "but they that are after the Spirit the things of the Spirit.")},
        {6, QStringLiteral("For to be carnally minded is death; but to be spiritually minded is "
                           "life and peace.")}};
    host.chapters[{QStringLiteral("Colossians"), 2}] = {
        {5, QStringLiteral("For though I be absent in the flesh, yet am I with you in the spirit, "
                           "joying and beholding your order, and the stedfastness of your faith "
                           "in Christ.")},
        {13, QStringLiteral("And you, being dead in your sins and the uncircumcision of your "
                            "flesh, hath he quickened together with him.")}};
    SermonReading reading(host);
    host.hear(QStringLiteral("open your bibles to romans 8 1"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Romans", 8, 1)), host.kept, sendsThere()));
    host.hear(QStringLiteral("paul says the same in colossians 2 13"));
    ASSERT_TRUE(reading.autoFire(sure(readAt("Colossians", 2, 13)), host.kept, {}));
    // "Verse 5" with nothing read yet: the place's verse goes up.
    host.hear(QStringLiteral("verse 5"));
    reading.move(GotoVerseCommand{5, std::nullopt}, QStringLiteral("verse 5"), host.kept);
    ASSERT_EQ(host.live, readAt("Romans", 8, 5));
    // Reading the verse shown changes nothing.
    host.coming = QStringLiteral("for they that are after");
    reading.checkReadAloud(host.coming);
    EXPECT_EQ(host.live, readAt("Romans", 8, 5));
    // The words read the cited chapter's verse 5: it replaces the one up.
    host.coming.clear();
    const QString said =
        QStringLiteral("though i be absent in the flesh yet am i with you joying and beholding");
    host.hear(said);
    const QStringList words = said.split(u' ');
    reading.keep(words, host.kept - words.size());
    reading.checkReadAloud({});
    EXPECT_EQ(host.live, readAt("Colossians", 2, 5));
    EXPECT_FALSE(host.decisions.last().staged);
}

// "Go to verse 27" after a six-verse psalm took the place (no main text was
// known): the verse is the chapter read before the psalm's, not nothing. With
// the main text being read, the main text's; with no chapter that has it,
// nothing moves.
TEST(SermonReadingTest, AVerseThePlacesChapterLacksGoesToTheChapterReadBeforeThatHasIt) {
    const struct {
        const char* what;
        bool ourText;
        const char* request;
        int verse;
        std::optional<TargetVerse> expected;
    } cases[] = {
        {"no main text", false, "Go to verse 27.", 27, readAt("Luke", 15, 27)},
        {"no main text, in words", false, "look at verse twenty four", 24, readAt("Luke", 15, 24)},
        {"the main text being read", true, "Down to verse 9.", 9, readAt("Luke", 15, 9)},
        {"no chapter has it", false, "Go to verse 40.", 40, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotingHost host;
        SermonReading reading(host);
        ReferenceCues first;
        if (c.ourText) {
            first = sendsThere();
            first.namesMainText = true;
        }
        host.hear(QStringLiteral("luke 15 20"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Luke", 15, 20)), host.kept, first));
        host.hear(QStringLiteral("next verse"));
        reading.move(NextVerseCommand{}, QStringLiteral("next verse"), host.kept);
        ASSERT_EQ(host.live, readAt("Luke", 15, 21));
        // A citation of a short chapter: the place when no main text is known.
        host.hear(QStringLiteral("the psalmist says it in psalm 117 2"));
        ASSERT_TRUE(reading.autoFire(sure(readAt("Psalms", 117, 2)), host.kept, {}));
        ASSERT_EQ(host.live, readAt("Psalms", 117, 2));
        host.coming = QString::fromUtf8(c.request);
        const std::optional<SermonReading::RequestComing> request =
            reading.requestComing(host.coming, {});
        const QString line = SermonCommandClassifier::normalize(host.coming);
        if (request)
            reading.move(request->command, line, host.kept + request->end);
        else
            reading.move(GotoVerseCommand{c.verse, std::nullopt}, line, host.kept);
        EXPECT_EQ(host.live, c.expected.value_or(readAt("Psalms", 117, 2)));
    }
}

TEST(SermonReadingTest, TheWindowReadMarksWhereEachLineStartsAndReadsALongLineWhole) {
    const QStringList lines{QStringLiteral("we were in John"), QStringLiteral("turn to romans 8")};
    const QStringList recent =
        QStringLiteral("we were in John turn to romans 8").split(u' ', Qt::SkipEmptyParts);
    const auto lineAt = [&](qsizetype l) -> const QString& { return lines[l]; };
    const SpokenWindow coming =
        readingWindow(recent, lines.size(), lineAt, QStringLiteral("verse 28 says"), {}, 15);
    EXPECT_EQ(coming.words.join(u' '),
              QStringLiteral("we were in John turn to romans 8 verse 28 says"));
    EXPECT_EQ(coming.lineStarts, (QList<qsizetype>{0, 4, 8}));
    // Only the last words: the window's cut starts the first line read.
    const SpokenWindow cut =
        readingWindow(recent, lines.size(), lineAt, QStringLiteral("verse 28 says"), {}, 5);
    EXPECT_EQ(cut.words.join(u' '), QStringLiteral("romans 8 verse 28 says"));
    EXPECT_EQ(cut.lineStarts, (QList<qsizetype>{0, 2}));
    // A final line longer than the window is one utterance from its start.
    const QString longLine = QStringLiteral(
        "The story is in 1 Samuel chapter 17, if you want to follow along on your phones");
    const QStringList all = recent + longLine.split(u' ');
    const SpokenWindow whole = readingWindow(all, lines.size(), lineAt, {}, longLine, 15);
    EXPECT_EQ(whole.words, longLine.split(u' '));
    EXPECT_EQ(whole.lineStarts, (QList<qsizetype>{0}));
}

} // namespace qv::speech_reading
