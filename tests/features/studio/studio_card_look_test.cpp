/*
 * Shows a summary card in a small window, once in the dark and once in the light look, and runs a
 * look check under a separate name for each. It then measures the copy button, so its size and
 * place are also held to plain numbers.
 */
#include "features/studio/page/studio_widgets.h"
#include "platform/state/providers.h"
#include "support/look_check.h"
#include "support/look_scope.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qv::studio {
namespace {

// The copy button sits, whole and visible, in the card's top right corner.
TEST(LookCheckStudioCardTest, CopyButtonSitsInsideTheTopRightCorner) {
    state::Container container;
    for (bool dark : {true, false}) {
        qv::test::LookScope look(dark);
        // Declared after the look scope, so the window and the card it owns are destroyed before
        // that scope ends.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* card = new StudioCard(container, QStringLiteral("Copy summary"),
                                    [] { return QStringLiteral("A summary"); });
        auto* text = new QLabel(QStringLiteral("The sermon opened with the parable of the sower."));
        text->setWordWrap(true);
        card->body()->addWidget(text);
        column->addWidget(card);
        window.resize(420, 160);
        window.show();
        EXPECT_TRUE(qv::test::looksRight(&window, dark ? QStringLiteral("studio_card_dark")
                                                       : QStringLiteral("studio_card_light")));
        // Read after show, when the layout has placed the button.
        const QRect button = card->copyButton()->geometry();
        EXPECT_LE(button.right(), card->width() - 8);
        EXPECT_GE(button.left(), card->width() / 2) << "in the right half";
        EXPECT_LE(button.top(), 12);
        EXPECT_LE(button.width(), 40) << "a small icon button";
    }
}

} // namespace
} // namespace qv::studio
