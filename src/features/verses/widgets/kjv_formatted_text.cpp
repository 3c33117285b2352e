/*
 * Shows verse text with bracketed words in italics, LORD and GOD in small capitals, and matched
 * words highlighted. kjvBuildRuns cuts the text into styled runs, kjvPrepareLayout turns those
 * into one string with format ranges, and kjvLayoutLines breaks it into lines, in that order
 * because the line height is read from the layout's font. The widget builds its runs when text,
 * italics or highlight words change, and keeps heights per width and the last painted layout until
 * something they depend on changes. Bracket stripping and the JSON form work on the raw text and
 * share only the bracket pattern.
 */
#include "features/verses/widgets/kjv_formatted_text.h"

#include "core/ui/paint_util.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace qv::verses {

namespace {

// Compiled once, on first use.
const QRegularExpression& bracketPattern() {
    // At least one character is needed between the brackets, so "[]" stays in the text as it is.
    static const QRegularExpression re(QStringLiteral("\\[([^\\]]+)\\]"));
    return re;
}

const QRegularExpression& smallCapPattern() {
    // Matches capitals only and whole words only: "Lord" and "GODLY" are left alone, while
    // "LORD'S" is taken with its ending.
    static const QRegularExpression re(QStringLiteral("\\b(LORD|GOD)('S)?\\b"));
    return re;
}

const QRegularExpression& wordPattern() {
    static const QRegularExpression re(QStringLiteral("[A-Za-z0-9']+"));
    return re;
}

// "Lord's" becomes "lords". Highlight words are compared with this form unchanged, so they must
// already be lower case without punctuation.
QString normWord(const QString& word) {
    QString out;
    out.reserve(word.size());
    for (QChar ch : word.toLower()) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(ch);
    }
    return out;
}

struct RunBuilder {
    // Held by reference, so the ranges must outlive the builder; kjvBuildRuns keeps both as
    // locals.
    const std::vector<HighlightRange>& ranges;
    std::vector<KjvRun> runs;

    bool inRange(int p) const {
        return std::any_of(ranges.begin(), ranges.end(),
                           [p](const HighlightRange& r) { return r.start <= p && p < r.end; });
    }

    // Starts a new run wherever highlighting switches on or off. For "so loved us" at offset 10
    // and the range 13 to 18, the runs are "so " at 10, "loved" at 13, highlighted, and " us" at
    // 18.
    void emitRanged(const QString& piece, int offset, bool italic) {
        if (piece.isEmpty())
            return;
        if (ranges.empty()) {
            runs.push_back({piece, offset, italic, false, false});
            return;
        }
        int runStart = 0;
        bool inside = inRange(offset);
        for (int i = 1; i <= piece.size(); ++i) {
            // One step past the end the state is flipped on purpose, which flushes the last run.
            const bool here = i < piece.size() ? inRange(offset + i) : !inside;
            if (here != inside) {
                runs.push_back(
                    {piece.mid(runStart, i - runStart), offset + runStart, italic, false, inside});
                runStart = i;
                inside = here;
            }
        }
    }

    // The first letter keeps full size and the rest is flagged for kjvPrepareLayout to shrink.
    // Neither part is highlighted, even inside a range.
    void emitSmallCap(const QString& match, int offset, bool italic) {
        runs.push_back({match.left(1), offset, italic, false, false});
        runs.push_back({match.mid(1).toLower(), offset + 1, italic, true, false});
    }

    void emitPlain(const QString& piece, int offset, bool italic) {
        int pos = 0;
        auto it = smallCapPattern().globalMatch(piece);
        while (it.hasNext()) {
            const auto m = it.next();
            emitRanged(piece.mid(pos, m.capturedStart() - pos), offset + pos, italic);
            emitSmallCap(m.captured(0), offset + m.capturedStart(), italic);
            pos = m.capturedEnd();
        }
        emitRanged(piece.mid(pos), offset + pos, italic);
    }
};

} // namespace

