#include "features/notes_panel/notes_widgets.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(NotesWidgetsTest, AnIconButtonUnderThePointerIsWashedFaintlyNotPaintedLight) {
    // A dark bar with a white icon button, as the notes list's header has.
    QWidget bar;
    bar.setAutoFillBackground(true);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, QColor(20, 30, 45));
    bar.setPalette(palette);
    auto* layout = new QVBoxLayout(&bar);
    layout->setContentsMargins(10, 10, 10, 10);
    QToolButton* button = notes_panel::iconButton(
        "assets/images/icons/mingcute--left-line.svg", QStringLiteral("Collapse"), Qt::white, [] {},
        &bar);
    layout->addWidget(button);
    bar.resize(48, 48);
    bar.show();
    button->setAttribute(Qt::WA_UnderMouse, true);
    const QImage shot = bar.grab().toImage();
    // A corner of the button, away from its icon.
    const QColor corner = shot.pixelColor(button->geometry().topLeft() + QPoint(4, 4));
    EXPECT_LT(corner.lightness(), 80) << corner.name().toStdString();
    EXPECT_GT(corner.lightness(), QColor(20, 30, 45).lightness());
}

} // namespace
} // namespace qv::test
