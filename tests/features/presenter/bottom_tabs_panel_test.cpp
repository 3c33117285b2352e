#include "console_fixture.h"
#include "features/presenter/bottom_tabs.h"
#include "features/presenter/bottom_tabs_panel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>

namespace qv::presenter {
namespace {

class BottomTabsPanelTest : public test::ConsoleFixture {
protected:
    void tap(QWidget* w) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    std::optional<QString> storedTab() {
        return prefs->getString(QString::fromLatin1(kBottomTabKey));
    }
};

TEST_F(BottomTabsPanelTest, FollowsAnyWriterAndKeepsEveryPanelAlive) {
    BottomTabsPanel panel(container, {}, true);
    panel.resize(900, 400);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.shownTab(), BottomTab::context);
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
    QLineEdit field;
    BottomTabsPanel panel(container, {}, false);
    panel.show();
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    tap(panel.pill(BottomTab::context));
    QApplication::processEvents();
    EXPECT_EQ(storedTab(), std::nullopt);
    EXPECT_FALSE(field.hasFocus());
}

} // namespace
} // namespace qv::presenter
