/*
 * Builds the column of high-confidence detections over scripted state and checks which cards it
 * lists, what a tap or a double tap does, and what becomes of the cards when the state changes. A
 * test scripts its detections, builds the column open or closed at a threshold, then changes the
 * script or the preview and settles before it looks at the widgets again. Cards are found by
 * object name, while previews and live verses are read from the verses state. Two tests keep
 * widget pointers across a change to prove that cards are reused and not made anew.
 */
#include "features/verse_context/context_fixture.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/context_widgets.h"
#include "features/verse_context/high_confidence_column.h"
#include "features/verses/providers/passage_search_provider.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "support/look_check.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

class HighConfidenceTest : public test::ContextFixture {
protected:
    // The earlier column is deleted first, so a test may build several times and its searches meet
    // only the newest one. Card pointers taken from an earlier build are dead after this call.
    HighConfidenceColumn* build(bool open, double threshold) {
        delete column;
        column = new HighConfidenceColumn(
            container, open, threshold, [this] { ++hideShows; },
            [this](double t) { thresholds.push_back(t); }, &window);
        column->resize(320, 500);
        window.show();
        settle();
        return column;
    }
    // An end of 0 means a single verse, written as a verse_end equal to the start: 16 alone
    // becomes 16 to 16 and is labelled "John 3:16", while 16 and 18 give "John 3:16-18".
    static Json john(double confidence, bool verified, int start = 16, int end = 0) {
        Json d = detection("John", 3, start, confidence, verified);
        d["verse_end"] = end > 0 ? end : start;
        return d;
    }
    // The labels come in the order of the widget tree, which need not be the order on screen.
    QStringList labels() {
        QStringList out;
        for (QLabel* l : column->findChildren<QLabel*>("highConfLabel"))
            out << l->text();
        return out;
    }

    HighConfidenceColumn* column = nullptr;
    int hideShows = 0;
    std::vector<double> thresholds;
};

TEST_F(HighConfidenceTest, OnlyVerifiedDetectionsAtTheThresholdAreListed) {
    // At a threshold of 0.9 the first detection is listed because the limit itself counts, 0.89
    // falls short, 1.0 is left out as unverified, and 0.95 is listed. That leaves two cards.
    script([](auto& s) {
        s.detections = {john(0.9, true, 16, 18), john(0.89, true, 5), john(1.0, false, 7),
                        john(0.95, true, 20)};
        // Without a version the label ends after the verse, with no empty brackets.
        s.detections[3].edit().erase("version");
    });
    build(true, 0.9);
    EXPECT_EQ(labels(), QStringList({"John 3:16-18 (KJV)", "John 3:20"}));
    EXPECT_EQ(column->findChild<QLabel*>("highConfThreshold")->text(), "90%");

    build(false, 0.9);
    auto* badge = column->findChild<QLabel*>("highConfBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "2");
    // No verified detection reaches 1.0, and a count of nothing shows no badge at all instead of a
    // "0".
    build(false, 1.0);
    EXPECT_FALSE(column->findChild<QLabel*>("highConfBadge"));
}

TEST_F(HighConfidenceTest, OutsideTextIsShownLiterally) {
    script([](auto& s) {
        Json d = john(0.95, true);
        d["text"] = "<b>x</b>";
        d["book"] = "<i>John</i>";
        s.detections = {d};
        s.showSourceText = true;
    });
    build(true, 0.8);
    EXPECT_EQ(labels(), QStringList({"<i>John</i> 3:16 (KJV)"}));
    for (QLabel* l : column->findChildren<QLabel*>())
        EXPECT_NE(l->textFormat(), Qt::RichText);
    auto* card = column->findChild<TapRow*>("highConfCard");
    ASSERT_TRUE(card);
    card->handleTap();
    settle(600);
    EXPECT_FALSE(vs().loadedBook) << "an unknown book reaches no chapter load";
}

TEST_F(HighConfidenceTest, TapPreviewsAndMirrorsDoubleTapGoesLive) {
    script([](auto& s) { s.detections = {john(0.95, true, 16, 18)}; });
    build(true, 0.8);
    // This input is never typed into. It shares only the container with the column, so the text
    // found in it later must have come through the shared state.
    auto* input = new ContextPassageSearchInput(container, {}, &window);
    column->findChild<TapRow*>("highConfCard")->handleTap();
    settle(600);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return vs().previewVerse && vs().previewVerse->verse == 16;
    }));
    EXPECT_FALSE(vs().previewVerse->verseEnd) << "only the first verse";
    EXPECT_EQ(static_cast<QLineEdit*>(input->field())->text(), "John 3:16");
    settle();
    EXPECT_TRUE(column->findChild<verses::PresentButton*>()) << "the previewed card has buttons";

    // Two taps with no settle between them count as a double tap, while the single tap above was
    // given 600 ms to pass as one. The card is looked up again instead of being kept from before
    // the preview changed.
    auto* card = column->findChild<TapRow*>("highConfCard");
    card->handleTap();
    card->handleTap();
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return vs().liveVerse && vs().liveVerse->verse == 16;
    }));
}

