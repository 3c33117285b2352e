/*
 * Checks the text input and its ghost text, the faded suggestion drawn after what was typed. The
 * first test covers the split into coloured runs and the controller's change signal without a
 * widget. The later ones put text in through the controller or the line edit, or send key events,
 * and then look at the painted pixels, the theme colours or the order of callbacks. The theme is
 * shared by the whole program, so a test that depends on it sets it itself, without animation.
 */
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/quorvantis_input.h"
#include "core/ui/theme_host.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

TEST(GhostTextTest, RunsAndNotifications) {
    const QColor field = QColor::fromRgba(AppColors::slate200);
    const auto runs = ghostTextRuns("Gen", "esis", field);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, QStringLiteral("Gen"));
    EXPECT_EQ(runs[0].color, field);
    EXPECT_EQ(runs[1].text, QStringLiteral("esis"));
    // The ghost run takes the field's own colour at 35 % opacity, so it fades along with whatever
    // colour the text has.
    EXPECT_EQ(runs[1].color, colorAt(field, 35));
    // No field colour: black at 35 %.
    EXPECT_EQ(ghostTextRuns("Gen", "esis", std::nullopt)[1].color, colorAt(AppColors::black, 35));
    // An empty ghost adds no run at all, rather than a second run without text.
    EXPECT_EQ(ghostTextRuns("Gen", "", field).size(), 1u);

    GhostTextEditingController controller;
    int notified = 0;
    QObject::connect(&controller, &GhostTextEditingController::changed, [&] { ++notified; });
    controller.setGhostText("esis");
    controller.setGhostText("esis");
    // Setting the same ghost again is no change and sends no signal, which keeps listeners from
    // repainting for nothing.
    EXPECT_EQ(notified, 1);
    controller.setText("Gen");
    controller.clear();
    // One signal for setText and a single one for clear, although clear empties both the text and
    // the ghost.
    EXPECT_EQ(notified, 3);
    EXPECT_TRUE(controller.text().isEmpty());
    EXPECT_TRUE(controller.ghostText().isEmpty());
}

// Sorts the pixels inside the line edit's area by how far each lies from the
// fill towards the typed colour: the typed glyphs reach it, the ghost (the
// typed colour at 35 %) stays near a third of the way. Thin strokes of the
// program's own face rarely cover a whole pixel, so no exact shade is asked.
struct ColourCounts {
    int typed = 0, ghost = 0;
    int typedRight = 0, ghostRight = 0;
};

ColourCounts countColours(const QImage& img, const QRect& area, QColor typed, QColor fill) {
    const double dr = typed.redF() - fill.redF(), dg = typed.greenF() - fill.greenF(),
                 db = typed.blueF() - fill.blueF();
    // The squared distance between the two colours, used as a divisor below: typed and fill must
    // differ.
    const double span = dr * dr + dg * dg + db * db;
    ColourCounts c;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor px = img.pixelColor(x, y);
            // Projects the pixel on the line from fill to typed, giving 0 at the fill and 1 at the
            // typed colour. With white text on black, a grey of 0.35 gives 3 * 0.35 / 3 = 0.35 and
            // counts as ghost.
            const double share =
                ((px.redF() - fill.redF()) * dr + (px.greenF() - fill.greenF()) * dg +
                 (px.blueF() - fill.blueF()) * db) /
                span;
            // Shares from 0.45 to 0.55 count as neither, which keeps blended edges between the two
            // groups from tipping the result.
            if (share > 0.55) {
                ++c.typed;
                c.typedRight = std::max(c.typedRight, x);
            } else if (share > 0.2 && share < 0.45) {
                ++c.ghost;
                c.ghostRight = std::max(c.ghostRight, x);
            }
        }
    return c;
}

