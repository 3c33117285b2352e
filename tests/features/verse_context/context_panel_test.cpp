#include "core/ui/app_typography.h"
#include "core/ui/column_split_grip.h"
#include "core/ui/look.h"
#include "core/ui/scaled_text.h"
#include "features/bibles/ewb_import_notifier.h"
#include "features/presenter/active_search.h"
#include "features/verse_context/bible_versions_column.h"
#include "features/verse_context/context_fixture.h"
#include "features/verse_context/context_panel.h"
#include "features/verse_context/context_reader_column.h"
#include "features/verse_context/context_search_column.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/high_confidence_column.h"
#include "features/verses/providers/context_preferences.h"
#include "support/look_check.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

using namespace verses;

class ContextPanelTest : public test::ContextFixture {
protected:
    ContextPanel* open(int width = 1200) {
        // The versions column's floor is its header word in the program's
        // face, whichever test ran before in this process.
        ui::loadAppFonts();
        panel = new ContextPanel(container, &window);
        window.resize(width, 500);
        panel->setGeometry(0, 0, width, 500);
        window.show();
        settle();
        return panel;
    }
    int saves() { return container.read(qv::displaySettingsWriterProvider).scheduled; }
    static void drag(QWidget* grip, double dx) {
        const QPointF local(4, 10);
        const QPointF global = grip->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grip, &press);
        QMouseEvent move(QEvent::MouseMove, local, global + QPointF(dx, 0), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global + QPointF(dx, 0),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &release);
    }
    ContextPanel* panel = nullptr;
};

TEST_F(ContextPanelTest, TheRowIsLaidOutFromThePreferences) {
    container.notifier(strongsModeNotifierProvider).set(true);
    open(1200);
    const int W = panel->readerColumn()->parentWidget()->width();
    ASSERT_EQ(W, 1200) << "the bare card gives the row the whole width";
    EXPECT_EQ(panel->highConfidenceColumn()->width(), 320);
    EXPECT_EQ(panel->searchColumn()->width(), 298) << "giving the reading columns their room";
    EXPECT_EQ(panel->versionsColumn()->width(), 70);
    EXPECT_EQ(panel->readerColumn()->width(), 250);
    ASSERT_TRUE(panel->strongsColumn());
    EXPECT_EQ(panel->strongsColumn()->width(), 230);
    EXPECT_EQ(panel->strongsColumn()->geometry().right() + 1, 1200);
    for (auto* grip : {panel->highConfGrip(), panel->searchGrip(), panel->versionsGrip(),
                       panel->strongsGrip()}) {
        EXPECT_TRUE(grip->isVisible());
        EXPECT_EQ(grip->width(), 8);
    }

    container.notifier(strongsModeNotifierProvider).set(false);
    settle();
    EXPECT_FALSE(panel->strongsColumn()->isVisible());
    EXPECT_FALSE(panel->strongsGrip()->isVisible());
    EXPECT_EQ(panel->readerColumn()->width(), 466);
}

TEST_F(ContextPanelTest, CollapsedColumnsUseRailsAndPlainGaps) {
    open(1200);
    container.notifier(contextSearchExpandedProvider).set(false);
    container.notifier(highConfWidthProvider).set(40);
    settle();
    EXPECT_EQ(panel->highConfidenceColumn()->width(), 40);
    EXPECT_FALSE(panel->highConfGrip()->isVisible());
    EXPECT_EQ(panel->searchColumn()->width(), 0) << "kept, taking no room";
    EXPECT_EQ(panel->searchColumn()->input()->field()->focusPolicy(), Qt::ClickFocus)
        << "and no Tab stop";
    EXPECT_TRUE(panel->searchRail()->isVisible());
    EXPECT_EQ(panel->searchRail()->width(), 40);
    EXPECT_FALSE(panel->searchGrip()->isVisible());
    EXPECT_EQ(panel->versionsColumn()->x(), 40 + 8 + 40 + 8);

    test::ContextFixture::click(panel->searchRail());
    settle();
    EXPECT_TRUE(container.read(contextSearchExpandedProvider));
    EXPECT_TRUE(panel->searchColumn()->isVisible());
    EXPECT_EQ(panel->searchColumn()->width(), 320);
    EXPECT_EQ(panel->searchColumn()->input()->field()->focusPolicy(), Qt::StrongFocus);
}

