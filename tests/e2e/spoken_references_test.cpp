#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/local_bibles_repository.h"
#include "features/bibles/selected_bible_version_notifier.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/capture_surface.h"
#include "features/live_output/display_screen_painter.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/main/main_shell.h"
#include "features/presenter/bottom_tabs.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QPainter>

namespace qv::test {
namespace {

using namespace transcription;

// The program signed in against the development service and the built-in
// King James text; the microphone hears nothing, so the speech stand-in says
// only what the test has it say, interim words first, as a recogniser does.
class SpokenReferencesTest : public ProgramFixture {
protected:
    SpokenReferencesTest() {
        extraSeams = [this](state::Container& c) {
            c.overrideWith(audioRecorderFactoryProvider, recorders_);
        };
    }

    void startListening() {
        startProgram();
        signIn();
        auto& controller = container().notifier(transcriptionControllerProvider);
        ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
        ASSERT_TRUE(controller.localKjvVersionId()) << "the built-in text was found";
        run(controller.start());
        ASSERT_TRUE(state().isListening);
        ASSERT_TRUE(dev.speech().waitForConnections(1, 20000));
    }

    const TranscriptionState& state() { return container().read(transcriptionControllerProvider); }

    bool listed(const char* book, int chapter, int verse) {
        for (const Json& d : state().detections)
            if (d.value("book", std::string()) == book && d.value("chapter", 0) == chapter &&
                d.value("verse_start", 0) == verse)
                return true;
        return false;
    }

    bool firstListed(const char* book, int chapter, int verse) {
        if (state().detections.isEmpty())
            return false;
        const Json& d = state().detections.front();
        return d.value("book", std::string()) == book && d.value("chapter", 0) == chapter &&
               d.value("verse_start", 0) == verse;
    }

    // Each word waits for the service's detection: one answered late runs
    // again on the words then heard and moves the word the next pass falls on.
    void hear(const QString& interim) {
        dev.speech().sendResult(interim, false);
        ASSERT_TRUE(waitUntil([&] {
            return state().currentPartial == interim &&
                   container().notifier(transcriptionControllerProvider).serviceDetectionIdle();
        }));
    }

    void say(const QString& line) {
        dev.speech().sendResult(line, true);
        ASSERT_TRUE(waitUntil([&] {
            return !state().transcriptLines.isEmpty() && state().transcriptLines.last() == line;
        }));
    }

    void toggleSongMode() { container().notifier(presenter::detectionModeProvider).toggle(); }

    // Feeds the microphone this much audio in tenths of a second, each tenth
    // received by the speech stand-in before the next: a timed script's words
    // arrive one by one, as a recogniser sends them.
    void speakFor(int tenths) {
        const int connection = int(dev.speech().connections().size()) - 1;
        for (int i = 0; i < tenths; ++i) {
            const qint64 heard = dev.speech().connection(connection).audioBytes;
            audio_.push(QByteArray(3200, '\0'));
            ASSERT_TRUE(dev.speech().waitForAudioBytes(connection, heard + 3200));
        }
    }

private:
    FakeAudioSystem audio_;
    state::Provider<audio::AudioRecorderFactory> recorders_{
        "silentRecorders", [this](state::Ref&) { return audio_.factory(); }};
};

// A hymn sung in song mode, then the sermon again. A verse named once stays
// in the list, also when a later reference opens with its chapter alone: that
// guess at verse 1 lands on the record said earlier and must not take it away
// when the later verse is named. A guess that made its own record still gives
// way to the named verse.
TEST_F(SpokenReferencesTest, AVerseNamedOnceStaysListedWhenItsChapterIsNamedAgain) {
    startListening();

    toggleSongMode();
    for (const char* line : {"Amazing grace how sweet the sound", "That saved a wretch like me",
                             "I once was lost but now am found", "Was blind but now I see"}) {
        hear(QString::fromLatin1(line).section(u' ', 0, 2));
        say(QString::fromLatin1(line));
    }
    toggleSongMode();
    ASSERT_TRUE(container().read(scriptureDetectionEnabledProvider));

    hear(QStringLiteral("Turn with me to"));
    // A chapter that ends the words heard waits for the next word.
    hear(QStringLiteral("Turn with me to Psalms chapter 46"));
    hear(QStringLiteral("Turn with me to Psalms chapter 46 verse"));
    ASSERT_TRUE(waitUntil([&] { return listed("Psalms", 46, 1); })) << "the chapter's guess";
    say(QStringLiteral("Turn with me to Psalms chapter 46 verse 1."));
    say(QStringLiteral("Church, grace carries us through the long night."));

    hear(QStringLiteral("Our text is"));
    hear(QStringLiteral("Our text is John chapter 3"));
    hear(QStringLiteral("Our text is John chapter 3 verse"));
    ASSERT_TRUE(waitUntil([&] { return listed("John", 3, 1); }));
    say(QStringLiteral("Our text is John chapter 3 verse 16."));
    ASSERT_TRUE(waitUntil([&] { return firstListed("John", 3, 16); }));
    EXPECT_FALSE(listed("John", 3, 1)) << "a guess that made its own record gives way";
    say(QStringLiteral("Friends, mercy meets us in the quiet morning."));

    hear(QStringLiteral("Now look at"));
    hear(QStringLiteral("Now look at Psalms chapter 46"));
    hear(QStringLiteral("Now look at Psalms chapter 46 verse"));
    ASSERT_TRUE(waitUntil([&] { return firstListed("Psalms", 46, 1); }))
        << "the guess lands on the verse said earlier";
    say(QStringLiteral("Now look at Psalms chapter 46 verse 2."));
    ASSERT_TRUE(waitUntil([&] { return firstListed("Psalms", 46, 2); }));

    EXPECT_TRUE(listed("Psalms", 46, 1)) << "named once, earlier in the sermon";
    EXPECT_TRUE(listed("John", 3, 16));
    run(container().notifier(transcriptionControllerProvider).stop());
}

// In auto mode with Romans 8 live, the preacher names John 3:16. The verse
// number belongs to the reference, so verse 16 of Romans 8 never goes live;
// the local detection puts John 3:16 there.
TEST_F(SpokenReferencesTest, AReferenceNamedInAutoModeNeverShowsThatVerseOfTheLoadedChapter) {
    startListening();
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.loadChapter(QStringLiteral("Romans"), 8), 120000);
    verses.sendToLive(1);
    const auto live = [&] { return container().read(verses::versesControllerProvider).liveVerse; };
    ASSERT_TRUE(
        waitUntil([&] { return live() && live()->book == "Romans" && live()->verse == 1; }));
    container().notifier(transcriptionControllerProvider).setAutoFireMode(AutoFireMode::auto_);

    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            const QString ref = s.liveVerse ? s.liveVerse->displayRef() : "none";
            if (shown.isEmpty() || shown.last() != ref)
                shown << ref;
        });
    hear(QStringLiteral("turn with me to"));
    say(QStringLiteral("turn with me to john chapter 3 verse 16"));
    ASSERT_TRUE(waitUntil([&] { return live() && live()->book == "John"; }, 20000))
        << shown.join(", ").toStdString();
    // A command runs as its line arrives, before the detection fetches its
    // verse: a wrong verse would be recorded by now.
    EXPECT_EQ(live()->displayRef(), QStringLiteral("John 3:16 (KJV)"));
    for (const QString& ref : shown)
        EXPECT_FALSE(ref.startsWith(QLatin1String("Romans 8:16")))
            << shown.join(", ").toStdString();
    run(container().notifier(transcriptionControllerProvider).stop());
}

