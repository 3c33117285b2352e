#include "features/display_settings/display_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace qv::display_settings {
namespace {

// What a text style naming the family is really drawn with.
QString drawnFamily(const QString& family) {
    QFont font(family);
    font.setPixelSize(40);
    return QFontInfo(font).family();
}

TEST(DisplayFonts, OffersTheTwentyOneFamiliesInOrder) {
    const QStringList& families = offeredFontFamilies();
    ASSERT_EQ(families.size(), 21);
    EXPECT_EQ(families.front(), "Baloo 2");
    EXPECT_EQ(families.at(5), "Inter");
    EXPECT_EQ(families.at(15), "PT Serif");
    EXPECT_EQ(families.back(), "Work Sans");
}

// Every offered family resolves to a real font: its own when it ships, else
// the named shipped family it falls back to, never the system default.
TEST(DisplayFonts, EveryOfferedFamilyDrawsWithAShippedFont) {
    loadDisplayFonts();
    int shipped = 0;
    for (const QString& family : offeredFontFamilies()) {
        const std::optional<QString> fallback = fontFamilyFallback(family);
        const QString expected = fallback.value_or(family);
        ASSERT_TRUE(QFontDatabase::hasFamily(expected)) << expected.toStdString();
        EXPECT_EQ(drawnFamily(family), expected) << family.toStdString();
        EXPECT_FALSE(fontFamilyFallback(expected)) << "a fallback is itself shipped";
        if (!fallback) {
            ++shipped;
            QFont font(family);
            font.setPixelSize(40);
            EXPECT_TRUE(QFontInfo(font).exactMatch()) << family.toStdString();
        }
    }
    EXPECT_EQ(shipped, 10);
}

// Weights the settings offer come from the family's own faces where it has
// them (a bold face is wider than the regular one).
TEST(DisplayFonts, BoldIsARealFaceOfAShippedFamily) {
    loadDisplayFonts();
    for (const char* family : {"Lato", "Open Sans", "Roboto", "PT Serif", "Manrope"}) {
        QFont regular{QString::fromLatin1(family)};
        regular.setPixelSize(40);
        QFont bold = regular;
        bold.setWeight(QFont::Bold);
        EXPECT_EQ(QFontInfo(bold).family(), family);
        EXPECT_GT(QFontMetricsF(bold).horizontalAdvance("Amazing grace"),
                  QFontMetricsF(regular).horizontalAdvance("Amazing grace"))
            << family;
    }
}

} // namespace
} // namespace qv::display_settings