// At each word, looks for the longest stretch of consecutive highlight words that starts there,
// then continues after it, so ranges come out in ascending order and do not overlap. Positions
// refer to the raw text, brackets included.
std::vector<HighlightRange> kjvHighlightRanges(const QString& text,
                                               const QStringList& highlightWords) {
    std::vector<HighlightRange> ranges;
    if (highlightWords.isEmpty())
        return ranges;
    struct Word {
        int start;
        int end;
        QString norm;
    };
    std::vector<Word> words;
    auto it = wordPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({int(m.capturedStart()), int(m.capturedEnd()), normWord(m.captured(0))});
    }
    const int wordCount = int(words.size());
    const int searchCount = int(highlightWords.size());
    int c = 0;
    while (c < wordCount) {
        int best = 0;
        for (int j = 0; j < searchCount; ++j) {
            int k = 0;
            while (c + k < wordCount && j + k < searchCount &&
                   words[c + k].norm == highlightWords[j + k])
                ++k;
            best = std::max(best, k);
        }
        // A single matching word needs three letters or digits, so a lone "so" is not marked, but
        // "so loved" is when the highlight words have the two in a row.
        if (best >= 2 || (best == 1 && words[c].norm.size() >= 3)) {
            ranges.push_back({words[c].start, words[c + best - 1].end});
            c += best;
        } else {
            c += 1;
        }
    }
    return ranges;
}

std::vector<KjvRun> kjvBuildRuns(const QString& text, bool showKjvItalics,
                                 const QStringList& highlightWords) {
    const auto ranges = kjvHighlightRanges(text, highlightWords);
    RunBuilder b{ranges, {}};
    int pos = 0;
    auto it = bracketPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        b.emitPlain(text.mid(pos, m.capturedStart() - pos), pos, false);
        // Offsets stay positions in the raw text although the brackets are dropped, because the
        // highlight ranges are counted there too.
        b.emitPlain(m.captured(1), int(m.capturedStart(1)), showKjvItalics);
        pos = int(m.capturedEnd());
    }
    b.emitPlain(text.mid(pos), pos, false);
    return std::move(b.runs);
}

QString kjvStripBrackets(const QString& text) {
    QString out = text;
    return out.replace(bracketPattern(), QStringLiteral("\\1"));
}

// With italics on, "it [was] good" gives three inserts, "it ", "was" and " good", the second with
// an italic attribute. The brackets go either way, and empty text gives an empty array.
nlohmann::ordered_json kjvVerseToOps(const QString& text, bool italic) {
    auto ops = nlohmann::ordered_json::array();
    auto insert = [&ops](const QString& s) {
        nlohmann::ordered_json op;
        op["insert"] = s.toStdString();
        return op;
    };
    int pos = 0;
    auto it = bracketPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString before = text.mid(pos, m.capturedStart() - pos);
        if (!before.isEmpty())
            ops.push_back(insert(before));
        const QString inner = m.captured(1);
        if (!inner.isEmpty()) {
            auto op = insert(inner);
            if (italic)
                op["attributes"] = {{"italic", true}};
            ops.push_back(std::move(op));
        }
        pos = int(m.capturedEnd());
    }
    const QString rest = text.mid(pos);
    if (!rest.isEmpty())
        ops.push_back(insert(rest));
    return ops;
}

void kjvPrepareLayout(QTextLayout& layout, const std::vector<KjvRun>& runs, const QFont& base) {
    QString all;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& run : runs) {
        QTextLayout::FormatRange range;
        // Counted in the joined string, not taken from the run's offset, which still includes the
        // dropped brackets.
        range.start = int(all.size());
        range.length = int(run.text.size());
        if (run.italic)
            range.format.setFontItalic(true);
        if (run.highlighted) {
            range.format.setBackground(QColor::fromRgba(kHighlightBackground));
            range.format.setForeground(QColor::fromRgba(kHighlightText));
        }
        // A font sized in points reports a pixel size of -1, so the scaling follows whichever unit
        // the font was given.
        if (run.smallCaps) {
            // A layout's format ranges never get Qt's small capitals (only a
            // document's do), and 6.4 cannot switch on "smcp": draw capitals
            // at the size Qt's own small capitals use.
            if (base.pixelSize() > 0)
                range.format.setProperty(
                    QTextFormat::FontPixelSize,
                    std::max(1, int(std::lround(base.pixelSize() * kSmallCapsScale))));
            else
                range.format.setFontPointSize(base.pointSizeF() * kSmallCapsScale);
            all += run.text.toUpper();
        } else {
            all += run.text;
        }
        if (run.italic || run.smallCaps || run.highlighted)
            formats.append(range);
    }
    // The verses of a range stand on lines of their own: a layout draws a line
    // feed as nothing at all ("understanding.6 In all thy ways"), and breaks
    // only at a line separator, which takes the same one place.
    all.replace(u'\n', QChar::LineSeparator);
    layout.setText(all);
    layout.setFont(base);
    layout.setFormats(formats);
}