// In auto mode, while the preacher says "joel two twenty eight", the interim
// text "... joel two" names the chapter alone: it is listed, but verse 1 of
// it never goes live; verse 28 does.
TEST_F(SpokenReferencesTest, AChapterAloneInAnInterimTextNeverGoesLive) {
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(AutoFireMode::auto_);
    const auto live = [&] { return container().read(verses::versesControllerProvider).liveVerse; };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            const QString ref = s.liveVerse ? s.liveVerse->displayRef() : "none";
            if (shown.isEmpty() || shown.last() != ref)
                shown << ref;
        });
    hear(QStringLiteral("and the prophet says"));
    hear(QStringLiteral("and the prophet says in Joel 2"));
    // The chapter ends the words heard: the next word tells what it is.
    EXPECT_FALSE(live() && live()->book == QStringLiteral("Joel"));
    hear(QStringLiteral("and the prophet says in Joel 2:28"));
    say(QStringLiteral("And the prophet says in Joel 2:28,"));
    EXPECT_TRUE(waitUntil(
        [&] { return live() && live()->displayRef() == QStringLiteral("Joel 2:28 (KJV)"); }, 20000))
        << shown.join(", ").toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Joel 2:1 (KJV)")))
        << shown.join(", ").toStdString();
    run(container().notifier(transcriptionControllerProvider).stop());
}

// A console that takes a final line slowly (20 ms of a listener's work) and
// defers its update for it, as the console's panels do, must not hold the
// verse that line names back behind that update: the verse is in preview
// when the deferred update runs.
TEST_F(SpokenReferencesTest, TheVerseAFinalLineNamesIsStagedBeforeTheConsolesUpdateForIt) {
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(AutoFireMode::hybrid);
    const QString line = QStringLiteral("turn with me to john chapter 3 verse 16");
    const auto previewShowsIt = [&] {
        const auto& preview = container().read(verses::versesControllerProvider).previewVerse;
        return preview && preview->book == "John" && preview->chapter == 3 && preview->verse == 16;
    };
    QObject panel;
    bool lineArrived = false;
    std::optional<bool> stagedAtUpdate;
    const auto slowConsole =
        container().listen(transcriptionControllerProvider, [&](const TranscriptionState& s) {
            if (lineArrived || s.transcriptLines.isEmpty() || s.transcriptLines.last() != line)
                return;
            lineArrived = true;
            QMetaObject::invokeMethod(
                &panel, [&] { stagedAtUpdate = previewShowsIt(); }, Qt::QueuedConnection);
            QThread::msleep(20);
        });
    dev.speech().sendResult(line, true);
    ASSERT_TRUE(waitUntil([&] { return stagedAtUpdate.has_value(); }, 20000));
    EXPECT_TRUE(*stagedAtUpdate);
    EXPECT_TRUE(waitUntil(previewShowsIt));
    run(container().notifier(transcriptionControllerProvider).stop());
}

