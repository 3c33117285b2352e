#pragma once

// Renders the live screen into images the way the capture does, with the
// display settings of the test and a few staged values to draw.

#include "core/services/auth/auth_notifier.h"
#include "core/ui/theme_host.h"
#include "features/display_settings/display_settings.h"
#include "features/live_output/display_screen_painter.h"
#include "platform/state/container.h"
#include "platform/state/providers.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// Nobody signs in: the screens need no account.
class SignedOutAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
};

// The program's one ThemeHost keeps the clock it was made with: made here on
// the system clock before a fixture installs a fake one.
struct ThemeHostFirst {
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

class ScreenFixture : public ::testing::Test, private ThemeHostFirst {
protected:
    ScreenFixture();

    // Draws the inputs into a transparent image of that size.
    QImage render(const live_output::DisplayScreenInputs& inputs,
                  const display_settings::DisplaySettings& settings,
                  QSize size = QSize(1920, 1080));
    // Keeps a render to look at when QV_SHOT_DIR names a folder.
    static void keep(const QImage& image, const QString& name);

    static display_settings::DisplaySettings solid(QRgb argb);
    static verses::VerseRefPtr
    verse(QString text = QStringLiteral("For God so loved the world, that he gave his only "
                                        "begotten Son"));
    static verses::WordEntryPtr word();
    static verses::StagedStrongsPtr strongs();

    // Pixels of the image that differ from `base` by more than a little in
    // any channel, inside the rectangle.
    static int pixelsUnlike(const QImage& image, QColor base, QRect inside);

    state::NotifierProvider<AuthNotifier> signedOut{
        "signedOutAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<SignedOutAuth>(); }};
    state::Container container;
    std::unique_ptr<live_output::DisplayScreenPainter> painter;
};

} // namespace qv::test
