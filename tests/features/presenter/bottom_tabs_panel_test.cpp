/*
 * Drives the presenter's row of tabs as a real widget over the fixture's container and compares
 * three views of the active tab: the provider, the panel shown and the pills. Changes enter from
 * both sides, through the notifier and through synthetic clicks, and must arrive at the same
 * state. The stored preference tells whether a tap wrote anything.
 */
#include "console_fixture.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"
#include "support/mouse_click.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::presenter {
namespace {

class BottomTabsPanelTest : public test::ConsoleFixture {
protected:
    // Spelled qv::test in full because inside qv::presenter a bare test means qv::presenter::test,
    // the namespace of the fixture.
    void tap(QWidget* w) { qv::test::clickAt(w, QPointF(5, 5)); }
    std::optional<QString> storedTab() {
        return prefs->getString(QString::fromLatin1(kBottomTabKey));
    }
};

TEST_F(BottomTabsPanelTest, FollowsAnyWriterAndKeepsEveryPanelAlive) {
    BottomTabsPanel panel(container, {});
    panel.resize(900, 400);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.shownTab(), BottomTab::context);
    // Taken while the context tab is shown, so the later comparison proves that the panel existed
    // before its tab was opened.
    QWidget* notes = panel.panel(BottomTab::notes);
    // A spoken command switching to the dictionary: no pill was tapped.
    container.notifier(bottomTabsProvider).setActive(BottomTab::dictionary);
    EXPECT_EQ(panel.shownTab(), BottomTab::dictionary);
    EXPECT_TRUE(panel.pill(BottomTab::dictionary)->isActive());
    EXPECT_FALSE(panel.pill(BottomTab::context)->isActive());
    tap(panel.pill(BottomTab::notes));
    EXPECT_EQ(panel.shownTab(), BottomTab::notes);
    EXPECT_EQ(container.read(bottomTabsProvider), BottomTab::notes);
    EXPECT_EQ(panel.panel(BottomTab::notes), notes) << "the same panel, not a new one";
    render(panel, "bottom-tabs-notes");
}

TEST_F(BottomTabsPanelTest, TappingThePillShownWritesNothingAndATapTakesTheFocusAway) {
    // One window, so the field's focus is the window's and a tap elsewhere in
    // it is what takes it away.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* panel = new BottomTabsPanel(container, {});
    column->addWidget(field);
    column->addWidget(panel);
    window.resize(900, 400);
    window.show();
    window.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    // Without this check the last expectation would also pass for a field that never had the
    // focus.
    ASSERT_TRUE(field->hasFocus()) << "the field must hold the focus before the tap";
    tap(panel->pill(BottomTab::context));
    QApplication::processEvents();
    EXPECT_EQ(storedTab(), std::nullopt);
    EXPECT_FALSE(field->hasFocus());
}

} // namespace
} // namespace qv::presenter
