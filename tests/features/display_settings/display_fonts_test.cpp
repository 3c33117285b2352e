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

// Every offered family resolves to a font of its own name, never to another
// family or the system default.
TEST(DisplayFonts, EveryOfferedFamilyDrawsWithItsOwnFont) {
    loadDisplayFonts();
    for (const QString& family : offeredFontFamilies()) {
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
        EXPECT_EQ(drawnFamily(family), family) << family.toStdString();
        QFont font(family);
        font.setPixelSize(40);
        EXPECT_TRUE(QFontInfo(font).exactMatch()) << family.toStdString();
    }
}

// The families compiled in carry every weight the settings offer that the
// family itself has, each a face of its own (heavier faces are wider).
TEST(DisplayFonts, TheCompiledInFamiliesHaveAFaceForEachOfferedWeight) {
    loadDisplayFonts();
    struct Family {
        const char* name;
        std::vector<int> weights;
    };
    const std::vector<Family> families{{"Bitter", {400, 600, 700, 800, 900}},
                                       {"Crimson Text", {400, 600, 700}},
                                       {"DM Sans", {400, 600, 700, 800, 900}},
                                       {"Lora", {400, 600, 700}},
                                       {"Merriweather", {400, 600, 700, 800, 900}},
                                       {"Montserrat", {400, 600, 700, 800, 900}},
                                       {"Playfair Display", {400, 600, 700, 800, 900}},
                                       {"Poppins", {400, 600, 700, 800, 900}},
                                       {"Raleway", {400, 600, 700, 800, 900}},
                                       {"Source Sans 3", {400, 600, 700, 800, 900}},
                                       {"Work Sans", {400, 600, 700, 800, 900}}};
    for (const Family& f : families) {
        const QString name = QString::fromLatin1(f.name);
        for (int weight : f.weights) {
            EXPECT_TRUE(QFontDatabase::styles(name).size() >= int(f.weights.size()))
                << f.name << " " << QFontDatabase::styles(name).join(",").toStdString();
            QFont font(name);
            font.setPixelSize(40);
            font.setWeight(QFont::Weight(weight));
            const QFontInfo info(font);
            EXPECT_EQ(info.family(), name) << f.name << " " << weight;
            EXPECT_EQ(info.weight(), weight) << f.name << " " << weight;
        }
    }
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
