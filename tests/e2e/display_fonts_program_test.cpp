#include "program_fixture.h"

#include "features/display_settings/display_fonts.h"

#include <QFont>
#include <QFontInfo>

namespace qv::test {
namespace {

using DisplayFontsProgramTest = ProgramFixture;

// Once the program has started, every family a text style can name is drawn
// with a font of that family.
TEST_F(DisplayFontsProgramTest, EveryOfferedFamilyResolvesInTheRunningProgram) {
    startProgram();
    for (const QString& family : display_settings::offeredFontFamilies()) {
        QFont font(family);
        font.setPixelSize(120);
        EXPECT_EQ(QFontInfo(font).family(), family) << family.toStdString();
    }
}

} // namespace
} // namespace qv::test
