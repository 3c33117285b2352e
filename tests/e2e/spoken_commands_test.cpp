#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/ui/quorvantis_input.h"
#include "features/dictionary/dictionary_cards_column.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_search.h"
#include "features/dictionary/dictionary_search_column.h"
#include "features/main/global_shortcuts.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/presenter_page.h"
#include "features/references/bible_book_maps.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
#include "features/verse_context/context_panel.h"
#include "features/verse_context/context_reader_column.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verses/verses_controller.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_stt_server.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace qv::test {
namespace {

using transcription::AutoFireMode;
using transcription::transcriptionControllerProvider;
using transcription::TranscriptionState;

// The program signed in against the development service and the built-in
// King James text, a session running on a silent microphone: the speech
// stand-in says what the test has the preacher say, and each line takes the
// program's own road (transcript, classifier or detector, the console).
class SpokenCommandsTest : public ProgramFixture {
protected:
    SpokenCommandsTest() {
        extraSeams = [this](state::Container& c) {
            c.overrideWith(transcription::audioRecorderFactoryProvider, recorders_);
        };
    }

    void startListening(AutoFireMode mode) {
        startProgram();
        signIn();
        auto& controller = container().notifier(transcriptionControllerProvider);
        ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
        ASSERT_TRUE(controller.localKjvVersionId()) << "the built-in text was found";
        controller.setAutoFireMode(mode);
        run(controller.start());
        ASSERT_TRUE(tx().isListening);
        ASSERT_TRUE(dev.speech().waitForConnections(1, 20000));
        watchScreens();
    }
    // From now on, every verse the preview and live sides are given, in order.
    void watchScreens() {
        shown_ = container().listen(verses::versesControllerProvider,
                                    [this](const verses::VersesState& s) { record(s); });
    }
    void stop() { run(container().notifier(transcriptionControllerProvider).stop()); }

    const TranscriptionState& tx() { return container().read(transcriptionControllerProvider); }
    const verses::VersesState& vs() { return container().read(verses::versesControllerProvider); }
    verses::VersesController& verses() {
        return container().notifier(verses::versesControllerProvider);
    }

    // A final line as the recogniser sends it; waits until the transcript has it.
    void say(const QString& line) {
        dev.speech().sendResult(line, true);
        ASSERT_TRUE(waitUntil([&] {
            return !tx().transcriptLines.isEmpty() && tx().transcriptLines.last() == line;
        }));
    }

    // A line as the recogniser sends it: the words still coming, one more
    // each time, then the final line.
    void speak(const QString& line) {
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            dev.speech().sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] { return tx().currentPartial == interim; }));
        }
        say(line);
    }

    static QString refOf(const verses::VerseRefPtr& ref) {
        return ref ? QStringLiteral("%1 %2:%3").arg(ref->book).arg(ref->chapter).arg(ref->verse)
                   : QStringLiteral("none");
    }
    QString preview() { return refOf(vs().previewVerse); }
    // "Romans 8:28" or "Romans 8:28-30".
    static QString rangeOf(const verses::VerseRefPtr& ref) {
        if (!ref || !ref->verseEnd || *ref->verseEnd <= ref->verse)
            return refOf(ref);
        return refOf(ref) + QStringLiteral("-%1").arg(*ref->verseEnd);
    }
    QString live() { return refOf(vs().liveVerse); }
    bool previewIs(const QString& ref) {
        return waitUntil([&] { return preview() == ref; }, 20000);
    }
    bool liveIs(const QString& ref) {
        return waitUntil([&] { return live() == ref; }, 20000);
    }
    // The verse text shown matches the verse named: no stale chapter's text.
    bool previewTextStartsWith(const char* text) {
        return vs().previewVerse && vs().previewVerse->text.startsWith(QLatin1String(text));
    }

    // The operator opens a chapter in the reading column.
    void openInReadingColumn(const QString& book, int chapter) {
        run(verses().loadChapter(book, chapter), 60000);
        ASSERT_EQ(vs().loadedBook, book);
        ASSERT_EQ(vs().loadedChapter, chapter);
    }

    QStringList previews;
    QStringList lives;