// A chapter heard first, its verse at the end of the line: the verse is in
// preview by the time anything hears of the line, with nothing to wait for.
// The chapter is heard by a detection pass, or between two of them (they run
// every three words) and read ahead.
TEST_F(SpokenReferencesTest, AVerseNamedAfterItsChapterIsInPreviewAsItsLineArrives) {
    startListening();
    auto& controller = container().notifier(transcriptionControllerProvider);
    controller.setAutoFireMode(AutoFireMode::hybrid);
    const auto stagedAsItArrives = [&](const QString& line, const char* book, int chapter,
                                       int verse) {
        std::optional<bool> staged;
        const auto console =
            container().listen(transcriptionControllerProvider, [&](const TranscriptionState& s) {
                if (staged || s.transcriptLines.isEmpty() || s.transcriptLines.last() != line)
                    return;
                const auto& preview =
                    container().read(verses::versesControllerProvider).previewVerse;
                staged = preview && preview->book == book && preview->chapter == chapter &&
                         preview->verse == verse && !preview->text.isEmpty();
            });
        dev.speech().sendResult(line, true);
        return waitUntil([&] { return staged.has_value(); }, 20000) && *staged;
    };

    hear(QStringLiteral("turn with me to john chapter 3"));
    hear(QStringLiteral("turn with me to john chapter 3 verse"));
    ASSERT_TRUE(waitUntil([&] { return listed("John", 3, 1); }, 20000)) << "the chapter's guess";
    EXPECT_TRUE(stagedAsItArrives(QStringLiteral("turn with me to john chapter 3 verse 16"), "John",
                                  3, 16));
    EXPECT_TRUE(firstListed("John", 3, 16));
    EXPECT_FALSE(listed("John", 3, 1)) << "the guess gave way";

    // Said a word at a time: the chapter is read while the verse is still
    // coming, and the final line that names it is staged as it arrives.
    controller.clearTranscript();
    const QStringList words = QStringLiteral("so romans chapter 8 verse").split(' ');
    for (qsizetype n = 1; n <= words.size(); ++n)
        hear(words.mid(0, n).join(' '));
    ASSERT_TRUE(waitUntil([&] { return controller.holdsChapter("Romans", 8); }, 20000));
    EXPECT_TRUE(stagedAsItArrives(words.join(' ') + QStringLiteral(" 28"), "Romans", 8, 28));
    EXPECT_FALSE(listed("Romans", 8, 1)) << "the chapter heard alone gave way";
    run(controller.stop());
}

// The development service serves a second version besides the built-in
// King James text: naming it switches the reading version, and the verse in
// preview is read again in it.
TEST_F(SpokenReferencesTest, NamingTheWorldEnglishBibleSwitchesTheReadingVersion) {
    startListening();
    auto& controller = container().notifier(transcriptionControllerProvider);
    controller.setAutoFireMode(AutoFireMode::hybrid);
    const bibles::BibleVersionList versions =
        run(state::future(container(), bibles::mergedBibleVersionsProvider), 60000);
    QStringList abbreviations;
    for (const bibles::BibleVersion& v : versions)
        abbreviations << v.abbreviation;
    EXPECT_EQ(abbreviations, (QStringList{"KJV", "WEB"}));

    say(QStringLiteral("turn with me to john chapter 3 verse 16"));
    const auto preview = [&] {
        return container().read(verses::versesControllerProvider).previewVerse;
    };
    ASSERT_TRUE(waitUntil([&] { return preview() && preview()->verse == 16; }, 20000));
    EXPECT_TRUE(preview()->text.startsWith(QLatin1String("For God so loved the world, that he gave "
                                                         "his only begotten Son")));

    say(QStringLiteral("let us read it again in the world english bible"));
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(bibles::selectedBibleVersionProvider) == "WEB"; }, 20000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return preview() && preview()->verse == 16 &&
                   preview()->text.contains(QLatin1String("his one and only Son"));
        },
        20000))
        << (preview() ? preview()->text.toStdString() : std::string("nothing in preview"));
    EXPECT_EQ(container().read(verses::versesControllerProvider).loadedVersion, "WEB");
    EXPECT_FALSE(dev.service().requests("GET", "/api/v1/verses").isEmpty())
        << "read from the service";
    run(controller.stop());
}

