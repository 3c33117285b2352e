// The live screen's header clicked through the window system: the four cover
// squares (broom, white, black, back to live) stand where they stood whatever
// is live, so a click where the operator saw one reaches it.

#include "program_fixture.h"

#include "app/quorvantis_app.h"
#include "features/backgrounds/widgets/bg_image_pill_button.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/console_panels/page_pager.h"
#include "features/presenter/presenter_page.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/word_entry_view.h"
#include "support/colour_clip.h"
#include "support/press_witness.h"
#include "support/test_util.h"
#include "support/x_display_run.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <array>

namespace qv::test {
namespace live_header {

// A word of `meanings` meanings of six definitions each.
verses::WordEntryPtr longWord(int meanings) {
    auto entry = std::make_shared<verses::WordEntry>();
    entry->word = QStringLiteral("grace");
    for (int m = 0; m < meanings; ++m) {
        verses::WordMeaning meaning;
        meaning.partOfSpeech = QStringLiteral("noun");
        for (int d = 0; d < 6; ++d)
            meaning.definitions.append(verses::WordDefinition{
                QStringLiteral("Definition %1.%2: unmerited favour and kindness shown to those "
                               "who have not earned it.")
                    .arg(m + 1)
                    .arg(d + 1),
                {}});
        entry->meanings.append(meaning);
    }
    entry->source = QStringLiteral("test");
    return entry;
}

QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("nothing");
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

using LiveHeaderProgramTest = ProgramFixture;

// A live word that runs over several pages gains the header's page control:
// the header wrapped and broom, white, black and back dropped 37 px to a
// second row, and rose again under white, where the page control hides;
// clicks where they had been picked the colour background and the fit square.
TEST_F(LiveHeaderProgramTest, TheCoverSquaresKeepTheirPlaceWhateverIsLive) {
    if (!runningUnderX()) {
        const XRunResult run =
            runTestUnderX("LiveHeaderProgramTest.TheCoverSquaresKeepTheirPlaceWhateverIsLive",
                          240000, QStringLiteral("1920x1080x24"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    startProgram();
    signIn();
    presenter::PresenterPage* page = shownConsole(*program().root());
    ASSERT_NE(page, nullptr);
    QWidget* window = page->window();
    auto* live = page->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(live, nullptr);
    console_panels::LiveBgSelector* selector = live->liveBgSelector();
    auto& verses = container().notifier(verses::versesControllerProvider);
    using verses::LiveBg;
    const std::array<LiveBg, 4> covers = {LiveBg::clear, LiveBg::white, LiveBg::black,
                                          LiveBg::live};
    const auto coverName = [](LiveBg bg) {
        return bg == LiveBg::clear   ? "broom"
               : bg == LiveBg::white ? "white"
               : bg == LiveBg::black ? "black"
                                     : "back to live";
    };
    const auto places = [&] {
        std::array<QPoint, 4> at;
        for (size_t i = 0; i < covers.size(); ++i) {
            QWidget* square = selector->square(covers[i]);
            at[i] = square->mapToGlobal(square->rect().center());
        }
        return at;
    };
    // The header has its layout once the same places come twice in a row.
    const auto settled = [&](std::array<QPoint, 4>& out) {
        std::array<QPoint, 4> last{};
        int same = 0;
        return waitUntil([&] {
            QApplication::processEvents();
            const auto now = places();
            same = now == last ? same + 1 : 0;
            last = now;
            out = now;
            return same >= 3;
        });
    };

    // A video live puts its player and transport bar in the screen's place.
    QTemporaryDir clips;
    ASSERT_TRUE(clips.isValid());
    const QString clip = clips.filePath(QStringLiteral("welcome.mp4"));
    ASSERT_TRUE(makeColourClip(clip, QStringLiteral("navy"), 3));

    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        window->move(0, 0);
        window->resize(size);
        ASSERT_TRUE(waitUntil(
            [&] { return window->size() == size && window->windowHandle()->isExposed(); }));
        verses.setLiveBg(LiveBg::live);
        run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
        std::array<QPoint, 4> withVerse;
        ASSERT_TRUE(settled(withVerse));

        // A word of several pages live: the page control shows.
        verses::WordEntryPtr word;
        for (int meanings = 2; meanings < 40 && !word; ++meanings) {
            auto candidate = longWord(meanings);
            if (verses::WordEntryView::canvasPageCount(*candidate, live->font()) >= 3)
                word = candidate;
        }
        ASSERT_NE(word, nullptr);
        verses.sendWordToLive(word);
        ASSERT_TRUE(waitUntil([&] { return live->pager() && live->pager()->isVisible(); }));
        std::array<QPoint, 4> withWord;
        ASSERT_TRUE(settled(withWord));
        // The page control stands whole in the header, clear of the squares.
        QWidget* pager = live->pager();
        const QRect pagerAt(pager->mapToGlobal(QPoint(0, 0)), pager->size());
        const QRect selectorAt(selector->mapToGlobal(QPoint(0, 0)), selector->size());
        const QRect panelAt(live->mapToGlobal(QPoint(0, 0)), live->size());
        EXPECT_TRUE(panelAt.contains(pagerAt)) << "the page control lies outside its panel";
        EXPECT_FALSE(pagerAt.intersects(selectorAt)) << "the page control covers the squares";

        // Clicked through the window system where each square stood with the
        // verse live, and again under white (where the page control hides).
        PressWitness catcher;
        const auto clickWhereItWas = [&](const char* step) {
            SCOPED_TRACE(step);
            qApp->installEventFilter(&catcher);
            for (size_t i = 0; i < covers.size(); ++i) {
                const QPoint at = withVerse[i];
                const int before = catcher.presses;
                ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("click"),
                                     QStringLiteral("1")}));
                ASSERT_TRUE(waitUntil([&] { return catcher.presses > before; }));
                QWidget* square = selector->square(covers[i]);
                QWidget* reached = catcher.reached;
                EXPECT_TRUE(reached && (reached == square || square->isAncestorOf(reached)))
                    << coverName(covers[i]) << " at " << at.x() << "," << at.y()
                    << ": the click reached " << nameOf(reached).toStdString();
            }
            qApp->removeEventFilter(&catcher);
        };
        clickWhereItWas("the word live");
        verses.setLiveBg(LiveBg::white);
        std::array<QPoint, 4> underWhite;
        ASSERT_TRUE(settled(underWhite));
        clickWhereItWas("white over the word");
        verses.setLiveBg(LiveBg::live);
        ASSERT_TRUE(waitUntil([&] { return live->pager() && live->pager()->isVisible(); }));
        std::array<QPoint, 4> back;
        ASSERT_TRUE(settled(back));
        verses.setLiveBg(LiveBg::black);
        std::array<QPoint, 4> underBlack;
        ASSERT_TRUE(settled(underBlack));
        verses.setLiveBg(LiveBg::live);
        verses.sendVideoToLive(clip);
        ASSERT_TRUE(waitUntil([&] {
            // The mirror of the size before may still be on its way out.
            const auto mirrors = live->findChildren<QWidget*>(QStringLiteral("liveVideoMirror"));
            return !live->pager() && std::any_of(mirrors.begin(), mirrors.end(),
                                                 [](QWidget* m) { return m->isVisible(); });
        }));
        std::array<QPoint, 4> withVideo;
        ASSERT_TRUE(settled(withVideo));
        for (size_t i = 0; i < covers.size(); ++i) {
            EXPECT_EQ(withWord[i], withVerse[i]) << coverName(covers[i]) << " with the word";
            EXPECT_EQ(underWhite[i], withVerse[i]) << coverName(covers[i]) << " under white";
            EXPECT_EQ(back[i], withVerse[i]) << coverName(covers[i]) << " with the word again";
            EXPECT_EQ(underBlack[i], withVerse[i]) << coverName(covers[i]) << " under black";
            EXPECT_EQ(withVideo[i], withVerse[i]) << coverName(covers[i]) << " with a video";
        }
    }
}

} // namespace live_header
} // namespace qv::test