TEST(QuorvantisInputTest, ShowsTypedTextThenFadedGhost) {
    // Drawn in the program's own face, whichever test ran before.
    ASSERT_TRUE(loadAppFonts().contains(QString::fromLatin1(kFamilyNunito)));
    ThemeHost::instance().setDark(true, false);
    GhostTextEditingController controller;
    // The input only points at the controller, which is therefore declared first and destroyed
    // last.
    QuorvantisInput input({.hintText = "Search", .controller = &controller});
    input.resize(240, 36);
    input.show();
    controller.setText("Gen");
    controller.setGhostText("esis");
    EXPECT_EQ(input.lineEdit()->text(), QStringLiteral("Gen"));
    input.lineEdit()->setCursorPosition(3);
    const QColor typed = input.textColor();
    const ColourCounts c = countColours(qv::test::grab(&input), input.lineEdit()->geometry(), typed,
                                        input.fillColor());
    EXPECT_GT(c.typed, 10);
    EXPECT_GT(c.ghost, 10);
    // The ghost follows the typed text (edges of typed glyphs may share its
    // shade, so the far ends are compared).
    EXPECT_GT(c.ghostRight, c.typedRight + 10);
    // The ghost is never part of the text.
    EXPECT_EQ(controller.text(), QStringLiteral("Gen"));
}

TEST(QuorvantisInputTest, KeepsEnterUpAndDownFromWindowShortcuts) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QString submitted;
    auto* input = new QuorvantisInput({.onSubmitted = [&](const QString& t) { submitted = t; }});
    layout->addWidget(input);
    int fired = 0;
    for (auto key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
        // The window claims the same three keys, so the input has to win each of them while it has
        // the focus.
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    }
    window.show();
    // A widget gets the keyboard focus only in the active window, and window shortcuts are live
    // only there too.
    QApplication::setActiveWindow(&window);
    input->lineEdit()->setFocus();
    input->lineEdit()->setText("John 3");
    for (auto key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down}) {
        // Qt offers a key to the focused widget with this event before it looks for shortcuts.
        // Accepting it makes the key arrive as an ordinary press.
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QApplication::sendEvent(input->lineEdit(), &override);
        EXPECT_TRUE(override.isAccepted()) << key;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(input->lineEdit(), &press);
        // An unaccepted press would travel on to the parent widgets, so Up and Down must be
        // accepted even though the input submits nothing for them.
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(submitted, QStringLiteral("John 3"));
    EXPECT_EQ(fired, 0);
}

TEST(QuorvantisInputTest, ColoursFollowTheTheme) {
    // Built before the theme is set, so the same widget has to give new colours after each change.
    QuorvantisInput input({});
    ThemeHost::instance().setDark(false, false);
    EXPECT_EQ(input.textColor(), QColor::fromRgba(AppColors::slate800));
    EXPECT_EQ(input.borderColor(), QColor::fromRgba(AppColors::slate300));
    EXPECT_EQ(input.fillColor(), QColor::fromRgba(AppColors::slate50));
    ThemeHost::instance().setDark(true, false);
    EXPECT_EQ(input.textColor(), QColor::fromRgba(AppColors::slate200));
    EXPECT_EQ(input.borderColor(), QColor::fromRgba(AppColors::slate600));
    // A colour given in the options wins over the theme's: the dark look is on here and would give
    // slate200.
    QuorvantisInput custom({.textColor = QColor(Qt::red)});
    EXPECT_EQ(custom.textColor(), QColor(Qt::red));
}

} // namespace

namespace {

TEST(QuorvantisInputTest, HandlersFireForTypingAndTheActionKeyOnly) {
    std::vector<QString> events;
    QuorvantisInput input(
        {.onChanged = [&](const QString& t) { events.push_back("changed " + t); },
         .onSubmitted = [&](const QString& t) { events.push_back("submitted " + t); },
         .onEditingComplete = [&] { events.push_back("complete"); }});
    input.show();
    input.controller()->setText("set by code");
    EXPECT_TRUE(events.empty()) << "programmatic text is not typing";
    // Clearing from code reports nothing either; the expected list below holds no change to an
    // empty text.
    input.lineEdit()->clear();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(input.lineEdit(), &a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(input.lineEdit(), &enter);
    // Enter on the keypad acts like the main key, and completion is reported before the submitted
    // text. The order is part of what is checked.
    EXPECT_EQ(events, (std::vector<QString>{"changed a", "complete", "submitted a"}));
    EXPECT_EQ(input.controller()->text(), QStringLiteral("a"));
}

} // namespace