// A sermon's speech script in auto mode: every reference goes live as it is
// named, whether the recogniser wrote it with a colon, with a range, or in
// number words with compounds. Nothing else goes live: a chapter heard while
// its verse is still being said is a guess.
TEST_F(SpokenReferencesTest, AScriptsReferencesGoLiveAsTheyAreNamed) {
    QString why;
    const auto script = FakeSttServer::parseTimedScript(
        QStringLiteral("2    And in Genesis 1:1 we read how it all began.\n"
                       "4    Paul pleads in Romans 12:1 for a living sacrifice.\n"
                       "6    The psalmist says in Psalms 119:105 that the word is a lamp.\n"
                       "8    Proverbs 3:5-6 tells us to trust with all our heart.\n"
                       "10   Then psalms forty six verse four speaks of a river.\n"
                       "12   And joel two twenty eight promises the Spirit.\n"),
        &why);
    ASSERT_TRUE(script) << why.toStdString();
    dev.speech().setTimedScript(*script);
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(AutoFireMode::auto_);

    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            if (s.liveVerse && (shown.isEmpty() || shown.last() != s.liveVerse->displayRef()))
                shown << s.liveVerse->displayRef();
        });
    const auto live = [&] {
        const auto& verse = container().read(verses::versesControllerProvider).liveVerse;
        return verse ? verse->displayRef() : QString();
    };
    const QStringList named = {"Genesis 1:1 (KJV)",    "Romans 12:1 (KJV)", "Psalms 119:105 (KJV)",
                               "Proverbs 3:5-6 (KJV)", "Psalms 46:4 (KJV)", "Joel 2:28 (KJV)"};
    for (qsizetype line = 0; line < named.size(); ++line) {
        speakFor(20);
        ASSERT_TRUE(waitUntil([&] { return state().transcriptLines.size() == line + 1; }))
            << "line " << line;
        ASSERT_TRUE(waitUntil([&] { return live() == named[line]; }, 20000))
            << "live: " << live().toStdString() << "; shown: " << shown.join(", ").toStdString();
    }

    EXPECT_EQ(shown, named) << "nothing else went live";
    run(container().notifier(transcriptionControllerProvider).stop());
}

// What a preacher says, as the recogniser sends it: each final line after
// its interim texts, which grow a word at a time.
struct SermonLine {
    QStringList finals;
    // What goes on screen by itself; empty for an ordinary sentence.
    QString shows;
};

QList<SermonLine> sermonLines() {
    const auto line = [](QStringList finals, const char* shows = "") {
        return SermonLine{std::move(finals), QString::fromUtf8(shows)};
    };
    return {
        line({"Turn with me to Romans 8:28."}, "Romans 8:28 (KJV)"),
        // A name and a number: a person, an age, a count. The recogniser
        // may end the line after the number. (A final line that the line
        // before holds is dropped, so no line repeats the one before.)
        line({"James, 12,", "asked me after youth group."}),
        line({"My neighbor Ruth 2 kids and a dog."}),
        line({"Look at John 3:16 with me."}, "John 3:16 (KJV)"),
        line({"James, 12, asked me after youth group."}),
        line({"My brother John 3 times a week."}),
        line({"Luke, 15 today,", "happy birthday!"}),
        line({"Luke, 15 today, happy birthday!"}),
        line({"That was a revelation 21 years ago."}),
        line({"Daniel, 6 years old."}),
        line({"First, Timothy 2 years ago started our food pantry."}),
        line({"Joel, 2 days later."}),
        line({"Malachi, 3 years old."}),
        line({"Esther, 4 months old."}),
        line({"There was an exodus, 40 families left."}),
        line({"Mark my words, ten years ago."}),
        // Digits run together: a verse that exists, kept when the sentence
        // goes on; two digits are a number said for itself.
        line({"Jeremiah 2911 says"}, "Jeremiah 29:11 (KJV)"),
        line({"The Acts 29 church planting network."}),
        line({"acts twenty nine church planting"}),
        // Sentences that mention next, previous or a verse.
        line({"And I wonder what God is going to do next"}),
        line({"Now go back to the previous page of your bulletin."}),
        line({"The next verse of that old hymn says it better than I ever could."}),
        line({"After the offering we will sing verse 3 of Amazing Grace together."}),
        // References in words; the word "chapter" names the chapter.
        line({"And joel two twenty eight promises the Spirit."}, "Joel 2:28 (KJV)"),
        line({"Romans chapter eight"}, "Romans 8:1 (KJV)"),
        line({"proverbs three five and six"}, "Proverbs 3:5-6 (KJV)"),
        line({"ephesians two eight through ten"}, "Ephesians 2:8-10 (KJV)"),
        // A chapter and the verse it starts at; moves within it, also inside
        // a longer line.
        line({"Mark chapter 4, starting in verse 35."}, "Mark 4:35 (KJV)"),
        line({"Next verse."}, "Mark 4:36 (KJV)"),
        line({"Back in our text, verse 7."}, "Mark 4:7 (KJV)"),
        line({"No, go back a verse. I want to stay on verse 9 a little longer."}, "Mark 4:6 (KJV)"),
        line({"Go back with me to verse 1."}, "Mark 4:1 (KJV)"),
        line({"That is the storm. Go with me to verse 39."}, "Mark 4:39 (KJV)"),
        line({"Mark chapter 4 beginning at verse 26"}, "Mark 4:26 (KJV)"),
        // Names with numbers said of people, times and plays.
        line({"John 3 times a week."}),
        line({"Ruth 3 tomorrow."}),
        line({"Daniel 6 pm."}),
        line({"Acts 2 of the play."}),
        line({"Mark scored 2 goals."}),
        // A chapter the preacher sends people to, or of a book that can be
        // nothing else, as its first verse; a psalm sung another time is a
        // guess.
        line({"We sang psalm 23 last week."}),
        line({"Turn to 1 Corinthians 13."}, "1 Corinthians 13:1 (KJV)"),
        line({"Let's go to Psalm 23."}, "Psalms 23:1 (KJV)"),
        line({"Turn with me to Ephesians \u2026 chapter 2"}, "Ephesians 2:1 (KJV)"),
        line({"Read Psalm 121 this week."}, "Psalms 121:1 (KJV)"),
        line({"The story is in 1 Samuel 17."}, "1 Samuel 17:1 (KJV)"),
        // Pointing at a verse of that chapter as the preacher reads on; a
        // verse of a song, or of another time, moves nothing; a psalm sung
        // another time is a guess.
        line({"It says in verse 16."}, "1 Samuel 17:16 (KJV)"),
        line({"In verse 20 David rose up early in the morning."}, "1 Samuel 17:20 (KJV)"),
        line({"Down in verse 34."}, "1 Samuel 17:34 (KJV)"),
        line({"In verse 3 of Amazing Grace we sing of grace."}),
        line({"My favourite hymn says it best in verse 3."}),
        line({"Next week we will see what happens in verse 40."}),
        line({"Last year we sang Psalm 23 at the retreat."}),
        line({"When I was a boy, my mother read me Psalm 23 every night."}),
        line({"You know Psalm 23 by heart."}, "Psalms 23:1 (KJV)"),
        line({"first Corinthians 13"}, "1 Corinthians 13:1 (KJV)"),
        // A verse said before its book, and a chapter and verse joined by "and".
        line({"That's verse 41 of Acts 2."}, "Acts 2:41 (KJV)"),
        line({"Acts 2 and 4"}, "Acts 2:4 (KJV)"),
        line({"Romans 8 and 12 are my favourite chapters."}),
        line({"Let's sing hymn 23\u2026 verses 1, 2 and 4."}),
        line({"Call the church office at 555 0123."}),
        line({"The final score was 21 to 14."}),
        // A numbered book said again a sentence later keeps its ordinal.
        line({"First John 4 4. Greater is he that is in you, than he."}, "1 John 4:4 (KJV)"),
        line({"Say it with me. 1st John 4 4. Greater is he!"}),
    };
}