TEST_F(HighConfidenceTest, AFreshAutoFiredCardGlowsUntilTheNextRebuild) {
    script([](auto& s) {
        Json d = john(0.95, true);
        d["auto_fired_at"] = isoAgo(200);
        s.detections = {d};
    });
    build(true, 0.8);
    EXPECT_TRUE(column->findChild<TapRow*>("highConfCard")->property("glowing").toBool());
    // Moving the clock does not redraw anything by itself. The script change after it leaves the
    // detection alone and serves only to make the column rebuild, and by then the firing is too
    // old to glow.
    time.advance(1000);
    script([](auto& s) { s.showSourceText = !s.showSourceText; });
    settle();
    EXPECT_FALSE(column->findChild<TapRow*>("highConfCard")->property("glowing").toBool());
}

// A new detection late in a sermon builds its own card only: the cards of
// the detections before it stay the same widgets, and the new one is on top.
TEST_F(HighConfidenceTest, ANewDetectionBuildsOneCardAndKeepsTheOthers) {
    script([](auto& s) {
        for (int verse = 1; verse <= 30; ++verse)
            s.detections.push_back(john(0.95, true, verse));
    });
    build(true, 0.8);
    // A QPointer turns null when its widget is destroyed, so the survivors can be counted later
    // without touching a deleted card.
    QList<QPointer<TapRow>> before;
    // A widget taken out of a layout and put back gets a new layout item, so an unchanged item
    // pointer proves that the card was never moved. These pointers are only compared, never
    // followed.
    std::vector<QLayoutItem*> items;
    QBoxLayout* list = nullptr;
    for (TapRow* card : column->findChildren<TapRow*>("highConfCard")) {
        before << card;
        list = qobject_cast<QBoxLayout*>(card->parentWidget()->layout());
        ASSERT_NE(list, nullptr);
        items.push_back(list->itemAt(list->indexOf(card)));
    }
    ASSERT_EQ(before.size(), 30);

    // The new detection goes in at the front, which shifts the index of each earlier one by one.
    // The checks below therefore find a layout item by its card and not by a remembered index.
    script([](auto& s) { s.detections.insert(s.detections.begin(), john(0.95, true, 31)); });
    settle();
    const QList<TapRow*> after = column->findChildren<TapRow*>("highConfCard");
    ASSERT_EQ(after.size(), 31);
    EXPECT_EQ(
        std::count_if(before.begin(), before.end(), [](const auto& c) { return !c.isNull(); }), 30);
    // The cards that stay keep their place (and the sizes known of them) in
    // the list's layout.
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i])
            EXPECT_EQ(list->itemAt(list->indexOf(before[i])), items[size_t(i)])
                << "card " << i << " was placed again";
    // The topmost card is the one with the smallest y, since the order of findChildren says
    // nothing about the position on screen.
    TapRow* top = nullptr;
    for (TapRow* card : after)
        if (!top || card->y() < top->y())
            top = card;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->findChild<QLabel*>("highConfLabel")->text(), "John 3:31 (KJV)");
}