// Ctrl+F on the tab runs the entry the search field registered: it expands a
// collapsed column, focuses the field (which takes the passage shown) and
// selects the whole text. The entry goes with the field.
TEST_F(ContextPanelTest, TheSearchShortcutExpandsFocusesAndSelects) {
    load("John", 3);
    verses().sendToPreview(16);
    container.notifier(contextSearchExpandedProvider).set(false);
    open(1200);
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    settle();
    ASSERT_TRUE(window.isActiveWindow());
    QWidget* field = panel->searchColumn()->input()->field();
    const auto& searches = container.read(presenter::activeSearchFocusProvider);
    auto it = searches.find(presenter::BottomTab::context);
    ASSERT_NE(it, searches.end());
    EXPECT_EQ(it->second.focusNode, field);
    EXPECT_TRUE(presenter::canTakeFocus(it->second.focusNode)) << "also while collapsed";

    it->second.onFocus();
    settle();
    EXPECT_TRUE(container.read(contextSearchExpandedProvider));
    EXPECT_EQ(panel->searchColumn()->width(), 320);
    EXPECT_TRUE(field->hasFocus());
    auto* edit = static_cast<QLineEdit*>(field);
    EXPECT_EQ(edit->text(), "John 3:16");
    EXPECT_EQ(edit->selectedText(), "John 3:16");

    delete std::exchange(panel, nullptr);
    EXPECT_EQ(
        container.read(presenter::activeSearchFocusProvider).count(presenter::BottomTab::context),
        0u);
}

TEST_F(ContextPanelTest, GripsMoveLiveAndStoreOnceWhenReleased) {
    open(1200);
    const int before = saves();
    // Released at 150 px stores 220; at 600 px in 1200 stores 480.
    drag(panel->highConfGrip(), 150 - 320);
    settle();
    EXPECT_EQ(container.read(highConfWidthProvider), 220);
    EXPECT_EQ(saves(), before + 1);
    drag(panel->highConfGrip(), 600 - 220);
    settle();
    EXPECT_EQ(container.read(highConfWidthProvider), 480);

    // The search grip never drags under 200.
    drag(panel->searchGrip(), -300);
    settle();
    EXPECT_EQ(container.read(contextSearchWidthProvider), 200);

    drag(panel->versionsGrip(), 500);
    settle();
    EXPECT_EQ(container.read(versionsColWidthProvider), 200);
    EXPECT_EQ(saves(), before + 4);
}

// The versions column dragged to its narrowest still shows its header word
// whole, in the program's bold face and at the user's larger font scales,
// and the row still adds up to the tab's width.
TEST_F(ContextPanelTest, TheNarrowestVersionsColumnReadsItsHeaderWhole) {
    ui::installLook(true);
    container.notifier(versionsColWidthProvider).set(60);
    container.notifier(strongsModeNotifierProvider).set(true);
    ui::FontScaleFeed feed;
    panel = new ContextPanel(container);
    auto* scaled = new ui::ScaledText(panel, feed, &window);
    window.resize(1200, 500);
    scaled->setGeometry(0, 0, 1200, 500);
    window.show();
    settle();
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        feed.setValue(scale);
        settle();
        QWidget* versions = panel->versionsColumn();
        EXPECT_TRUE(qv::test::looksRight(
            versions, QStringLiteral("versions_column_narrowest_%1").arg(int(scale * 10))));
        EXPECT_EQ(panel->strongsColumn()->geometry().right() + 1, 1200);
    }
}

// Strong's mode in the tab as wide as the console's default window gives it:
// the search folds to its rail so that the reading and Strong's columns keep
// widths at which a verse's words read whole, and every header (the
// reference, the Strong's switch, "Version") reads whole.
TEST_F(ContextPanelTest, InStrongsModeADefaultTabReadsEveryHeaderWhole) {
    ui::installLook(true);
    container.notifier(strongsModeNotifierProvider).set(true);
    load("John", 3);
    verses().sendToPreview(16);
    open(944);
    EXPECT_GE(panel->readerColumn()->width(), ContextLayout::kReaderLeast);
    EXPECT_GE(panel->strongsColumn()->width(), ContextLayout::kStrongsLeast);
    EXPECT_TRUE(panel->searchRail()->isVisible());
    EXPECT_TRUE(qv::test::looksRight(panel, QStringLiteral("context_panel_strongs_944")));
}