// Every line of the table through a live session: the ordinary sentences put
// nothing on screen (live in auto, the preview in hybrid), move nothing as a
// command, and list no card as certain; the references go on screen as they
// are named. A range may show its first verse while its end is still being
// said.
class SermonSentencesTest : public SpokenReferencesTest,
                            public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(SermonSentencesTest, OnlyTheReferencesGoOnScreen) {
    const AutoFireMode mode = GetParam();
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(mode);
    const auto staged = [&](const verses::VersesState& s) {
        const verses::VerseRefPtr& ref = mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse;
        return ref ? ref->displayRef() : QString();
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            if (!staged(s).isEmpty() && (shown.isEmpty() || shown.last() != staged(s)))
                shown << staged(s);
        });
    const auto onScreen = [&] {
        return staged(container().read(verses::versesControllerProvider));
    };

    QStringList allowed;
    for (const SermonLine& said : sermonLines()) {
        SCOPED_TRACE(said.finals.join(u' ').toStdString());
        for (const QString& final : said.finals) {
            const QStringList words = final.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                hear(words.mid(0, n).join(u' '));
            say(final);
        }
        if (said.shows.isEmpty())
            continue;
        allowed << said.shows << said.shows.section(u'-', 0, 0) + QStringLiteral(" (KJV)");
        ASSERT_TRUE(waitUntil([&] { return onScreen() == said.shows; }, 20000))
            << "on screen: " << onScreen().toStdString()
            << "; shown: " << shown.join(", ").toStdString();
    }
    for (const QString& ref : shown)
        EXPECT_TRUE(allowed.contains(ref))
            << ref.toStdString() << " of " << shown.join(", ").toStdString();

    // The guesses are listed, none of them as sure as a reference; ages and
    // counts are not.
    QStringList named;
    for (const SermonLine& said : sermonLines())
        if (!said.shows.isEmpty())
            named << said.shows.section(u' ', 0, -2).section(u'-', 0, 0);
    const auto listedAs = [&](const char* reference) {
        return std::any_of(
            state().detections.begin(), state().detections.end(), [&](const Json& d) {
                return QStringLiteral("%1 %2:%3")
                           .arg(fromStd(d.value("book", std::string())))
                           .arg(d.value("chapter", 0))
                           .arg(d.value("verse_start", 0)) == QLatin1String(reference);
            });
    };
    EXPECT_TRUE(listedAs("Acts 2:9")) << "the church's name is listed as a guess";
    // An age or a count after a name is no reference at all.
    for (const char* age : {"James 1:2", "John 3:1", "Luke 15:1", "Exodus 40:1"})
        EXPECT_FALSE(listedAs(age)) << age << " is listed";
    for (const Json& d : state().detections) {
        const QString ref = QStringLiteral("%1 %2:%3")
                                .arg(fromStd(d.value("book", std::string())))
                                .arg(d.value("chapter", 0))
                                .arg(d.value("verse_start", 0));
        if (!named.contains(ref))
            EXPECT_LT(d.value("confidence", 0.0), TranscriptionController::kHybridThreshold)
                << ref.toStdString();
    }
    run(container().notifier(transcriptionControllerProvider).stop());
}

