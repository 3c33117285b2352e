#include "program_fixture.h"

#include "features/display_settings/display_fonts.h"

#include <QFont>
#include <QFontInfo>

namespace qv::test {
namespace {

using DisplayFontsProgramTest = ProgramFixture;

// Once the program has started, every family a text style can name is drawn
// with a real typeface: its own, or the shipped one it falls back to.
TEST_F(DisplayFontsProgramTest, EveryOfferedFamilyResolvesInTheRunningProgram) {
    startProgram();
    for (const QString& family : display_settings::offeredFontFamilies()) {
        QFont font(family);
        font.setPixelSize(120);
        const QString expected = display_settings::fontFamilyFallback(family).value_or(family);
        EXPECT_EQ(QFontInfo(font).family(), expected) << family.toStdString();
    }
}

} // namespace
} // namespace qv::test
