/*
 * Turns sections of paragraphs into PDF bytes through libharu. Layout wraps each paragraph into
 * lines and gives every line a page and a baseline without drawing anything; writePdf then draws
 * the collected pages, when the total for the footer is known. Both passes measure with the same
 * Haru object, which owns the libharu document and its fonts. libharu failures are only recorded
 * by its callback, so they surface as exceptions where check is called. Positions are in points
 * and y grows upwards, so moving down a page means subtracting.
 */
#include "features/studio/export/pdf_document.h"

#include "base/errors.h"
#include "features/studio/export/win_ansi.h"

#include <QList>

#include <hpdf.h>

#include <functional>

namespace qv::studio::pdf {

namespace {

constexpr double kLineHeight = 1.2;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;

// The header: label, 2 pt, subtitle, 8 pt, a 1 pt rule and 12 pt below it.
constexpr ParagraphStyle kHeaderLabel{18, true, 0xFF0EA5E9};
constexpr ParagraphStyle kHeaderSubtitle{10, false, 0xFF475569};
constexpr QRgb kRuleColor = 0xFFE2E8F0;
// 21.6 + 2 + 12 + 8 + 1 + 12 = 56.6 points. The 18 and 10 repeat the sizes of the two header
// styles and must change with them, here and in drawHeader.
constexpr double kHeaderHeight = 18 * kLineHeight + 2 + 10 * kLineHeight + 8 + 1 + 12;
constexpr ParagraphStyle kFooter{9, false, 0xFF94A3B8};
constexpr double kFooterGap = 12;
// 841.89 - 40 - 56.6 = 745.29; the first line box of a page hangs from here.
constexpr double kBodyTop = kPageHeight - kMargin - kHeaderHeight;
// 40 + 10.8 + 12 = 62.8; no line box may reach below this, which keeps the body clear of the
// footer.
constexpr double kBodyBottom = kMargin + 9 * kLineHeight + kFooterGap;

// One wrapped line at its final place, already encoded for the fonts, so that the drawing pass has
// nothing left to measure in the body.
struct Placed {
    ParagraphStyle style;
    double x = 0;
    double y = 0; // baseline
    QByteArray bytes;
};

struct Page {
    int section = 0;
    QList<Placed> items;
};

// Document information strings are read as PDFDocEncoding, which agrees with
// Latin-1 for the printable characters.
QByteArray infoText(const QString& text) {
    // Composing first lets "e" plus a combining accent become one Latin-1 character instead of a
    // letter and a "?". Going through UCS-4 gives a character outside the BMP one "?", not one for
    // each surrogate.
    QByteArray out;
    for (char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4())
        out.append((c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0xFF) ? char(c) : '?');
    return out;
}

// Owns the libharu document. The error callback holds this object's address, which is why it
// cannot be copied. The first error stays recorded until check throws it, so several calls can be
// made before one check.
class Haru {
public:
    Haru() : doc_(HPDF_New(&Haru::onError, this)) {
        if (!doc_)
            throw Error("PDF writer could not start");
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        regular_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
        bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
        check("loading the fonts");
        ascent_ = HPDF_Font_GetAscent(regular_) / 1000.0;
        descent_ = -HPDF_Font_GetDescent(regular_) / 1000.0;
    }
    ~Haru() { HPDF_Free(doc_); }
    Haru(const Haru&) = delete;
    Haru& operator=(const Haru&) = delete;

    HPDF_Doc doc() const { return doc_; }
    HPDF_Font font(bool bold) const { return bold ? bold_ : regular_; }

    // Font widths come in thousandths of the font size. Letter spacing counts once per character,
    // the last included: ten characters at 0.4 add 4 points.
    double width(const ParagraphStyle& s, const QByteArray& bytes) const {
        if (bytes.isEmpty())
            return 0;
        const HPDF_TextWidth tw =
            HPDF_Font_TextWidth(font(s.bold), reinterpret_cast<const HPDF_BYTE*>(bytes.constData()),
                                HPDF_UINT(bytes.size()));
        return tw.width * s.size / 1000.0 + s.charSpace * tw.numchars;
    }
    // From the top of a line box to its baseline: half the leading, then the ascent.
    double baselineOffset(double size) const {
        // With an ascent of 0.718 and a descent of 0.207 the leading is 0.275, so the baseline of
        // a 10 point line lies 10 * (0.1375 + 0.718) = 8.555 below the top of its box.
        return size * ((kLineHeight - ascent_ - descent_) / 2 + ascent_);
    }

