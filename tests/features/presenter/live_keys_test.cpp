#include "console_fixture.h"
#include "features/presenter/live_keys.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/word_entry_view.h"

#include <QApplication>

namespace qv::presenter::test {
namespace {

// A word whose definitions fill several slides on the screens.
verses::WordEntryPtr longWord(int definitions) {
    auto entry = std::make_shared<verses::WordEntry>();
    entry->word = QStringLiteral("grace");
    verses::WordMeaning meaning;
    meaning.partOfSpeech = QStringLiteral("noun");
    for (int i = 0; i < definitions; ++i)
        meaning.definitions.append(verses::WordDefinition{
            QStringLiteral("Definition number %1, long enough to take a whole line of the "
                           "slide and some more words beyond it.")
                .arg(i + 1),
            {}});
    entry->meanings.append(meaning);
    return entry;
}

class LiveKeysTest : public ConsoleFixture {
protected:
    verses::VersesController& controller() {
        return container.notifier(verses::versesControllerProvider);
    }
    int livePage() { return container.read(verses::versesControllerProvider).liveWordPage; }
    // Steps until the live page stops moving; how many steps moved it.
    int stepAll(int step) {
        int moved = 0;
        for (int i = 0; i < 200; ++i) {
            const int before = livePage();
            stepLive(container, step);
            if (livePage() == before)
                break;
            ++moved;
        }
        return moved;
    }
};

TEST_F(LiveKeysTest, WordPagesStepThroughTheSlidesTheScreensDraw) {
    // The operator's keys move through the pages the live screen shows, not
    // the pages of the smaller card in the dictionary tab.
    for (const int definitions : {3, 12, 40}) {
        SCOPED_TRACE(definitions);
        const auto word = longWord(definitions);
        const int slides = verses::WordEntryView::canvasPageCount(*word, QApplication::font());
        ASSERT_GE(slides, 1);
        controller().sendWordToLive(word, 0);
        EXPECT_EQ(stepAll(+1), slides - 1);
        EXPECT_EQ(livePage(), slides - 1);
        EXPECT_EQ(stepAll(-1), slides - 1);
        EXPECT_EQ(livePage(), 0);
    }
}

} // namespace
} // namespace qv::presenter::test