private:
    void record(const verses::VersesState& s) {
        if (previews.isEmpty() || previews.last() != refOf(s.previewVerse))
            previews << refOf(s.previewVerse);
        if (lives.isEmpty() || lives.last() != refOf(s.liveVerse))
            lives << refOf(s.liveVerse);
    }

    FakeAudioSystem audio_;
    state::Provider<audio::AudioRecorderFactory> recorders_{
        "silentCommandRecorders", [this](state::Ref&) { return audio_.factory(); }};
    state::Subscription shown_;
};

// Hybrid: a detection stages a verse of another chapter than the one in the
// reading column; next, previous and "verse N" count within the detected
// verse's chapter, in the preview only.
TEST_F(SpokenCommandsTest, InHybridCommandsStepWithinTheDetectedVersesChapter) {
    startListening(AutoFireMode::hybrid);
    openInReadingColumn(QStringLiteral("John"), 1);

    say(QStringLiteral("turn with me to romans chapter 12 verse 1"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:1")));
    say(QStringLiteral("Next verse."));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:2"))) << previews.join(", ").toStdString();
    EXPECT_TRUE(previewTextStartsWith("And be not conformed to this world"));
    EXPECT_EQ(vs().loadedBook, QStringLiteral("Romans")) << "the reading column follows";
    EXPECT_EQ(vs().selectedVerse, 2);

    say(QStringLiteral("now look at psalms chapter 23 verse 4"));
    ASSERT_TRUE(previewIs(QStringLiteral("Psalms 23:4")));
    say(QStringLiteral("Go to verse 6."));
    ASSERT_TRUE(previewIs(QStringLiteral("Psalms 23:6"))) << previews.join(", ").toStdString();
    EXPECT_TRUE(previewTextStartsWith("Surely goodness and mercy"));

    say(QStringLiteral("our text is john chapter 3 verse 16"));
    ASSERT_TRUE(previewIs(QStringLiteral("John 3:16")));
    say(QStringLiteral("Go back to the previous verse."));
    ASSERT_TRUE(previewIs(QStringLiteral("John 3:15"))) << previews.join(", ").toStdString();

    for (const char* wrong : {"John 1:2", "Romans 12:6"})
        EXPECT_FALSE(previews.contains(QLatin1String(wrong))) << previews.join(", ").toStdString();
    EXPECT_EQ(lives, QStringList{QStringLiteral("none")}) << "hybrid never goes live";
    stop();
}

// Hybrid, the verse context tab open: over a run of readings, cross-references
// and moves, its search field's hint and its reading column name the passage
// the preview shows, never one chapter's book with another reading's verse.
TEST_F(SpokenCommandsTest, InHybridTheVerseContextTabShowsThePreviewedPassage) {
    startListening(AutoFireMode::hybrid);
    QWidget* window = program().root()->findChild<presenter::PresenterPage*>()->window();
    container().notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::context);
    verse_context::ContextPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = window->findChild<verse_context::ContextPanel*>();
        return panel && panel->isVisible();
    }));
    const auto hint = [&] {
        return static_cast<QLineEdit*>(panel->searchColumn()->input()->field())->placeholderText();
    };
    openInReadingColumn(QStringLiteral("Zephaniah"), 3);

    struct Step {
        const char* line;
        const char* book;
        int chapter;
        int verse;
        int verseEnd;
    };
    const Step steps[] = {
        {"Turn with me to Romans 8:39.", "Romans", 8, 39, 0},
        {"Moses told Joshua in Deuteronomy 31:6, be strong and of a good courage.", "Deuteronomy",
         31, 6, 0},
        {"Previous verse.", "Deuteronomy", 31, 5, 0},
        {"the priests blessed them with numbers six twenty four through twenty six", "Numbers", 6,
         24, 26},
        {"Let's go to Psalm 23.", "Psalms", 23, 1, 0},
        {"Verse 4.", "Psalms", 23, 4, 0},
        {"Turn to Philippians 4:6.", "Philippians", 4, 6, 0},
        {"Next verse.", "Philippians", 4, 7, 0},
        {"And first corinthians thirteen four", "1 Corinthians", 13, 4, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        speak(QString::fromUtf8(step.line));
        QString ref = QStringLiteral("%1 %2:%3")
                          .arg(QString::fromUtf8(step.book))
                          .arg(step.chapter)
                          .arg(step.verse);
        ASSERT_TRUE(previewIs(ref)) << previews.join(", ").toStdString();
        QString shortRef = QStringLiteral("%1 %2:%3")
                               .arg(references::compactBook(QString::fromUtf8(step.book)))
                               .arg(step.chapter)
                               .arg(step.verse);
        if (step.verseEnd) {
            ref += QStringLiteral("-%1").arg(step.verseEnd);
            shortRef += QStringLiteral("-%1").arg(step.verseEnd);
        }
        EXPECT_TRUE(waitUntil([&] { return hint() == shortRef; }))
            << "hint " << hint().toStdString();
        EXPECT_TRUE(waitUntil([&] {
            return panel->readerColumn()->title().startsWith(ref + QStringLiteral(" ("));
        })) << "context "
            << panel->readerColumn()->title().toStdString();
        EXPECT_EQ(vs().selectedVerse, step.verse) << "the context marks the previewed verse";
    }
    EXPECT_EQ(lives, QStringList{QStringLiteral("none")}) << "hybrid never goes live";
    stop();
}