    // Reading the whole stream ends at its end, which libharu reports as an error.
    void forgetEndOfStream() {
        // Clears this one code only, so a real failure recorded earlier still reaches the next
        // check.
        if (error_ == HPDF_STREAM_EOF) {
            error_ = 0;
            HPDF_ResetError(doc_);
        }
    }

    void check(const char* step) const {
        if (error_)
            throw Error(QStringLiteral("PDF writer failed while %1 (error 0x%2, detail %3)")
                            .arg(QLatin1String(step))
                            .arg(error_, 4, 16, QLatin1Char('0'))
                            .arg(detail_));
    }

private:
    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
        auto* haru = static_cast<Haru*>(self);
        // Later errors are often consequences of the first, so only the first is kept for the
        // message.
        if (!haru->error_) {
            haru->error_ = error;
            haru->detail_ = detail;
        }
    }

    HPDF_Doc doc_;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    double ascent_ = 0.718;
    double descent_ = 0.207;
    HPDF_STATUS error_ = 0;
    HPDF_STATUS detail_ = 0;
};

// The longest prefix of word that fits avail (at least one character).
qsizetype fittingPrefix(const Haru& haru, const ParagraphStyle& s, const QByteArray& word,
                        double avail) {
    // Starting at one character guarantees that the cutting loop in wrap shortens the word on each
    // turn, even when that character alone is too wide.
    qsizetype n = 1;
    while (n < word.size() && haru.width(s, word.left(n + 1)) <= avail)
        ++n;
    return n;
}

// Greedy line breaking at blanks; a word wider than the line is cut.
QList<QByteArray> wrap(const Haru& haru, const ParagraphStyle& s, const QString& text,
                       double avail) {
    QList<QByteArray> lines;
    for (const QString& hardLine : text.split(QLatin1Char('\n'))) {
        QByteArray current;
        for (QByteArray word : toWinAnsi(hardLine).split(' ')) {
            // Runs of blanks, and blanks at either end, split into empty words; skipping them
            // collapses each run to one blank.
            if (word.isEmpty())
                continue;
            const QByteArray candidate = current.isEmpty() ? word : current + ' ' + word;
            if (haru.width(s, candidate) <= avail) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty())
                lines << current;
            // Reached only when the word does not fit behind current, which has been flushed by
            // now. Full-width pieces are cut off until the rest fits; that rest opens the next
            // line, and following words may join it.
            while (haru.width(s, word) > avail) {
                const qsizetype n = fittingPrefix(haru, s, word, avail);
                lines << word.left(n);
                word = word.mid(n);
            }
            current = word;
        }
        // Also runs for a hard line without words, so an empty line in the text still takes up one
        // line of height.
        lines << current;
    }
    return lines;
}

class Layout {
public:
    explicit Layout(const Haru& haru) : haru_(haru) {}

    void addSection(int index, const Section& section) {
        // Set before newPage, which stamps it on the page; pages added later by overflow then
        // carry the same section and get its header.
        section_ = index;
        newPage();
        for (const Paragraph& p : section.body)
            addParagraph(p);
    }
    QList<Page> pages() const { return pages_; }

private:
    void newPage() {
        pages_.append(Page{section_, {}});
        y_ = kBodyTop;
    }
    // The exact comparison works because newPage assigns this very constant to y_.
    bool atTop() const { return y_ == kBodyTop; }

    void addParagraph(const Paragraph& p) {
        // A gap never opens a page itself; if it uses up the room, the next line of text does.
        if (p.space > 0) {
            y_ -= p.space;
            return;
        }
        const ParagraphStyle& s = p.style;
        // Space before a paragraph is dropped at the top of a page, so that the body starts level
        // under the header.
        if (!atTop())
            y_ -= s.spaceBefore;
        const QList<QByteArray> lines = wrap(haru_, s, p.text, kContentWidth - p.indent);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double extra = i > 0 ? s.lineExtra : 0;
            // The extra spacing counts towards the fit but is not applied after a break. At y_ =
            // 77 an 11 point line is 13.2 high and ends at 63.8, so it fits; as a continuation
            // with 2 extra it would end at 61.8, under 62.8, and moves to a new page.
            if (y_ - extra - s.size * kLineHeight < kBodyBottom)
                newPage();
            else
                y_ -= extra;
            pages_.last().items.append(
                Placed{s, kMargin + p.indent, y_ - haru_.baselineOffset(s.size), lines[i]});
            y_ -= s.size * kLineHeight;
        }
        y_ -= s.spaceAfter;
    }

    const Haru& haru_;
    QList<Page> pages_;
    int section_ = 0;
    double y_ = kBodyTop;
};