INSTANTIATE_TEST_SUITE_P(Modes, SermonSentencesTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// Forms of speech through a live session: ordinals, books as a lectionary
// names them, chapters without their book, reading on, a hymn's verses,
// mentions, ages, and lines that end a sentence without a mark. Each line
// puts up what it names (live in auto, the preview in hybrid) or nothing.
QList<SermonLine> spokenFormLines() {
    const auto line = [](QStringList finals, const char* shows = "") {
        return SermonLine{std::move(finals), QString::fromUtf8(shows)};
    };
    return {
        line({"A reading from the book of the prophet Isaiah, chapter 55, beginning at the 6th "
              "verse."},
             "Isaiah 55:6 (KJV)"),
        line({"then the eighth verse"}, "Isaiah 55:8 (KJV)"),
        line({"I must have read Romans 12 a thousand times."}),
        line({"The second verse is for the choir, and all of us join at verse 3."}),
        line({"The Holy Gospel according to Mark, chapter 1, beginning at verse 9."},
             "Mark 1:9 (KJV)"),
        // (One request to read on: a command said again within a second is
        // not run twice, and these lines come faster than speech.)
        line({"verse ten"}, "Mark 1:10 (KJV)"),
        line({"and on into the following chapter, chapter 2 verses 1 and 2"}, "Mark 2:1-2 (KJV)"),
        line({"verse four"}, "Mark 2:4 (KJV)"),
        line({"The chapter before."}, "Mark 1:1 (KJV)"),
        line({"Jude, 13, and Titus, 11, are in the play."}),
        line({"a reading from the first letter of paul to the thessalonians chapter four verse "
              "thirteen"},
             "1 Thessalonians 4:13 (KJV)"),
        line({"the next chapter"}, "1 Thessalonians 5:1 (KJV)"),
        line({"and the people cried out when they were afraid", "you find it in exodus fourteen"},
             "Exodus 14:1 (KJV)"),
        line({"I remember hearing a choir sing Psalm 121 decades ago."}),
        line({"What does the following verse say?"}, "Exodus 14:2 (KJV)"),
    };
}

class SpokenFormsTest : public SpokenReferencesTest,
                        public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(SpokenFormsTest, EachFormPutsUpWhatItNamesOrNothing) {
    const AutoFireMode mode = GetParam();
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(mode);
    const auto staged = [&](const verses::VersesState& s) {
        const verses::VerseRefPtr& ref = mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse;
        return ref ? ref->displayRef() : QString();
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            if (!staged(s).isEmpty() && (shown.isEmpty() || shown.last() != staged(s)))
                shown << staged(s);
        });
    const auto onScreen = [&] {
        return staged(container().read(verses::versesControllerProvider));
    };
    QStringList allowed;
    for (const SermonLine& said : spokenFormLines()) {
        SCOPED_TRACE(said.finals.join(u' ').toStdString());
        for (const QString& final : said.finals) {
            const QStringList words = final.split(u' ');
            for (qsizetype n = 1; n < words.size(); ++n)
                hear(words.mid(0, n).join(u' '));
            say(final);
        }
        if (said.shows.isEmpty()) {
            // Nothing new: what is up stays.
            EXPECT_TRUE(shown.isEmpty() || allowed.contains(shown.last()))
                << "shown: " << shown.join(", ").toStdString();
            continue;
        }
        allowed << said.shows;
        ASSERT_TRUE(waitUntil([&] { return onScreen() == said.shows; }, 20000))
            << "on screen: " << onScreen().toStdString()
            << "; shown: " << shown.join(", ").toStdString();
    }
    for (const QString& ref : shown)
        EXPECT_TRUE(allowed.contains(ref))
            << ref.toStdString() << " of " << shown.join(", ").toStdString();
    // No card for a line that names nothing.
    for (const Json& d : state().detections)
        EXPECT_FALSE(d.value("book", std::string()) == "Jude" ||
                     d.value("book", std::string()) == "Titus")
            << d.dump();
    run(container().notifier(transcriptionControllerProvider).stop());
}