// Changed detections and a preview moving between cards change the cards
// there are: a card is made only for a detection more than before (the
// buttons of the previewed card act on its record and are made with it).
TEST_F(HighConfidenceTest, ChangedDetectionsFillTheCardsThereAre) {
    script([](auto& s) {
        s.detections = {john(0.9, true, 16), john(0.95, true, 17), john(0.95, true, 18)};
    });
    build(true, 0.8);
    QList<QPointer<QWidget>> before;
    // Counts the widgets that were not there at the last snapshot, leaving out any with
    // highConfButtons as itself or an ancestor, because those are made anew for the previewed
    // card. A destroyed widget leaves a null entry in the snapshot, so a new widget at the same
    // address is still counted as new.
    auto madeSince = [&] {
        int made = 0;
        for (QWidget* w : column->findChildren<QWidget*>()) {
            bool inButtons = false;
            for (QWidget* up = w; up && !inButtons; up = up->parentWidget())
                inButtons = up->objectName() == QLatin1String("highConfButtons");
            if (!inButtons && std::none_of(before.begin(), before.end(),
                                           [w](const QPointer<QWidget>& b) { return b == w; }))
                ++made;
        }
        return made;
    };
    // Sorted from top to bottom so that index i matches row i of a step's expected labels and
    // percents.
    auto cards = [&] {
        QList<TapRow*> out = column->findChildren<TapRow*>("highConfCard");
        std::sort(out.begin(), out.end(), [](TapRow* a, TapRow* b) { return a->y() < b->y(); });
        return out;
    };
    struct Step {
        const char* name;
        std::function<void()> go;
        QStringList labels;
        QStringList percents;
        int previewed; // index of the previewed card, -1 for none
    };
    // The steps run in order on one column and build on each other, so the 99% of the first stays
    // in the later rows. In the last one verse 18, which is previewed, loses its card to verse 20,
    // and so no card is marked.
    const Step steps[] = {
        {"a detection's confidence rises",
         [this] { script([](auto& s) { s.detections[0].edit()["confidence"] = 0.99; }); },
         {"John 3:16 (KJV)", "John 3:17 (KJV)", "John 3:18 (KJV)"},
         {"99%", "95%", "95%"},
         -1},
        {"a card is previewed",
         [this] { test::run(verses().previewRef("John", 3, 17)); },
         {"John 3:16 (KJV)", "John 3:17 (KJV)", "John 3:18 (KJV)"},
         {"99%", "95%", "95%"},
         1},
        {"the preview moves to another card",
         [this] { test::run(verses().previewRef("John", 3, 18)); },
         {"John 3:16 (KJV)", "John 3:17 (KJV)", "John 3:18 (KJV)"},
         {"99%", "95%", "95%"},
         2},
        {"a detection gives way to another",
         [this] { script([](auto& s) { s.detections[2] = john(0.9, true, 20); }); },
         {"John 3:16 (KJV)", "John 3:17 (KJV)", "John 3:20 (KJV)"},
         {"99%", "95%", "90%"},
         -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        before.clear();
        // The snapshot is taken again before each step, so that a step answers only for the
        // widgets it makes itself.
        for (QWidget* w : column->findChildren<QWidget*>())
            before << w;
        step.go();
        settle();
        EXPECT_EQ(madeSince(), 0);
        const QList<TapRow*> shown = cards();
        // This must stop the test on a mismatch, because the loop below indexes the expected lists
        // by the number of cards shown.
        ASSERT_EQ(shown.size(), step.labels.size());
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->findChild<QLabel*>("highConfLabel")->text(), step.labels[i]);
            EXPECT_EQ(shown[i]->findChild<QLabel*>("highConfPercent")->text(), step.percents[i]);
            EXPECT_EQ(shown[i]->marked(), i == step.previewed) << i;
            EXPECT_EQ(shown[i]->findChild<verses::PresentButton*>() != nullptr, i == step.previewed)
                << i;
        }
    }
    // The card that now shows 3:20 acts on 3:20.
    cards()[2]->handleTap();
    settle(600);
    ASSERT_TRUE(test::waitUntil([&] {
        settle();
        return vs().previewVerse && vs().previewVerse->verse == 20;
    }));
    settle();
    EXPECT_TRUE(qv::test::looksRight(column, QStringLiteral("high_confidence_refilled")));
}

TEST_F(HighConfidenceTest, ClearEmptiesTheListAndTheSliderStopsAtThreeValues) {
    script([](auto& s) { s.detections = {john(0.95, true)}; });
    build(true, 0.8);
    auto* slider = column->findChild<ThresholdSlider*>("highConfSlider");
    ASSERT_TRUE(slider);
    EXPECT_DOUBLE_EQ(slider->valueAt(0), 0.8);
    // The left edge, the middle and the right edge give 0.8, 0.9 and 1.0. The middle is compared
    // with a tolerance because a computed 0.9 need not be exact in floating point.
    EXPECT_NEAR(slider->valueAt(slider->width() / 2.0), 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(slider->valueAt(slider->width()), 1.0);
    EXPECT_EQ(thresholdLabel(1.0), "100%");

    // The clearing goes through the controller and not the column, so the empty text appears only
    // if the column follows the state.
    controller().clearDetections();
    settle();
    auto* empty = column->findChild<QLabel*>("highConfEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), HighConfidenceColumn::kEmptyText);
}

} // namespace
} // namespace qv::verse_context