// Auto: the step counts from the live verse, in the live verse's chapter,
// and goes to preview and live, also after the operator opened another
// chapter in the reading column and previewed a verse of it.
TEST_F(SpokenCommandsTest, InAutoCommandsStepTheLiveVerseWithinItsOwnChapter) {
    startListening(AutoFireMode::auto_);
    say(QStringLiteral("turn with me to romans chapter 12 verse 1"));
    ASSERT_TRUE(liveIs(QStringLiteral("Romans 12:1")));
    openInReadingColumn(QStringLiteral("John"), 1);
    verses().sendToPreview(5);
    ASSERT_EQ(preview(), QStringLiteral("John 1:5"));

    say(QStringLiteral("Next verse."));
    ASSERT_TRUE(liveIs(QStringLiteral("Romans 12:2"))) << lives.join(", ").toStdString();
    EXPECT_EQ(preview(), QStringLiteral("Romans 12:2"));

    openInReadingColumn(QStringLiteral("John"), 1);
    say(QStringLiteral("Look at verse 7."));
    ASSERT_TRUE(liveIs(QStringLiteral("Romans 12:7"))) << lives.join(", ").toStdString();
    EXPECT_EQ(preview(), QStringLiteral("Romans 12:7"));
    EXPECT_TRUE(vs().liveVerse->text.startsWith(QLatin1String("Or ministry")));

    for (const char* wrong : {"John 1:2", "John 1:3", "John 1:7"})
        EXPECT_FALSE(lives.contains(QLatin1String(wrong))) << lives.join(", ").toStdString();
    stop();
}

