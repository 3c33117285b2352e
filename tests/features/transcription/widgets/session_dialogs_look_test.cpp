/*
 * Opens both session dialogs in the dark and the light look and hands each to looksRight(), the
 * conflict dialog with a short and a long device name.
 */
#include "core/ui/theme_host.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "support/look_check.h"

#include <QDateTime>
#include <QLabel>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::transcription;

// Both session dialogs open tall enough for every line of their body, in
// either look, with a long device name too.
TEST(LookCheckSessionDialogsTest, OpenWithTheirWholeBody) {
    // The theme host is shared by the whole process, so the look found here is set again after the
    // loop for the tests that follow.
    const bool wasDark = ui::ThemeHost::instance().isDark();
    for (bool dark : {true, false}) {
        ui::ThemeHost::instance().setDark(dark, false);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-42 * 60);
        for (const auto& label : {std::optional<QString>(QStringLiteral("Laptop")),
                                  std::optional<QString>(QStringLiteral(
                                      "Sanctuary booth projection computer (second floor)"))}) {
            MultiDeviceDialog dialog(label, started, nullptr);
            dialog.show();
            EXPECT_TRUE(looksRight(&dialog, QStringLiteral("multi_device_dialog_") + look))
                << label->toStdString();
            auto* body = dialog.findChild<QLabel*>(QStringLiteral("sessionDialogBody"));
            ASSERT_NE(body, nullptr);
            // Counts the line breaks in the text, three for four lines. Wrapping adds none, so the
            // long name gives the same count.
            EXPECT_EQ(body->text().count(QLatin1Char('\n')), 3) << "four lines";
        }
        // Takes no device name, so once for each look is enough.
        KickedElsewhereDialog kicked(nullptr);
        kicked.show();
        EXPECT_TRUE(looksRight(&kicked, QStringLiteral("kicked_elsewhere_dialog_") + look));
    }
    ui::ThemeHost::instance().setDark(wasDark, false);
}

} // namespace
} // namespace qv::test
