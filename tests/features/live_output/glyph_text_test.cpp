#include "features/live_output/glyph_text.h"

#include "core/ui/app_typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

QFont bigFont(double px, bool underline = false) {
    ui::loadAppFonts();
    QFont f(QStringLiteral("Inter"));
    f.setFamilies({QStringLiteral("Inter")});
    f.setPixelSize(int(px));
    f.setWeight(QFont::Bold);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, double width) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

QImage canvas() {
    QImage image(1400, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Sum of absolute differences of the red channel, and ink of the first.
struct Compare {
    qint64 difference = 0;
    qint64 ink = 0;
};
Compare compare(const QImage& a, const QImage& b) {
    Compare c;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            c.difference += std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y)));
            c.ink += qRed(a.pixel(x, y));
        }
    return c;
}

TEST(GlyphTextTest, DrawsLargeTextAsQtDoesAtAnyScale) {
    const QString text = QStringLiteral("For God so loved the world, that he gave");
    for (double size : {40.0, 96.0, 160.0}) {
        for (double scale : {1.0, 0.98148, 0.5}) {
            const auto layout = laidOut(text, bigFont(size), 1300 / scale);
            QImage qt = canvas();
            {
                QPainter p(&qt);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(scale, scale);
                p.setPen(Qt::white);
                layout->draw(&p, QPointF(30, 20));
            }
            QImage ours = canvas();
            live_output::GlyphText glyphs;
            {
                QPainter p(&ours);
                p.scale(scale, scale);
                glyphs.draw(p, *layout, QPointF(30, 20), Qt::white);
            }
            const Compare c = compare(qt, ours);
            ASSERT_GT(c.ink, 255 * 2000) << size << " " << scale;
            // The same glyphs in the same places: edges differ by a fraction of
            // a pixel at most.
            // Below Qt's own cache limit its glyphs are hinted differently.
            const double allowed = size * scale > 64 ? 0.05 : 0.15;
            EXPECT_LT(double(c.difference) / double(c.ink), allowed) << size << " " << scale;
        }
    }
}

TEST(GlyphTextTest, ShadowsAndUnderlinesAreDrawnAndGlyphsAreMadeOnce) {
    const auto layout = laidOut(QStringLiteral("Amen amen"), bigFont(120, true), 1300);
    live_output::GlyphText glyphs;
    QImage image(1400, 700, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        glyphs.draw(p, *layout, QPointF(30, 20), Qt::white,
                    {verses::EntryTextShadow{Qt::black, QPointF(0, 2), 8}});
    }
    const int made = glyphs.cachedGlyphs();
    EXPECT_GT(made, 0);
    int white = 0, shadow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 255 && qRed(px) > 240)
                ++white;
            else if (qAlpha(px) > 0 && qRed(px) < 30)
                ++shadow;
        }
    EXPECT_GT(white, 5000);
    EXPECT_GT(shadow, 2000);
    // The underline: a white bar under the whole run, where the font puts it.
    const QTextLine line = layout->lineAt(0);
    const QRawFont raw = layout->glyphRuns().first().rawFont();
    const int y = int(20 + line.y() + line.ascent() + raw.underlinePosition());
    int bar = 0, columns = 0;
    for (int x = 40; x < 20 + int(line.naturalTextWidth()); x += 10, ++columns)
        for (int yy = y - 2; yy < y + 4; ++yy)
            if (qRed(image.pixel(x, yy)) > 240 && qAlpha(image.pixel(x, yy)) == 255) {
                ++bar;
                break;
            }
    EXPECT_EQ(bar, columns);

    // Drawn again: nothing new to make.
    QPainter p(&image);
    glyphs.draw(p, *layout, QPointF(30, 20), Qt::white,
                {verses::EntryTextShadow{Qt::black, QPointF(0, 2), 8}});
    EXPECT_EQ(glyphs.cachedGlyphs(), made);
}

// Each new verse puts its glyphs at other fractions of a pixel. The text's
// pictures follow them in quarters; a blurred shadow's need not, so moving
// the text makes no new shadow pictures.
TEST(GlyphTextTest, FractionalPlacesReuseTheGlyphsAlreadyMade) {
    const auto layout = laidOut(QStringLiteral("Amen amen"), bigFont(120), 1300);
    const std::vector<verses::EntryTextShadow> shadow{
        verses::EntryTextShadow{Qt::black, QPointF(0, 2), 8}};
    QImage image(1400, 700, QImage::Format_ARGB32_Premultiplied);
    const auto drawAt = [&](live_output::GlyphText& glyphs, QPointF origin,
                            const std::vector<verses::EntryTextShadow>& shadows) {
        QPainter p(&image);
        glyphs.draw(p, *layout, origin, Qt::white, shadows);
    };
    // The same text alone and shadowed: the difference is the shadow's pictures.
    live_output::GlyphText plain, shadowed;
    const auto both = [&](QPointF origin) {
        drawAt(plain, origin, {});
        drawAt(shadowed, origin, shadow);
    };
    both(QPointF(30, 20));
    const int textMade = plain.cachedGlyphs();
    const int shadowPictures = shadowed.cachedGlyphs() - textMade;
    EXPECT_GT(shadowPictures, 0);
    // Moved by quarters of a pixel, as the lines of the next verses are: only
    // the text's own pictures multiply.
    for (int k = 1; k < 4; ++k)
        for (const QPointF step : {QPointF(0.25, 0), QPointF(0, 0.25)})
            both(QPointF(30, 20) + step * k);
    EXPECT_GT(plain.cachedGlyphs(), textMade);
    EXPECT_EQ(shadowed.cachedGlyphs() - plain.cachedGlyphs(), shadowPictures);
}