// Verse commands as a recogniser writes them, number words and compounds
// too, in hybrid right after a detection is staged (the same words again
// after the next one), and as a range; a sentence that only mentions a verse
// or the previous page is no command.
TEST_F(SpokenCommandsTest, InHybridVerseCommandsInWordsStageTheDetectedChapter) {
    startListening(AutoFireMode::hybrid);
    say(QStringLiteral("turn with me to romans chapter 12 verse 1"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:1")));
    say(QStringLiteral("go to verse 7"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:7"))) << previews.join(", ").toStdString();
    QElapsedTimer sinceGoto;
    sinceGoto.start();
    EXPECT_TRUE(previewTextStartsWith("Or ministry"));
    // The same words after the next detection are asked again, once the
    // command's one second of debounce is over, as it is when spoken.
    say(QStringLiteral("our text is john chapter 3 verse 16"));
    ASSERT_TRUE(previewIs(QStringLiteral("John 3:16")));
    ASSERT_TRUE(waitUntil([&] {
        return sinceGoto.elapsed() > transcription::TranscriptionController::kCommandDebounceMs;
    }));
    say(QStringLiteral("go to verse 7"));
    ASSERT_TRUE(previewIs(QStringLiteral("John 3:7"))) << previews.join(", ").toStdString();
    say(QStringLiteral("back to romans chapter 12 verse 2"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:2")));
    say(QStringLiteral("verse twenty one"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:21"))) << previews.join(", ").toStdString();
    say(QStringLiteral("Now go back a verse."));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:20"))) << previews.join(", ").toStdString();
    say(QStringLiteral("go to verse six"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:6"))) << previews.join(", ").toStdString();
    say(QStringLiteral("Let's read verses 9 through 11."));
    ASSERT_TRUE(waitUntil(
        [&] {
            return vs().previewVerse && vs().previewVerse->displayRef() == "Romans 12:9-11 (KJV)";
        },
        20000))
        << previews.join(", ").toStdString();
    EXPECT_EQ(vs().previewVerse->text.split(u'\n').size(), 3);
    say(QStringLiteral("Next verse."));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:12"))) << previews.join(", ").toStdString();

    const qsizetype before = previews.size();
    say(QStringLiteral("Now go back to the previous page of your bulletin."));
    say(QStringLiteral("After the offering we will sing verse 3 of Amazing Grace together."));
    say(QStringLiteral("And I wonder what God is going to do next"));
    // A command after them shows that they were heard and did nothing.
    say(QStringLiteral("verse 2"));
    ASSERT_TRUE(previewIs(QStringLiteral("Romans 12:2"))) << previews.join(", ").toStdString();
    EXPECT_EQ(previews.mid(before), QStringList{QStringLiteral("Romans 12:2")})
        << previews.join(", ").toStdString();
    EXPECT_EQ(lives, QStringList{QStringLiteral("none")}) << "hybrid never goes live";
    stop();
}

TEST_F(SpokenCommandsTest, InAutoVerseCommandsInWordsMoveTheLiveVerse) {
    startListening(AutoFireMode::auto_);
    say(QStringLiteral("our text is john chapter 3 verse 16"));
    ASSERT_TRUE(liveIs(QStringLiteral("John 3:16")));
    say(QStringLiteral("verse twenty five"));
    ASSERT_TRUE(liveIs(QStringLiteral("John 3:25"))) << lives.join(", ").toStdString();
    say(QStringLiteral("go to verse six"));
    ASSERT_TRUE(liveIs(QStringLiteral("John 3:6"))) << lives.join(", ").toStdString();
    EXPECT_EQ(preview(), QStringLiteral("John 3:6"));
    say(QStringLiteral("Now go back a verse."));
    ASSERT_TRUE(liveIs(QStringLiteral("John 3:5"))) << lives.join(", ").toStdString();
    stop();
}

// A sermon's lines as the recogniser sends them, in auto (live) and hybrid
// (the preview): every verse move acts in the chapter the preacher named
// last as a place to read, never in the one shown before it. A guess ("We
// sang psalms twenty three", "James, 12") moves nothing and is no place; a
// guess named again as a place to read goes up; a chapter named early in a
// long line goes up when the line ends.
class ReadingPlaceTest : public SpokenCommandsTest,
                         public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(ReadingPlaceTest, VerseMovesActInTheChapterNamedLast) {
    const AutoFireMode mode = GetParam();
    startListening(mode);
    const auto side = [&] {
        return rangeOf(mode == AutoFireMode::auto_ ? vs().liveVerse : vs().previewVerse);
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            const QString ref = rangeOf(mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse);
            if (shown.isEmpty() || shown.last() != ref)
                shown << ref;
        });
    struct Said {
        const char* line;
        const char* shows;
    };
    const Said sermon[] = {
        {"Our text is John chapter 3 verse 16.", "John 3:16"},
        {"We sang psalms twenty three last week.", "John 3:16"},
        {"Let's go to Psalms chapter 23.", "Psalms 23:1"},
        {"Let's read verse 4.", "Psalms 23:4"},
        {"James, 12, asked me after youth group.", "Psalms 23:4"},
        {"Verse 6.", "Psalms 23:6"},
        {"Go back with me to verse 1.", "Psalms 23:1"},
        {"Romans chapter eight", "Romans 8:1"},
        {"Go to verse 28.", "Romans 8:28"},
        {"We sang psalm 121 last week.", "Romans 8:28"},
        {"Let's go to Psalm 121.", "Psalms 121:1"},
        {"Let's read verse 5.", "Psalms 121:5"},
        {"Turn to 1 Corinthians 13.", "1 Corinthians 13:1"},
        {"Let's read verses 4 through 7.", "1 Corinthians 13:4-6"},
        {"Mark chapter 4, starting in verse 35.", "Mark 4:35"},
        {"Next verse.", "Mark 4:36"},
        {"The story is in 1 Samuel chapter 17, if you want to follow along on your phones or "
         "in your Bibles.",
         "1 Samuel 17:1"},
        {"It says in verse 16.", "1 Samuel 17:16"},
        {"Last year we sang Psalm 23 at the retreat.", "1 Samuel 17:16"},
        {"In verse 3 of Amazing Grace we sing of grace.", "1 Samuel 17:16"},
        {"Look at verses 34 through 35.", "1 Samuel 17:34-35"},
        {"Verse 37.", "1 Samuel 17:37"},
        {"Previous verse.", "1 Samuel 17:36"},
    };
    QStringList expected;
    for (const Said& said : sermon) {
        SCOPED_TRACE(said.line);
        speak(QString::fromUtf8(said.line));
        const QString shows = QString::fromUtf8(said.shows);
        ASSERT_TRUE(waitUntil([&] { return side() == shows; }, 20000))
            << "shows " << side().toStdString() << "; shown: " << shown.join(", ").toStdString();
        if (expected.isEmpty() || expected.last() != shows)
            expected << shows;
    }
    EXPECT_EQ(shown.join(", ").toStdString(), expected.join(", ").toStdString())
        << "nothing else went up";
    if (mode == AutoFireMode::hybrid)
        EXPECT_EQ(lives, QStringList{QStringLiteral("none")}) << "hybrid never goes live";
    stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadingPlaceTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// The preacher's main text beside the place last sent to, in auto (live) and
// hybrid (the preview): a verse cited in passing goes up but "verse N" after
// it acts in the text being read, unless the words after the number read the
// cited verse; next and previous move inside the cited chapter; "our text"
// acts in the main text. Each run starts from a cleared transcript.
class MainTextTest : public SpokenCommandsTest,
                     public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(MainTextTest, VersesCitedInPassingLeaveTheTextBeingRead) {
    const AutoFireMode mode = GetParam();
    startListening(mode);
    auto& controller = container().notifier(transcriptionControllerProvider);
    const auto side = [&] {
        return rangeOf(mode == AutoFireMode::auto_ ? vs().liveVerse : vs().previewVerse);
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            const QString ref = rangeOf(mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse);
            if (shown.isEmpty() || shown.last() != ref)
                shown << ref;
        });
    struct Said {
        const char* line;
        const char* shows;
        // A move: the same move said within a second is one move.
        bool move = false;
    };
    const std::vector<std::vector<Said>> runs = {
        {{"Turn with me to Ephesians chapter 2, beginning at verse 1.", "Ephesians 2:1"},
         {"Next verse.", "Ephesians 2:2", true},
         {"Verse 3.", "Ephesians 2:3", true},
         {"Isaiah said it long before in Isaiah 53:6, all we like sheep have gone astray.",
          "Isaiah 53:6"},
         {"Look at verse 4.", "Ephesians 2:4", true}},
        {{"open your bibles to john chapter fifteen verse one", "John 15:1"},
         {"next verse", "John 15:2", true},
         {"paul says it too in galatians five twenty two the fruit of the spirit is love",
          "Galatians 5:22"},
         {"verse five", "John 15:5", true}},
        {{"Our text this morning is Mark 10:13.", "Mark 10:13"},
         {"Next verse, please.", "Mark 10:14", true},
         {"Psalm 127:3 says children are an heritage of the Lord.", "Psalms 127:3"},
         {"Back in our text, verse 16.", "Mark 10:16", true}},
        {{"Let's read Romans chapter 12 from verse 1.", "Romans 12:1"},
         {"Next verse.", "Romans 12:2", true},
         {"Compare Micah 6:8, what doth the Lord require of thee.", "Micah 6:8"},
         {"Next verse.", "Micah 6:9", true},
         {"Back to our passage.", "Romans 12:2", true}},
        {{"Turn to Matthew chapter 5, starting at verse 3.", "Matthew 5:3"},
         {"Next verse.", "Matthew 5:4", true},
         {"Hebrews 12:14 puts it this way, follow peace with all men.", "Hebrews 12:14"},
         {"Verse 15 says looking diligently lest any man fail of the grace of God.",
          "Hebrews 12:15", true}},
        {{"Please turn to Ephesians 2.", "Ephesians 2:1"},
         {"The prophet puts it bluntly in Isaiah 64 verse 6, all our righteousnesses are as "
          "filthy rags.",
          "Isaiah 64:6"},
         {"Look at verse 2, ye walked according to the course of this world.", "Ephesians 2:2",
          true}},
        {{"Turn to Luke 15, verse 11.", "Luke 15:11"},
         {"Now turn over to Matthew 18:12.", "Matthew 18:12"},
         {"Next verse.", "Matthew 18:13", true},
         {"Back in our text, verse 20.", "Luke 15:20", true}},
        {{"let's go to psalm one hundred three", "Psalms 103:1"},
         {"verse two", "Psalms 103:2", true},
         {"isaiah forty three twenty five says he blots out our transgressions", "Isaiah 43:25"},
         {"verses eleven and twelve", "Psalms 103:11-12", true}},
        {{"This morning we're in James chapter 1.", "James 1:1"},
         {"Verse 2.", "James 1:2", true},
         {"First Peter 1:7 talks about the trial of your faith too.", "1 Peter 1:7"},
         {"OK, in our text, verse 3.", "James 1:3", true}},
        {{"Please turn to Colossians 3, verse 12.", "Colossians 3:12"},
         {"Next verse.", "Colossians 3:13", true},
         {"Ephesians 4 32 says be ye kind one to another.", "Ephesians 4:32"},
         {"Previous verse.", "Ephesians 4:31", true}},
        {{"We are studying Genesis chapter 22 this morning.", "Genesis 22:1"},
         {"Go to verse 2.", "Genesis 22:2", true},
         {"Hebrews 11:17 tells the same story.", "Hebrews 11:17"},
         {"And verse 8.", "Genesis 22:8", true}},
    };
    QElapsedTimer sinceMove;
    sinceMove.start();
    for (const std::vector<Said>& run : runs) {
        SCOPED_TRACE(run.front().line);
        controller.clearTranscript();
        shown.clear();
        QStringList expected;
        for (const Said& said : run) {
            SCOPED_TRACE(said.line);
            if (said.move)
                ASSERT_TRUE(waitUntil([&] {
                    return sinceMove.elapsed() >
                           transcription::TranscriptionController::kCommandDebounceMs;
                }));
            speak(QString::fromUtf8(said.line));
            const QString shows = QString::fromUtf8(said.shows);
            ASSERT_TRUE(waitUntil([&] { return side() == shows; }, 20000))
                << "shows " << side().toStdString()
                << "; shown: " << shown.join(", ").toStdString();
            if (said.move)
                sinceMove.restart();
            if (expected.isEmpty() || expected.last() != shows)
                expected << shows;
        }
        EXPECT_EQ(shown.join(", ").toStdString(), expected.join(", ").toStdString())
            << "nothing else went up";
    }
    if (mode == AutoFireMode::hybrid)
        EXPECT_EQ(lives, QStringList{QStringLiteral("none")}) << "hybrid never goes live";
    stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, MainTextTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// Requests act from the words still coming, as soon as their own words are
// complete and what follows can no longer make them none: a word after them,
// a mark that ends their sentence, a few words when a clause begins that might
// make the verse a song's while a song is in the service, or when its first
// word may give it to a singer ("verse three is" waits to "paul"). Whose
// verse "verse 3 of ..." is waits for the line.
class RequestsWhileComingTest : public SpokenCommandsTest,
                                public ::testing::WithParamInterface<AutoFireMode> {};

TEST_P(RequestsWhileComingTest, ARequestActsWithinAWordOrTwoOfItsEnd) {
    const AutoFireMode mode = GetParam();
    startListening(mode);
    const auto side = [&] {
        return rangeOf(mode == AutoFireMode::auto_ ? vs().liveVerse : vs().previewVerse);
    };
    QStringList shown;
    const auto watch =
        container().listen(verses::versesControllerProvider, [&](const verses::VersesState& s) {
            const QString ref = rangeOf(mode == AutoFireMode::auto_ ? s.liveVerse : s.previewVerse);
            if (shown.isEmpty() || shown.last() != ref)
                shown << ref;
        });
    say(QStringLiteral("Turn to Ephesians chapter 2, verse 1."));
    ASSERT_TRUE(waitUntil([&] { return side() == QStringLiteral("Ephesians 2:1"); }, 20000));
    struct Said {
        const char* line;
        const char* shows;
        // The words of the line heard when it shows, before the line ends.
        int actsBy;
    };
    const Said requests[] = {
        {"Next verse. Wherein in time past ye walked", "Ephesians 2:2", 2},
        {"verse four but god who is rich in mercy", "Ephesians 2:4", 3},
        {"go back a verse and read it again with me", "Ephesians 2:3", 6},
        {"Verses 8 and 9. For by grace are ye saved through faith", "Ephesians 2:8-9", 4},
        {"and the next verse please, not of works lest any man should boast", "Ephesians 2:10", 5},
        {"previous verse please", "Ephesians 2:9", 3},
        {"Look at verse 5 now, even when we were dead in sins", "Ephesians 2:5", 5},
        {"All right, now verse 10. For we are his workmanship", "Ephesians 2:10", 5},
        {"skip down to verse six and see how he raised us up", "Ephesians 2:6", 7},
        {"verse three is where paul says we were children of wrath", "Ephesians 2:3", 5},
        {"Let's look at verse seven, that in the ages to come he might shew", "Ephesians 2:7", 6},
    };
    QElapsedTimer sinceMove;
    sinceMove.start();
    QStringList expected{QStringLiteral("Ephesians 2:1")};
    for (const Said& said : requests) {
        SCOPED_TRACE(said.line);
        // The same move within a second is one move.
        ASSERT_TRUE(waitUntil([&] {
            return sinceMove.elapsed() > transcription::TranscriptionController::kCommandDebounceMs;
        }));
        const QString line = QString::fromUtf8(said.line);
        const QString shows = QString::fromUtf8(said.shows);
        const QStringList words = line.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) {
            const QString interim = words.mid(0, n).join(u' ');
            dev.speech().sendResult(interim, false);
            ASSERT_TRUE(waitUntil([&] { return tx().currentPartial == interim; }));
            if (n == said.actsBy)
                ASSERT_TRUE(waitUntil([&] { return side() == shows; }, 20000))
                    << "heard \"" << interim.toStdString() << "\"; shows " << side().toStdString()
                    << "; shown: " << shown.join(", ").toStdString();
            else if (n < said.actsBy)
                EXPECT_NE(side(), shows) << "acted before its words were complete";
        }
        say(line);
        sinceMove.restart();
        ASSERT_EQ(side(), shows) << "shown: " << shown.join(", ").toStdString();
        expected << shows;
    }
    // The rest of the sentence makes these no request: nothing moves.
    for (const char* line : {"The next verse of that old hymn says it better than I can.",
                             "After the offering we will sing verse 3 of Amazing Grace.",
                             "verse two of the song we learned as children"})
        speak(QString::fromUtf8(line));
    say(QStringLiteral("Previous verse."));
    ASSERT_TRUE(waitUntil([&] { return side() == QStringLiteral("Ephesians 2:6"); }, 20000))
        << "shown: " << shown.join(", ").toStdString();
    expected << QStringLiteral("Ephesians 2:6");
    EXPECT_EQ(shown.join(", ").toStdString(), expected.join(", ").toStdString())
        << "nothing else went up";
    stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, RequestsWhileComingTest,
                         ::testing::Values(AutoFireMode::auto_, AutoFireMode::hybrid),
                         [](const auto& info) {
                             return info.param == AutoFireMode::auto_ ? std::string("Auto")
                                                                      : std::string("Hybrid");
                         });

// The arrow keys step from the live verse, in its own chapter, whichever
// chapter the reading column shows.
TEST_F(SpokenCommandsTest, TheArrowKeysStepTheLiveVerseWithinItsOwnChapter) {
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    watchScreens();

    run(verses().presentRef(QStringLiteral("Romans"), 12, 1), 60000);
    ASSERT_EQ(live(), QStringLiteral("Romans 12:1"));
    openInReadingColumn(QStringLiteral("John"), 1);
    // No text field holds the focus: the key reaches the shell's shortcuts.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    auto* shortcuts = qobject_cast<main_shell::GlobalShortcuts*>(window);
    if (!shortcuts)
        shortcuts = window->findChild<main_shell::GlobalShortcuts*>();
    ASSERT_TRUE(shortcuts);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(shortcuts, &down);
    ASSERT_TRUE(liveIs(QStringLiteral("Romans 12:2"))) << lives.join(", ").toStdString();
    EXPECT_EQ(preview(), QStringLiteral("Romans 12:2"));
    EXPECT_FALSE(lives.contains(QStringLiteral("John 1:2")));
}

// Each spoken define puts its word in the dictionary field above its own
// results, whichever way it is said; a word no source knows leaves the
// preview on the last word found.
TEST_F(SpokenCommandsTest, EverySpokenDefineShowsItsWordInTheDictionaryField) {
    startListening(AutoFireMode::hybrid);
    QWidget* window = program().root()->findChild<presenter::PresenterPage*>()->window();
    dictionary::DictionaryPanel* panel = nullptr;
    const auto fieldText = [&] { return static_cast<QLineEdit*>(panel->field())->text(); };
    const auto previewWord = [&] {
        return vs().previewWord ? vs().previewWord->word : QStringLiteral("none");
    };

    say(QStringLiteral("Define grace."));
    ASSERT_EQ(container().read(presenter::bottomTabsProvider), presenter::BottomTab::dictionary);
    ASSERT_TRUE(waitUntil([&] {
        panel = window->findChild<dictionary::DictionaryPanel*>();
        return panel && panel->isVisible();
    }));
    ASSERT_TRUE(waitUntil([&] { return previewWord() == "grace"; }, 20000));
    EXPECT_EQ(fieldText(), QStringLiteral("grace"));

    struct Said {
        const char* line;
        const char* word;
        bool known;
    };
    for (const Said& said : {Said{"What does mercy mean?", "mercy", false},
                             Said{"Consider the meaning of faith.", "faith", true},
                             Said{"Define love.", "love", true}}) {
        SCOPED_TRACE(said.line);
        say(QString::fromLatin1(said.line));
        const QString word = QString::fromLatin1(said.word);
        EXPECT_EQ(container().read(dictionary::dictionarySearchProvider).query, word);
        ASSERT_TRUE(waitUntil([&] { return fieldText() == word; })) << fieldText().toStdString();
        if (said.known) {
            ASSERT_TRUE(waitUntil([&] { return previewWord() == word; }, 20000));
        } else {
            QLabel* none = panel->cardsColumn()->noResults();
            ASSERT_TRUE(waitUntil([&] { return none->isVisible(); }, 20000));
            EXPECT_EQ(none->text(), dictionary::DictionaryCardsColumn::kNoResultsText);
            EXPECT_EQ(previewWord(), QStringLiteral("grace"));
        }
    }
    stop();
}

} // namespace
} // namespace qv::test