INSTANTIATE_TEST_SUITE_P(Modes, SpokenFormsTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// Ranges said a word at a time, from the session's start: the detection
// passes (every three words) fall on "through", "to" and "and", before the
// range's end is said. Only the whole range goes up (live in auto, the
// preview in hybrid), never its first verse alone.
class RangesWordByWordTest : public SpokenReferencesTest,
                             public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(RangesWordByWordTest, OnlyTheWholeRangeGoesUp) {
    const AutoFireMode mode = GetParam();
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(mode);
    const auto staged = [&](const verses::VersesState& s) {
        const verses::VerseRefPtr& ref = mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse;
        return ref ? ref->displayRef() : QString();
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            if (!staged(s).isEmpty() && (shown.isEmpty() || shown.last() != staged(s)))
                shown << staged(s);
        });
    const QStringList ranges = {"Romans 8:28-30 (KJV)", "Philippians 4:6-7 (KJV)",
                                "Proverbs 3:5-6 (KJV)"};
    const QStringList lines = {"Romans 8:28 through 30", "So read Philippians 4 6 to 7",
                               "Trust in Proverbs 3 5 and 6"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList words = lines[i].split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n)
            hear(words.mid(0, n).join(u' '));
        say(lines[i]);
        ASSERT_TRUE(waitUntil(
            [&] { return staged(container().read(verses::versesControllerProvider)) == ranges[i]; },
            20000))
            << "shown: " << shown.join(", ").toStdString();
    }
    EXPECT_EQ(shown.join(", ").toStdString(), ranges.join(", ").toStdString());
    run(container().notifier(transcriptionControllerProvider).stop());
}

INSTANTIATE_TEST_SUITE_P(Modes, RangesWordByWordTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// Ranges said a word at a time as preachers say them, formal, conversational
// and as a recogniser prints them: a verse number that ends the words heard
// so far may be a range's first verse, so it waits for the next word (or a
// pause); only the whole range goes up. A verse followed by another word goes
// up at once.
class RangeEndsTest : public SpokenReferencesTest,
                      public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(RangeEndsTest, NoRangeShowsItsFirstVerseAlone) {
    const AutoFireMode mode = GetParam();
    startListening();
    container().notifier(transcriptionControllerProvider).setAutoFireMode(mode);
    const auto staged = [&](const verses::VersesState& s) {
        const verses::VerseRefPtr& ref = mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse;
        return ref ? ref->displayRef() : QString();
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            if (!staged(s).isEmpty() && (shown.isEmpty() || shown.last() != staged(s)))
                shown << staged(s);
        });
    struct Said {
        const char* line;
        const char* shows;
        // Shown before the line ends: the words after the number are heard.
        bool beforeTheLineEnds = false;
    };
    const Said lines[] = {
        {"isaiah forty thirty and thirty one", "Isaiah 40:30-31 (KJV)"},
        {"romans 10 9 and 10", "Romans 10:9-10 (KJV)"},
        {"Let's read Psalm 46 verses 1 and 2.", "Psalms 46:1-2 (KJV)"},
        {"Colossians 3:12 through 14 tells us what to put on.", "Colossians 3:12-14 (KJV)"},
        {"In Hebrews 12 1 and 2 the race is set before us", "Hebrews 12:1-2 (KJV)"},
        {"matthew eleven twenty eight to thirty", "Matthew 11:28-30 (KJV)"},
        {"Second Timothy 3 16 and 17", "2 Timothy 3:16-17 (KJV)"},
        {"Read with me John 15 verses 4 and 5.", "John 15:4-5 (KJV)"},
        {"galatians five twenty two and twenty three", "Galatians 5:22-23 (KJV)"},
        {"1 Peter 5 6 and 7 says humble yourselves", "1 Peter 5:6-7 (KJV)"},
        {"Philippians 4 8 whatsoever things are true think on these things",
         "Philippians 4:8 (KJV)", true},
    };
    QStringList expected;
    for (const Said& said : lines) {
        SCOPED_TRACE(said.line);
        const QString line = QString::fromUtf8(said.line);
        const QString shows = QString::fromUtf8(said.shows);
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n)
            hear(words.mid(0, n).join(u' '));
        if (said.beforeTheLineEnds)
            ASSERT_TRUE(waitUntil(
                [&] { return staged(container().read(verses::versesControllerProvider)) == shows; },
                20000))
                << "shown: " << shown.join(", ").toStdString();
        say(line);
        ASSERT_TRUE(waitUntil(
            [&] { return staged(container().read(verses::versesControllerProvider)) == shows; },
            20000))
            << "shown: " << shown.join(", ").toStdString();
        expected << shows;
    }
    EXPECT_EQ(shown.join(", ").toStdString(), expected.join(", ").toStdString());
    run(container().notifier(transcriptionControllerProvider).stop());
}

INSTANTIATE_TEST_SUITE_P(Modes, RangeEndsTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// How many pixels of two frames differ by more than a little in any channel.
int pixelsApart(const QImage& a, const QImage& b) {
    int apart = 0;
    for (int y = 0; y < a.height(); y += 2) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); x += 2) {
            const QRgb p = pa[x];
            const QRgb q = pb[x];
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
                ++apart;
        }
    }
    return apart;
}

