/*
 * Clicks the copy, present and deck buttons at chosen points and checks what follows: the
 * clipboard text, the last copied verse, the toast, the owner's callback and the painted pixels.
 * In the copy tests a click goes from the button through a state container to an in-memory
 * clipboard and to copiedVerseProvider, and a toast appears as a child of the shared window. The
 * container needs its clipboard override before a button is clicked. The look test renders the
 * buttons on a transparent image, so that unpainted pixels can be told from painted ones.
 */
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/verses/providers/last_passage_store.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "platform/state/providers.h"
#include "support/memory_clipboard.h"
#include "support/mouse_click.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses;
using qv::test::clickAt;
using qv::ui::AppColors;

// (13, 13) is the middle of a 26 by 26 px button, the size the look test pins; a new size needs a
// new point here.
void clickCentre(QWidget* w) {
    clickAt(w, QPointF(13, 13));
}

QList<qv::ui::ToastCard*> toasts(QWidget& window) {
    return window.findChildren<qv::ui::ToastCard*>();
}

class CopyButtonTest : public ::testing::Test {
protected:
    // The override is set before a test makes its buttons, so a click writes to the in-memory
    // clipboard and leaves the system one alone.
    CopyButtonTest() { container.overrideWith(qv::clipboardProvider, testClipboard); }

    // Reads the provider again on each call, so a test sees the holder as the latest click left
    // it.
    std::optional<CopiedVerse> copied() { return container.read(copiedVerseProvider); }

    std::shared_ptr<qv::test::MemoryClipboard> clipboard =
        std::make_shared<qv::test::MemoryClipboard>();
    // Hands out the fixture's own instance, so the history a test reads is the one the button
    // wrote to.
    qv::state::Provider<std::shared_ptr<qv::Clipboard>> testClipboard{
        "clipboardProvider", [this](qv::state::Ref&) { return clipboard; }};
    qv::state::Container container;
    // Members are destroyed in reverse order, so the window and the buttons it owns go while the
    // container they were built with still exists. Keep the window last.
    QWidget window;
};

TEST_F(CopyButtonTest, VerseCopyPutsPlainTextOnClipboardAndKeepsBracketsInHolder) {
    const QString verse = QStringLiteral("The LORD [is] my shepherd; I shall not [want].");
    auto* button =
        CopyButton::verse(container, verse, QStringLiteral("Psalms 23:1 (KJV)"), &window);
    // The brackets go and the word inside stays: "[is]" becomes "is". The reference comes first,
    // joined to the verse by a spaced em dash.
    const QString expected =
        QStringLiteral("Psalms 23:1 (KJV) \u2014 The LORD is my shepherd; I shall not want.");
    EXPECT_EQ(button->clipboardText(), expected);
    // Building the button and asking for its text must leave the holder empty; the click below
    // fills it.
    EXPECT_FALSE(copied().has_value());

    clickCentre(button);

    EXPECT_EQ(clipboard->history, QStringList{expected});
    ASSERT_TRUE(copied().has_value());
    EXPECT_EQ(copied()->clipboardText, expected);
    EXPECT_EQ(copied()->reference, QStringLiteral("Psalms 23:1 (KJV)"));
    // The holder keeps the verse as it was given, brackets included, although the clipboard got
    // the plain text.
    EXPECT_EQ(copied()->verseText, verse);

    const auto shown = toasts(window);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->spec().kind, qv::ui::ToastKind::success);
    EXPECT_EQ(shown[0]->spec().message, QStringLiteral("Verse copied to clipboard"));
    EXPECT_EQ(shown[0]->spec().durationMs, 2000);
}

TEST_F(CopyButtonTest, WordCopyLeavesHolderAndStillConfirms) {
    auto* first = CopyButton::verse(container, QStringLiteral("Jesus wept."),
                                    QStringLiteral("John 11:35"), &window);
    clickCentre(first);
    ASSERT_TRUE(copied().has_value());

    // The plain constructor gives the button text alone, with no reference or verse for the holder
    // to take.
    auto* word = new CopyButton(container, QStringLiteral("grace\nnoun: favour"), &window);
    EXPECT_FALSE(word->reference().has_value());
    EXPECT_FALSE(word->verseText().has_value());
    clickCentre(word);

    EXPECT_EQ(clipboard->text(), QStringLiteral("grace\nnoun: favour"));
    EXPECT_EQ(copied()->reference, QStringLiteral("John 11:35"));
    EXPECT_EQ(copied()->clipboardText, QStringLiteral("John 11:35 \u2014 Jesus wept."));
    const auto shown = toasts(window);
    // The first toast is still a child of the window when the second appears, so both are found.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1]->spec().message, QStringLiteral("Verse copied to clipboard"));
}