void drawText(const Haru& haru, HPDF_Page page, const Placed& t) {
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, haru.font(t.style.bold), HPDF_REAL(t.style.size));
    HPDF_Page_SetRGBFill(page, qRed(t.style.color) / 255.0f, qGreen(t.style.color) / 255.0f,
                         qBlue(t.style.color) / 255.0f);
    // Character spacing outlives the text object in PDF, so it is set even when 0; otherwise a
    // spaced label would stretch the text drawn after it.
    HPDF_Page_SetCharSpace(page, HPDF_REAL(t.style.charSpace));
    HPDF_Page_TextOut(page, HPDF_REAL(t.x), HPDF_REAL(t.y), t.bytes.constData());
    HPDF_Page_EndText(page);
}

void drawHeader(const Haru& haru, HPDF_Page page, const Section& section) {
    // The steps mirror kHeaderHeight: from 801.89 down to 778.29 after the label and 758.29 after
    // the subtitle. The rule fills the point below that, and 12 more points lead to kBodyTop.
    double y = kPageHeight - kMargin;
    drawText(haru, page,
             {kHeaderLabel, kMargin, y - haru.baselineOffset(18), toWinAnsi(section.label)});
    y -= 18 * kLineHeight + 2;
    drawText(haru, page,
             {kHeaderSubtitle, kMargin, y - haru.baselineOffset(10), toWinAnsi(section.subtitle)});
    y -= 10 * kLineHeight + 8;
    // The fill colour is still that of the subtitle text, so the rule needs its own.
    HPDF_Page_SetRGBFill(page, qRed(kRuleColor) / 255.0f, qGreen(kRuleColor) / 255.0f,
                         qBlue(kRuleColor) / 255.0f);
    HPDF_Page_Rectangle(page, HPDF_REAL(kMargin), HPDF_REAL(y - 1), HPDF_REAL(kContentWidth), 1);
    HPDF_Page_Fill(page);
}

void drawFooter(const Haru& haru, HPDF_Page page, int number, int count) {
    const QByteArray text =
        "Page " + QByteArray::number(number) + " / " + QByteArray::number(count);
    // Right-aligned: the measured width is taken off the right margin, so the text ends there
    // whatever the number of digits.
    const double x = kPageWidth - kMargin - haru.width(kFooter, text);
    const double top = kMargin + 9 * kLineHeight;
    drawText(haru, page, {kFooter, x, top - haru.baselineOffset(9), text});
}

} // namespace

QByteArray writePdf(const QString& title, const QList<Section>& sections) {
    Haru haru;
    HPDF_SetInfoAttr(haru.doc(), HPDF_INFO_TITLE, infoText(title).constData());
    Layout layout(haru);
    for (int i = 0; i < sections.size(); ++i)
        layout.addSection(i, sections[i]);
    const QList<Page> pages = layout.pages();
    for (int n = 0; n < pages.size(); ++n) {
        HPDF_Page page = HPDF_AddPage(haru.doc());
        HPDF_Page_SetWidth(page, HPDF_REAL(kPageWidth));
        HPDF_Page_SetHeight(page, HPDF_REAL(kPageHeight));
        drawHeader(haru, page, sections[pages[n].section]);
        for (const Placed& t : pages[n].items)
            drawText(haru, page, t);
        drawFooter(haru, page, n + 1, int(pages.size()));
        // Checked on each page, so a failure stops the drawing early and is reported with this
        // step's name.
        haru.check("drawing a page");
    }
    HPDF_SaveToStream(haru.doc());
    haru.check("writing the document");
    // The buffer is sized from the saved stream. ReadFromStream takes its capacity in size and
    // returns the count read there, to which the array is cut below.
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(haru.doc())), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(bytes.size());
    HPDF_ReadFromStream(haru.doc(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    haru.forgetEndOfStream();
    haru.check("reading the document");
    bytes.truncate(size);
    return bytes;
}

} // namespace qv::studio::pdf
