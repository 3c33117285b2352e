/*
 * Holds a quick line-count estimate against the lines QTextLayout really breaks. For each case one
 * estimate is built at the largest size and then asked about a range of smaller ones, while
 * laidOut lays the same text out afresh at each size; estimateFont gives both sides the same
 * family and weight. The guess may be one line off at a given size, but where no word has to be
 * broken most sizes must match exactly.
 */
#include "features/verses/widgets/wrap_estimate.h"

#include "core/ui/app_typography.h"
#include "features/verses/widgets/kjv_formatted_text.h"

#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses;

// Esther 8:9 as the live screen measures it: brackets in.
const QString kEstherEightNine = QStringLiteral(
    "Then were the king's scribes called at that time in the third month, that [is], the month "
    "Sivan, on the three and twentieth [day] thereof; and it was written according to all that "
    "Mordecai commanded unto the Jews, and to the lieutenants, and the deputies and rulers of the "
    "provinces which [are] from India unto Ethiopia, an hundred twenty and seven provinces, unto "
    "every province according to the writing thereof, and unto every people after their "
    "language, and to the Jews according to their writing, and according to their language.");

QFont estimateFont(int pixels, int weight = 400) {
    qv::ui::TextStyle style;
    style.family = QStringLiteral("Inter");
    style.fontWeight = weight;
    return style.withSize(pixels).font();
}

// Lines and height of the real layout.
std::pair<int, double> laidOut(const QString& text, const QFont& font, double width,
                               Qt::Alignment align, double lineHeight) {
    QTextLayout layout;
    // The whole text goes in as a single run, and its layout must be prepared before
    // kjvLayoutLines can break it into lines.
    kjvPrepareLayout(layout, {KjvRun{text, 0, false, false, false}}, font);
    const double height = kjvLayoutLines(layout, width, align, lineHeight);
    return {layout.lineCount(), height};
}

TEST(WrapEstimate, PredictsTheLinesOfTheRealLayout) {
    // Comes before the first font is made: if Inter is not registered, Qt substitutes another
    // family and the widths measured are not those of the app.
    qv::ui::loadAppFonts();
    struct Case {
        const char* name;
        QString text;
        int weight;
        double width;
        Qt::Alignment align;
        // A multiple of the pixel size. At 0 the font's own line height applies, and the height
        // and fit checks are left out.
        double lineHeight;
        bool brokenWords; // broken anywhere: within a line, no more
    };
    const Case cases[] = {
        {"wide, centred", kEstherEightNine, 400, 1804, Qt::AlignHCenter, 1.25, false},
        {"bold, justified", kEstherEightNine, 700, 1804, Qt::AlignJustify, 1.25, false},
        {"narrow, the font's line height", kEstherEightNine, 400, 600, Qt::AlignLeft, 0, false},
        {"words wider than the line", QStringLiteral("Mahershalalhashbaz. So it was."), 400, 300,
         Qt::AlignLeft, 1.25, true},
        {"a forced break", QStringLiteral("Jesus wept.\u2028And the Jews said"), 400, 1804,
         Qt::AlignLeft, 1.25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once at 120 px, the top of the range, so its answers for the smaller sizes show
        // whether the measured widths scale down properly.
        const WrapEstimate estimate(c.text, estimateFont(120, c.weight), c.lineHeight);
        int exact = 0;
        int sizes = 0;
        // 36 to 120 in steps of 3 makes 29 sizes, so at least 29 * 4 / 5 = 23 of them must be
        // exact.
        for (int pixels = 36; pixels <= 120; pixels += 3) {
            SCOPED_TRACE(pixels);
            const auto [lines, height] =
                laidOut(c.text, estimateFont(pixels, c.weight), c.width, c.align, c.lineHeight);
            const int guess = estimate.lineCount(pixels, c.width);
            EXPECT_NEAR(guess, lines, 1);
            exact += guess == lines;
            ++sizes;
            if (c.lineHeight > 0) {
                EXPECT_DOUBLE_EQ(estimate.height(pixels, c.width), guess * c.lineHeight * pixels);
                // The real height is the limit given, so a guess of one line too many must say
                // that the text does not fit, and an equal or lower guess that it does.
                EXPECT_EQ(estimate.fitsIn(pixels, c.width, height), guess <= lines);
            }
        }
        // Kerning left out puts a line's end on the wrong side of the width
        // now and then, not often.
        if (!c.brokenWords)
            EXPECT_GE(exact, sizes * 4 / 5);
    }
}

} // namespace
