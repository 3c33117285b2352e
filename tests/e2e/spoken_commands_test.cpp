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
#include "features/transcription/audio_providers.h"
#include "features/transcription/transcription_controller.h"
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
    EXPECT_EQ(vs().loadedBook, QStringLiteral("John")) << "a preview loads no chapter";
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