// The search folded by Strong's mode opens from its rail (and the search
// shortcut) without touching the stored preference, stays open while
// Strong's mode stays on, and folds again the next time it comes on.
TEST_F(ContextPanelTest, TheSearchFoldedForStrongsOpensFromItsRail) {
    container.notifier(strongsModeNotifierProvider).set(true);
    open(944);
    ASSERT_TRUE(panel->searchRail()->isVisible());
    EXPECT_EQ(panel->searchColumn()->width(), 0);
    const int before = saves();
    test::ContextFixture::click(panel->searchRail());
    settle();
    EXPECT_FALSE(panel->searchRail()->isVisible());
    EXPECT_GE(panel->searchColumn()->width(), ContextLayout::kSearchLeastToRead);
    EXPECT_TRUE(container.read(contextSearchExpandedProvider));
    EXPECT_EQ(saves(), before) << "a fold is no preference";
    EXPECT_EQ(panel->strongsColumn()->geometry().right() + 1, 944);

    container.notifier(strongsModeNotifierProvider).set(false);
    settle();
    EXPECT_FALSE(panel->searchRail()->isVisible());
    container.notifier(strongsModeNotifierProvider).set(true);
    settle();
    EXPECT_TRUE(panel->searchRail()->isVisible()) << "folded again";

    const auto& searches = container.read(presenter::activeSearchFocusProvider);
    auto it = searches.find(presenter::BottomTab::context);
    ASSERT_NE(it, searches.end());
    it->second.onFocus();
    settle();
    EXPECT_FALSE(panel->searchRail()->isVisible()) << "the shortcut opens it too";
}

// A sync that found no Bibles, in Strong's mode at the console's default
// width: the versions column widens to its status's widest word, so that
// "No EasyWorship bibles found" reads whole under the sync buttons, and the
// row still fills the tab.
TEST_F(ContextPanelTest, InStrongsModeTheSyncStatusReadsWhole) {
    ui::installLook(true);
    container.notifier(strongsModeNotifierProvider).set(true);
    container.notifier(versionsColWidthProvider).set(60);
    open(944);
    container.notifier(bibles::ewbImportProvider)
        .setState({bibles::EwbImportPhase::fail, QStringLiteral("No EasyWorship bibles found")});
    settle();
    BibleVersionsColumn* versions = panel->versionsColumn();
    ASSERT_NE(versions, nullptr);
    EXPECT_GE(versions->width(), versions->leastWidth());
    EXPECT_TRUE(
        qv::test::looksRight(versions, QStringLiteral("versions_column_strongs_no_bibles")));
    EXPECT_EQ(panel->strongsColumn()->geometry().right() + 1, 944);
}

TEST_F(ContextPanelTest, HideAndShowStore40And220) {
    container.notifier(highConfWidthProvider).set(500);
    open(1200);
    auto* hide = panel->highConfidenceColumn()->findChild<QWidget*>("highConfHide");
    ASSERT_TRUE(hide);
    test::ContextFixture::click(hide);
    settle();
    EXPECT_EQ(container.read(highConfWidthProvider), 40);
    auto* show = panel->highConfidenceColumn()->findChild<QWidget*>("highConfShow");
    ASSERT_TRUE(show);
    test::ContextFixture::click(show);
    settle();
    EXPECT_EQ(container.read(highConfWidthProvider), 220);
}

TEST_F(ContextPanelTest, DrawsEveryColumnWithItsContent) {
    script([](auto& s) { s.detections = {detection("John", 3, 16, 0.95, true)}; });
    container.notifier(strongsModeNotifierProvider).set(true);
    open(1400);
    load("John", 3);
    verses().sendRangeToLive(16, 18);
    verses().sendRangeToPreview(16, 18);
    verses().scrollToVerse(16);
    settle(400);
    const QImage shot = panel->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    if (const QByteArray path = qgetenv("QV_CONTEXT_SHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    // Each column draws something of its own, not only its background.
    for (QWidget* column : {static_cast<QWidget*>(panel->highConfidenceColumn()),
                            static_cast<QWidget*>(panel->searchColumn()),
                            static_cast<QWidget*>(panel->versionsColumn()),
                            static_cast<QWidget*>(panel->readerColumn())}) {
        const QImage part = column->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < part.height(); y += 3)
            for (int x = 0; x < part.width(); x += 3)
                colours.insert(part.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << column->metaObject()->className();
    }
    EXPECT_EQ(panel->readerColumn()->title(), "John 3:16-18 (NIV)");
}

} // namespace
} // namespace qv::verse_context