TEST(GlyphTextTest, OpenAreaAndRgbaTargetsDrawWhatTheShapedClipDraws) {
    // Gold text with a shadow, running past the rounded corner of the clip.
    const auto layout = laidOut(QStringLiteral("Grace and peace to you"), bigFont(120), 3000);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(10, 10, 780, 380), 8, 8);
    const QRect open(18, 18, 764, 364);
    const auto draw = [&](QImage::Format format, bool withOpenArea) {
        QImage image(800, 400, format);
        image.fill(Qt::transparent);
        live_output::GlyphText glyphs;
        if (withOpenArea)
            glyphs.setOpenArea(open);
        QPainter p(&image);
        p.setClipPath(shape);
        glyphs.draw(p, *layout, QPointF(-20, 250), QColor(255, 208, 7),
                    {verses::EntryTextShadow{Qt::black, QPointF(0, 2), 8}});
        p.end();
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage reference = draw(QImage::Format_ARGB32_Premultiplied, false);
    for (const auto format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied}) {
        SCOPED_TRACE(int(format));
        const QImage image = draw(format, true);
        int gold = 0, outside = 0;
        qint64 difference = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 800; ++x) {
                const QRgb px = image.pixel(x, y);
                const QRgb ref = reference.pixel(x, y);
                difference += std::abs(qRed(px) - qRed(ref)) + std::abs(qBlue(px) - qBlue(ref)) +
                              std::abs(qAlpha(px) - qAlpha(ref));
                if (qAlpha(px) == 255 && qRed(px) == 255 && qGreen(px) == 208 && qBlue(px) == 7)
                    ++gold;
                if (!shape.contains(QPointF(x + 0.5, y + 0.5)) && qAlpha(px) > 0 &&
                    !shape.intersects(QRectF(x, y, 1, 1)))
                    ++outside;
            }
        EXPECT_GT(gold, 3000);
        EXPECT_EQ(outside, 0);
        // Only the order in which same-coloured pictures overlap may differ.
        EXPECT_LT(difference, 800 * 400 / 100);
    }
}

// A service puts verse after verse on air, each auto-fitted to a size of its
// own: the pictures of gone verses make way for new ones, within the byte
// bound, while the verse on air keeps its own and draws as a fresh cache would.
TEST(GlyphTextTest, PicturesOfGoneVersesMakeWayWithinTheByteBound) {
    const QString verses[] = {
        QStringLiteral("For God so loved the world, that he gave his only begotten Son"),
        QStringLiteral("And we know that all things work together for good to them that love God"),
        QStringLiteral("The LORD is my shepherd; I shall not want."),
        QStringLiteral("I can do all things through Christ which strengtheneth me."),
        QStringLiteral("Trust in the LORD with all thine heart; and lean not unto thine own"),
        QStringLiteral(
            "Ye are the light of the world. A city that is set on an hill cannot be hid."),
    };
    const std::vector<verses::EntryTextShadow> shadow{
        verses::EntryTextShadow{Qt::black, QPointF(0, 3), 10}};
    const auto drawn = [&](live_output::GlyphText& glyphs, const QTextLayout& layout) {
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        glyphs.draw(p, layout, QPointF(40, 40), Qt::white, shadow);
        return image;
    };
    live_output::GlyphText glyphs;
    qint64 mostBytes = 0;
    int step = 0;
    for (double size = 150; size >= 90; size -= 5) {
        for (const QString& text : {verses[step % 6], verses[(step + 3) % 6]}) {
            const auto layout = laidOut(text, bigFont(size), 1840);
            drawn(glyphs, *layout);
            const qint64 bytes = glyphs.cachedBytes();
            mostBytes = std::max(mostBytes, bytes);
            EXPECT_LE(bytes, live_output::GlyphText::kMaxBytes) << size;
            // The verse just drawn keeps all its pictures.
            const int made = glyphs.cachedGlyphs();
            drawn(glyphs, *layout);
            EXPECT_EQ(glyphs.cachedGlyphs(), made) << size;
        }
        ++step;
    }
    // The bound was reached, or nothing was tested.
    EXPECT_GT(mostBytes, live_output::GlyphText::kMaxBytes / 2);

    const auto layout = laidOut(verses[0], bigFont(118), 1840);
    live_output::GlyphText fresh;
    EXPECT_EQ(drawn(glyphs, *layout), drawn(fresh, *layout));
}

} // namespace
} // namespace qv::test