double kjvLayoutLines(QTextLayout& layout, double width, Qt::Alignment align, double lineHeight) {
    QTextOption option;
    // Only the horizontal part matters here; drawLaidOut handles the vertical one.
    option.setAlignment(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int pixelSize = layout.font().pixelSize();
    // Line height is a factor of the pixel size; without a positive factor, or with a font sized
    // in points, lines keep their natural height.
    const double box = lineHeight > 0 && pixelSize > 0 ? lineHeight * pixelSize : 0;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        ui::setWrappedLineWidth(layout, line, std::max(1.0, width));
        if (box > 0) {
            line.setPosition(QPointF(0, y + (box - line.height()) / 2.0));
            y += box;
        } else {
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
    }
    layout.endLayout();
    return y;
}

namespace {

// Draws lines laid out to the height y into the rectangle (clipped).
void drawLaidOut(QPainter& painter, const QRectF& rect, const QTextLayout& layout, double y,
                 const QColor& color, Qt::Alignment align) {
    // `y` is the laid-out height. Centred text taller than the rectangle starts above it and is
    // clipped equally at both ends.
    double top = rect.top();
    if (align & Qt::AlignVCenter)
        top += (rect.height() - y) / 2;
    else if (align & Qt::AlignBottom)
        top += rect.height() - y;
    painter.save();
    // Within any clip the caller set (a rounded screen box).
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(color);
    ui::drawWrappedLayout(painter, layout, QPointF(rect.left(), top), rect);
    painter.restore();
}

} // namespace

double kjvPaintRuns(QPainter* painter, const QRectF& rect, const std::vector<KjvRun>& runs,
                    const QFont& base, const QColor& color, Qt::Alignment align,
                    double lineHeight) {
    QTextLayout layout;
    kjvPrepareLayout(layout, runs, base);
    const double y = kjvLayoutLines(layout, rect.width(), align, lineHeight);
    // Without a painter this only measures, so heights come from the same layout steps as
    // painting.
    if (painter)
        drawLaidOut(*painter, rect, layout, y, color, align);
    return y;
}

KjvFormattedText::KjvFormattedText(QWidget* parent) : QWidget(parent) {
    style_ = ui::AppTypography::verseText();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask heightForWidth for the height of the wrapped text.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

KjvFormattedText::~KjvFormattedText() = default;

void KjvFormattedText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    rebuild();
}

void KjvFormattedText::setTextStyle(const ui::TextStyle& style) {
    style_ = style;
    // The runs do not depend on the style, so only the cached layouts are dropped.
    forgetHeights();
    updateGeometry();
    update();
}

void KjvFormattedText::setShowKjvItalics(bool on) {
    if (on == showKjvItalics_)
        return;
    showKjvItalics_ = on;
    rebuild();
}

void KjvFormattedText::setHighlightWords(const QStringList& words) {
    if (words == highlightWords_)
        return;
    highlightWords_ = words;
    rebuild();
}

void KjvFormattedText::rebuild() {
    runs_ = kjvBuildRuns(text_, showKjvItalics_, highlightWords_);
    // Has to come before updateGeometry, or the next size query could be answered with the old
    // text's height.
    forgetHeights();
    updateGeometry();
    update();
}

void KjvFormattedText::forgetHeights() {
    heights_.forget();
    painted_.reset();
}

int KjvFormattedText::heightForWidth(int width) const {
    if (const std::optional<int> known = heights_.at(width))
        return *known;
    ++heightLayouts_;
    // Rounded up so that a fractional height does not clip the last line. The rectangle's height
    // and the colour play no part when only measuring.
    const int height =
        int(std::ceil(kjvPaintRuns(nullptr, QRectF(0, 0, width, 0), runs_, style_.font(), QColor(),
                                   align_, style_.height.value_or(0))));
    heights_.keep(width, height);
    return height;
}

QSize KjvFormattedText::sizeHint() const {
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

void KjvFormattedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A change of height alone needs no new layout, because the vertical position is worked out on
    // each draw from paintedHeight_.
    if (!painted_ || paintedWidth_ != width()) {
        ++paintLayouts_;
        painted_ = std::make_unique<QTextLayout>();
        kjvPrepareLayout(*painted_, runs_, style_.font());
        paintedHeight_ = kjvLayoutLines(*painted_, width(), align_, style_.height.value_or(0));
        paintedWidth_ = width();
    }
    // The colour is looked up on every paint, so a palette change shows without a new layout.
    drawLaidOut(painter, QRectF(rect()), *painted_, paintedHeight_,
                style_.colorOr(palette().color(QPalette::WindowText)), align_);
}

} // namespace qv::verses

#include "moc_kjv_formatted_text.cpp"
