#pragma once

// The look check: what a user would see cut off in a widget tree. It walks the
// visible widgets under a root and reports, with the widget's object path and
// the text involved:
// - a label or button whose text does not fit its box (a wrapped label whose
//   height for its width exceeds its height, a single line wider than its box);
// - a child lying partly outside a parent that does not scroll;
// - a button or icon whose drawn area is empty or clipped;
// - a text cut with an ellipsis (through the shared elision of
//   core/ui/paint_util) that a user can no longer read: a short text (a title,
//   a label, a name of up to 24 characters) cut at all, or a longer one cut to
//   fewer than 12 characters; a long free text may be cut where it keeps more;
// - a line edit's placeholder that Qt cuts with an ellipsis, judged as above
//   ("elided placeholder", "placeholder cut to a stub");
// - text painted through the shared text layout (core/ui/paint_util) that
//   needs more room than its box or the widget it is drawn on;
// - a text that does not stand out from what is drawn behind it ("text hard
//   to read"): every text the rendering draws (a label's, a button's, a
//   field's placeholder, one a widget paints itself, an item view's rows, a
//   chart's labels; noted by the paint engine it renders through,
//   support/drawn_text_recorder.h) is measured, its own pixels (those
//   furthest from the background inside its line box) against the background
//   (the colour most of the box is drawn in), and needs a contrast ratio of
//   at least 4.5:1, or 3:1 when it is large (24 px, or 18.66 px and bold, as
//   drawn); no pairing is let through, the accent's fills included
//   (QV_LOOK_TRACE=<pattern> tells the measure of matching texts);
// - a control drawn without a word (an icon, a swatch) under 1.5:1 against
//   what is behind it ("control hard to see");
// - a dialog window whose edge stands under 1.3:1 from the page it opens over
//   ("dialog without an edge");
// - a chart's own label cut by the chart or crossed by one of its curves;
// - a wrapped text cut short by its line cap, and a column so narrow that it
//   splits an everyday word;
// - when asked (LookCheckOptions::wholePages, inView): a page that scrolls
//   where it must fit, and a control cut off or out of view.
// It renders the root once (the painted text reports itself while it draws) and
// can keep that rendering as a PNG for a reviewer.
//
//   #include "support/look_check.h"
//   EXPECT_TRUE(qv::test::looksRight(dialog, "multi_device_dialog_dark"));

#include <QImage>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

class QWidget;

namespace qv::test {

struct LookFinding {
    QString path;   // object path from the root, "Dialog#multiDevice/QLabel#body"
    QString what;   // "clipped text", "outside its parent", "empty button", ...
    QString text;   // the text involved, if any
    QString detail; // the sizes that disagree
};

struct LookCheckOptions {
    // When set, the rendering of the root is kept as <look shots>/<shotName>.png
    // (lookShotsFolder()).
    QString shotName;
    // Findings whose path contains one of these are dropped (a widget that cuts
    // on purpose, such as a marquee); say why where you use it.
    QStringList ignoredPaths;
    // Only the contrast of the texts (a test of colours in a fixture whose
    // sizes are not the point).
    bool contrastOnly = false;
    // Scroll areas (object names) that must show their whole content at this
    // size: one that scrolls is reported ("page scrolls", by how much).
    QStringList wholePages;
    // Widgets (object names) that must be wholly in view: one that a scroll
    // area or a parent cuts, or that lies outside the root, is reported
    // ("out of view").
    QStringList inView;
};

// The least contrast a text needs against its background: 4.5:1, and 3:1
// for large text (18 pt, or 14 pt bold: 24 px, or 18.66 px at weight 700).
inline constexpr double kLeastContrast = 4.5;
inline constexpr double kLeastLargeTextContrast = 3.0;
inline constexpr double kLargeTextPixels = 24.0;
inline constexpr double kLargeBoldTextPixels = 18.66;
double leastContrastFor(double pixelSize, int weight);

// The contrast ratio of two colours by their relative luminance,
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter; 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// A text's colours as drawn inside a box of an image: the background is the
// colour most of the box is drawn in, the text the pixel that stands out most
// from it.
struct DrawnContrast {
    QColor text;
    QColor background;
    double ratio = 1.0;
};
DrawnContrast measureDrawnContrast(const QImage& image, const QRect& box);

// Runs every rule over root and its visible descendants. Lays out pending
// layouts first (as showing the window would).
std::vector<LookFinding> lookCheck(QWidget* root, const LookCheckOptions& options = {});

// Until what a look check measures holds still in the window: no toast
// fading in or out and the look not changing. False when it still moved after
// realMs.
bool waitForStillLook(QWidget* window, int realMs = 10000);

// One finding a line, for a failure message.
QString describe(const std::vector<LookFinding>& findings);

// For EXPECT_TRUE / ASSERT_TRUE: success when lookCheck finds nothing.
::testing::AssertionResult looksRight(QWidget* root, const QString& shotName = {},
                                      const QStringList& ignoredPaths = {});

// Where shots are kept: $QV_LOOK_SHOTS, else "look_shots" in the build folder.
QString lookShotsFolder();

// The rendering of root as lookCheck draws it (children on the root's background).
QImage renderLook(QWidget* root);

} // namespace qv::test
