#pragma once

#include "core/ui/app_typography.h"
#include "core/ui/known_heights.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

class QPainter;
class QTextLayout;

namespace qv::verses {

// Character offsets into the unchanged verse text (brackets included),
// start inclusive, end exclusive.
struct HighlightRange {
    int start = 0;
    int end = 0;
    bool operator==(const HighlightRange&) const = default;
};

// One styled run of a drawn verse. `text` is what is drawn (small-capital
// runs hold lower-case letters); `offset` points into the unchanged text.
struct KjvRun {
    QString text;
    int offset = 0;
    bool italic = false;
    bool smallCaps = false;
    bool highlighted = false;
    bool operator==(const KjvRun&) const = default;
};

inline constexpr QRgb kHighlightBackground = 0xFFFCE588;
inline constexpr QRgb kHighlightText = 0xFF1A1A1A;
// Small capitals are capitals at this part of the text size.
inline constexpr double kSmallCapsScale = 0.7;

// Ranges of verse words matched by already-normalised search words.
std::vector<HighlightRange> kjvHighlightRanges(const QString& text,
                                               const QStringList& highlightWords);

// The runs a verse is drawn with: supplied words (brackets dropped) in
// italics when asked, LORD/GOD as a capital plus small capitals, highlights.
std::vector<KjvRun> kjvBuildRuns(const QString& text, bool showKjvItalics,
                                 const QStringList& highlightWords = {});

// The plain text for the clipboard: each bracketed run becomes its inner text.
QString kjvStripBrackets(const QString& text);

// Insert-only rich-text operations (a JSON array) for the notes editor.
nlohmann::ordered_json kjvVerseToOps(const QString& text, bool italic);

// Fills a text layout with the runs' text and formats, ready for layout.
void kjvPrepareLayout(QTextLayout& layout, const std::vector<KjvRun>& runs, const QFont& base);

// Breaks a prepared layout into lines of the width with the horizontal part of
// align. lineHeight is a multiple of the font's pixel size (0: the font's own
// line height); glyphs sit in the middle of a taller or shorter line box.
// Returns the height of all lines.
double kjvLayoutLines(QTextLayout& layout, double width, Qt::Alignment align,
                      double lineHeight = 0);

// Lays the runs out at the width and paints them into the rectangle (clipped).
// Returns the height the text needs at that width.
double kjvPaintRuns(QPainter* painter, const QRectF& rect, const std::vector<KjvRun>& runs,
                    const QFont& base, const QColor& color, Qt::Alignment align,
                    double lineHeight = 0);

// A verse drawn from its run model. Never interprets the text as markup.
class KjvFormattedText : public QWidget {
    Q_OBJECT
public:
    explicit KjvFormattedText(QWidget* parent = nullptr);
    ~KjvFormattedText() override;

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTextStyle(const ui::TextStyle& style);
    const ui::TextStyle& textStyle() const { return style_; }
    Qt::Alignment textAlign() const { return align_; }
    void setShowKjvItalics(bool on);
    bool showKjvItalics() const { return showKjvItalics_; }
    void setHighlightWords(const QStringList& words);
    QStringList highlightWords() const { return highlightWords_; }

    const std::vector<KjvRun>& runs() const { return runs_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // How many times the text was laid out to answer a height (tests).
    int heightLayouts() const { return heightLayouts_; }
    // How many times the text was laid out to be painted (tests).
    int paintLayouts() const { return paintLayouts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void forgetHeights();

    QString text_;
    ui::TextStyle style_;
    Qt::Alignment align_ = Qt::AlignLeft;
    bool showKjvItalics_ = true;
    QStringList highlightWords_;
    std::vector<KjvRun> runs_;
    // Heights already laid out, by width: one layout pass of a list of verses
    // asks each verse for the same few widths many times over.
    mutable ui::KnownHeights<4> heights_;
    mutable int heightLayouts_ = 0;
    // What the last paint drew, laid out at its width: a list repainted
    // because a row above moved draws its verses without laying them out.
    std::unique_ptr<QTextLayout> painted_;
    int paintedWidth_ = -1;
    double paintedHeight_ = 0;
    int paintLayouts_ = 0;
};

} // namespace qv::verses
