#include "features/settings/settings_dialog.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qv::settings {
namespace {

SettingsDialog* openDialog(QWidget& window) {
    return window.findChild<SettingsDialog*>();
}

TEST(SettingsDialogTest, CompletesWhenTheDialogCloses) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto shown = qv::test::launch(showSettings(&window));
    QApplication::processEvents();
    SettingsDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), "Settings");
    bool saysPending = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        saysPending |= label->text() == QLatin1String(SettingsDialog::kPendingText);
    EXPECT_TRUE(saysPending);
    EXPECT_FALSE(shown->done);

    dialog->findChild<QPushButton*>(QStringLiteral("settingsClose"))->click();
    EXPECT_TRUE(shown->done);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialog(window), nullptr);
}

TEST(SettingsDialogTest, CompletesWhenRejectedOrWhenItsWindowGoes) {
    for (bool closeWindow : {false, true}) {
        auto window = std::make_unique<QWidget>();
        window->show();
        auto shown = qv::test::launch(showSettings(window.get()));
        SettingsDialog* dialog = openDialog(*window);
        ASSERT_NE(dialog, nullptr);
        if (closeWindow)
            window.reset();
        else
            dialog->reject();
        EXPECT_TRUE(shown->done) << closeWindow;
        EXPECT_FALSE(shown->error);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace qv::settings