// A range named aloud goes live with every verse it names (three at most),
// on the live side and in the frame captured for the cast windows and NDI:
// the frame is the range drawn, not its first verse under the range's
// heading. Named after its first verse went live, it takes that verse's
// place; "next verse" then goes on after its end.
TEST_F(SpokenReferencesTest, ARangeGoesLiveWithEveryVerseItNames) {
    startListening();
    auto& controller = container().notifier(transcriptionControllerProvider);
    controller.setAutoFireMode(AutoFireMode::auto_);
    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->captureSurface(), nullptr);
    // A copy of each frame: the service draws the next one into its own buffers.
    std::optional<QImage> frame;
    auto service = container().read(live_output::renderCaptureServiceProvider);
    auto subscription = service->subscribe([&](const live_output::CaptureFrame& f) {
        frame = QImage(reinterpret_cast<const uchar*>(f.rgba.constData()), f.width, f.height,
                       QImage::Format_RGBA8888)
                    .convertToFormat(QImage::Format_ARGB32);
    });

    const auto live = [&] { return container().read(verses::versesControllerProvider).liveVerse; };
    const auto verseText = [&](const char* book, int chapter, int verse) {
        return run(bibles::LocalBiblesRepository().fetchVerse(
                       QString::fromUtf8(book), chapter, *controller.localKjvVersionId(), verse))
            .value_or(QString());
    };
    // The captured frame against the screen drawn two ways: as staged, and
    // as the first verse alone under the same heading.
    const auto frameShowsTheWholeRange = [&](const char* book, int chapter, int first) {
        const verses::VerseRefPtr range = live();
        EXPECT_TRUE(waitUntil(
            [&] { return frame && shell->captureSurface()->inputs().verse == range; }, 20000));
        frame.reset();
        EXPECT_TRUE(waitUntil([&] { return frame.has_value(); }, 20000)) << "a frame after it";
        const QImage captured = *frame;
        live_output::DisplayScreenPainter painter(container());
        const auto settings = container().read(display_settings::displaySettingsNotifierProvider);
        const auto draw = [&](verses::VerseRefPtr verse) {
            QImage image(captured.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            live_output::DisplayScreenInputs inputs = shell->captureSurface()->inputs();
            inputs.verse = std::move(verse);
            painter.paint(p, QRectF(QPointF(0, 0), QSizeF(captured.size())), inputs, settings);
            p.end();
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        verses::VerseRef alone = *range;
        alone.text = verseText(book, chapter, first);
        const QImage asStaged = draw(range);
        const QImage firstAlone = draw(std::make_shared<const verses::VerseRef>(alone));
        const int fromStaged = pixelsApart(captured, asStaged);
        const int fromFirstAlone = pixelsApart(captured, firstAlone);
        EXPECT_GT(fromFirstAlone, 2000) << "the other verses are drawn";
        EXPECT_LT(fromStaged * 10, fromFirstAlone)
            << fromStaged << " pixels from the range drawn, " << fromFirstAlone
            << " from its first verse alone";
    };

    say(QStringLiteral("proverbs three five and six"));
    ASSERT_TRUE(
        waitUntil([&] { return live() && live()->displayRef() == "Proverbs 3:5-6 (KJV)"; }, 20000));
    EXPECT_EQ(live()->text, QStringLiteral("5 ") + verseText("Proverbs", 3, 5) +
                                QStringLiteral("\n6 ") + verseText("Proverbs", 3, 6));
    EXPECT_EQ(container().read(verses::versesControllerProvider).previewVerse, live());
    frameShowsTheWholeRange("Proverbs", 3, 5);

    say(QStringLiteral("and ephesians two eight through ten"));
    ASSERT_TRUE(waitUntil(
        [&] { return live() && live()->displayRef() == "Ephesians 2:8-10 (KJV)"; }, 20000));
    EXPECT_EQ(live()->text.split(u'\n').size(), 3) << live()->text.toStdString();
    frameShowsTheWholeRange("Ephesians", 2, 8);

    // Four verses named: three shown, and the heading says so.
    say(QStringLiteral("Romans 8:28 to 31"));
    ASSERT_TRUE(
        waitUntil([&] { return live() && live()->displayRef() == "Romans 8:28-30 (KJV)"; }, 20000))
        << (live() ? live()->displayRef().toStdString() : "");
    EXPECT_EQ(live()->text.split(u'\n').size(), 3);

    // A verse that ends the words heard may open a range: it waits for the
    // next word or the line, so the range's first verse never shows alone.
    hear(QStringLiteral("and Philippians 4:6"));
    EXPECT_FALSE(live() && live()->book == QStringLiteral("Philippians"))
        << (live() ? live()->displayRef().toStdString() : "");
    say(QStringLiteral("and Philippians 4:6-7"));
    ASSERT_TRUE(waitUntil(
        [&] { return live() && live()->displayRef() == "Philippians 4:6-7 (KJV)"; }, 20000))
        << live()->displayRef().toStdString();
    frameShowsTheWholeRange("Philippians", 4, 6);
    say(QStringLiteral("Next verse."));
    ASSERT_TRUE(
        waitUntil([&] { return live() && live()->displayRef() == "Philippians 4:8 (KJV)"; }, 20000))
        << live()->displayRef().toStdString();
    subscription.cancel();
    run(controller.stop());
}

} // namespace
} // namespace qv::test