TEST_F(CopyButtonTest, SecondCopyReplacesTheHolder) {
    auto* a = CopyButton::verse(container, QStringLiteral("Jesus wept."),
                                QStringLiteral("John 11:35"), &window);
    auto* b = CopyButton::verse(container, QStringLiteral("In the beginning [was] the Word"),
                                QStringLiteral("John 1:1"), &window);
    clickCentre(a);
    clickCentre(b);
    // The clipboard received both copies in turn, while the holder keeps the later verse alone.
    EXPECT_EQ(clipboard->history.size(), 2);
    ASSERT_TRUE(copied().has_value());
    EXPECT_EQ(copied()->reference, QStringLiteral("John 1:1"));
    EXPECT_EQ(copied()->verseText, QStringLiteral("In the beginning [was] the Word"));
    EXPECT_EQ(copied()->clipboardText,
              QStringLiteral("John 1:1 \u2014 In the beginning was the Word"));
}

// The circle has radius 13 around (13, 13). The point (2, 13) is 11 px from the centre and counts;
// (1, 1) is about 17 px away and does not, although it lies within the widget's square.
TEST(PresentAndDeckButtons, TapCallsTheOwnerOnlyInsideTheCircle) {
    int presents = 0;
    int decks = 0;
    PresentButton present([&] { ++presents; });
    DeckButton deck([&] { ++decks; });
    struct Case {
        const char* name;
        QPointF at;
        int taps;
    };
    const Case cases[] = {
        {"centre", {13, 13}, 1},
        {"near the edge inside", {2, 13}, 1},
        {"corner outside the circle", {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both callbacks count into these variables by reference, so each case has to start from
        // zero.
        presents = decks = 0;
        clickAt(&present, c.at);
        clickAt(&deck, c.at);
        EXPECT_EQ(presents, c.taps);
        EXPECT_EQ(decks, c.taps);
    }
    // A right click does nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(13, 13), QPointF(13, 13), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&present, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(13, 13), QPointF(13, 13),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&present, &release);
    // The count is 0 on entry because the last case misses the circle; if a case that taps were
    // put last, a reset would be needed before the right click.
    EXPECT_EQ(presents, 0);
}

// Counts the opaque pixels whose red, green and blue each differ from the wanted colour by at most
// the tolerance. Half-transparent edge pixels are left out.
int countNear(const QImage& img, QRgb rgb, int tolerance = 8) {
    const QColor want = QColor::fromRgba(rgb);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.alpha() == 255 && std::abs(c.red() - want.red()) <= tolerance &&
                 std::abs(c.green() - want.green()) <= tolerance &&
                 std::abs(c.blue() - want.blue()) <= tolerance;
        }
    return n;
}

// DrawChildren alone leaves out the window background, so whatever the button does not paint keeps
// the transparent fill and reads as alpha 0.
QImage renderButton(QWidget& w) {
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, {}, {}, QWidget::DrawChildren);
    return img.convertToFormat(QImage::Format_ARGB32);
}

TEST(VerseActionButtonLook, SizesIconsColoursAndTooltips) {
    qv::state::Container container;
    PresentButton present([] {});
    DeckButton deck([] {});
    CopyButton copy(container, QStringLiteral("x"));
    struct Case {
        const char* name;
        VerseActionButton* button;
        const char* icon;
        int iconSize;
        QRgb iconColor;
        bool filled;
        const char* tooltip;
    };
    const Case cases[] = {
        {"present", &present, "assets/images/icons/mingcute--play-fill.svg", 14, AppColors::white,
         true, "Present"},
        {"deck", &deck, "assets/images/icons/mingcute--add-bold-fill.svg", 18, AppColors::sky500,
         false, "Add to deck"},
        {"copy", &copy, "assets/images/icons/mingcute--copy-2-fill.svg", 16, AppColors::sky500,
         false, "Copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->size(), QSize(26, 26));
        EXPECT_EQ(c.button->look().iconAsset, QString::fromLatin1(c.icon));
        EXPECT_EQ(c.button->look().iconSize, c.iconSize);
        EXPECT_EQ(c.button->look().iconColor, QColor::fromRgba(c.iconColor));
        EXPECT_EQ(c.button->tooltipController()->message(), QString::fromLatin1(c.tooltip));

        const QImage img = renderButton(*c.button);
        // The ring just inside the circle is filled only for present.
        const QColor ring = img.pixelColor(3, 13);
        if (c.filled)
            EXPECT_EQ(ring, QColor::fromRgba(AppColors::emerald500));
        else
            EXPECT_EQ(ring.alpha(), 0);
        // The icon is drawn in its colour.
        EXPECT_GT(countNear(img, c.iconColor), 10);
        // Nothing is drawn outside the circle.
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    }
}

} // namespace
