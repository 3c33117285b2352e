/*
 * Shows one verse either through a child widget that draws formatted text or as tagged text laid
 * out and painted here. A change of verse or mode goes through refresh, which holds the
 * subscription to the chapter's tags; applyTags then reads the tags, builds the segments and picks
 * the form, and relayout turns segments into a text layout and hit rectangles. Underlines, hover
 * and clicks share those rectangles, so they are rebuilt when the tags, style or width change. A
 * completed click publishes the tag through selectedStrongsTagProvider.
 */
#include "features/verses/widgets/tappable_verse_text.h"

#include "core/ui/app_colors.h"
#include "core/ui/paint_util.h"
#include "core/ui/theme_host.h"
#include "features/verses/models/live_state.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "features/verses/providers/strongs_provider.h"
#include "features/verses/widgets/kjv_formatted_text.h"
#include "platform/state/providers.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace qv::verses {

TappableVerseText::TappableVerseText(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), style_(ui::AppTypography::verseText()) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not appear on plain hover.
    setMouseTracking(true);

    // Placed by hand, not by a layout: a parent's layout asks a widget that
    // has one for the layout's height, which knows nothing of the tagged form
    // and cut that form to a line or to nothing.
    formatted_ = new KjvFormattedText(this);
    formatted_->setShowKjvItalics(true);
    formatted_->setTextStyle(style_);

    connect(&ui::ThemeHost::instance(), &ui::ThemeHost::themeChanged, this,
            qOverload<>(&QWidget::update));
    container_.listenWhile(this, strongsModeProvider, [this](bool) { refresh(); });
    // The book is still empty here, so this first call settles on the formatted form without
    // asking for tags.
    refresh();
}

TappableVerseText::~TappableVerseText() = default;

void TappableVerseText::setVerse(const QString& book, int chapter, int verse, const QString& text) {
    if (book == book_ && chapter == chapter_ && verse == verse_ && text == text_)
        return;
    book_ = book;
    chapter_ = chapter;
    verse_ = verse;
    text_ = text;
    formatted_->setText(text_);
    refresh();
}

void TappableVerseText::setTextStyle(const ui::TextStyle& style) {
    style_ = style;
    formatted_->setTextStyle(style_);
    relayout();
}

QColor TappableVerseText::underlineColor() {
    return ui::lookColor(ui::AppColors::slate200, ui::AppColors::slate800);
}

void TappableVerseText::refresh() {
    // Tags are only asked for while the mode is on, and only once the verse is
    // known (an empty book would ask for "/strongs/verses//0").
    if (!container_.read(strongsModeProvider) || book_.isEmpty() || chapter_ <= 0) {
        // The key goes together with the subscription: a key left behind would make applyTags read
        // tags with the mode off, and would make the comparison below skip the new listen later.
        tagsSubscription_.close();
        tagsKey_.reset();
        applyTags();
        return;
    }
    std::pair<QString, int> key{book_, chapter_};
    // Tags come per chapter, so going from verse 16 to 17 of one chapter keeps the subscription
    // and only looks up another verse.
    if (tagsKey_ != key) {
        tagsKey_ = key;
        tagsSubscription_ =
            container_.listen(chapterTagsProvider(key), [this](const auto&) { applyTags(); });
    }
    applyTags();
}

void TappableVerseText::applyTags() {
    // Cleared first, so that loading, a failure or a verse absent from the chapter's tags all end
    // with no segments and thus the formatted form.
    tags_.clear();
    if (tagsKey_) {
        const auto& value = container_.read(chapterTagsProvider(*tagsKey_));
        // Loading (even with an older answer kept) and failed both fall back.
        if (!value.isLoading() && !value.hasError() && value.hasValue()) {
            const auto& chapterTags = value.value();
            if (auto it = chapterTags.find(verse_); it != chapterTags.end())
                tags_ = it->second;
        }
    }
    buildSegments();
    setForm(segments_.empty() ? Form::formatted : Form::tagged);
}

void TappableVerseText::buildSegments() {
    segments_.clear();
    if (tags_.isEmpty())
        return;
    // One word per tag in the same order, so a position in this list is also an index into tags_,
    // which the hit rectangles and the release handler depend on.
    QStringList words;
    for (const auto& tag : tags_)
        words.append(tag.englishWord);
    const QString plain = kjvStripBrackets(text_);
    segments_ = tagSegments(plain, placeVerseTags(plain, words));
}

void TappableVerseText::setForm(Form form) {
    form_ = form;
    formatted_->setVisible(form_ == Form::formatted);
    // tags_ may just have been replaced, so an index remembered at the press could name another
    // word or lie past the end of the list.
    pressedTag_.reset();
    unsetCursor();
    relayout();
}

// Only tags that pass here get a hit rectangle, which is why the release handler can dereference
// strongsId without testing it again.
bool TappableVerseText::isClickable(int tagIndex) const {
    if (tagIndex < 0 || tagIndex >= tags_.size())
        return false;
    const auto& id = tags_[tagIndex].strongsId;
    return id && !id->isEmpty();
}

// Serves both drawing and measuring, so the height reported for a width matches what is drawn at
// that width.
std::unique_ptr<QTextLayout> TappableVerseText::layoutAt(double width, double* height) const {
    std::vector<KjvRun> runs;
    runs.reserve(segments_.size());
    for (const auto& segment : segments_)
        runs.push_back({segment.text, 0, false, false, false});
    auto layout = std::make_unique<QTextLayout>();
    kjvPrepareLayout(*layout, runs, style_.font());
    const double h = kjvLayoutLines(*layout, width, Qt::AlignLeft, style_.height.value_or(0));
    if (height)
        *height = h;
    return layout;
}

void TappableVerseText::relayout() {
    hits_.clear();
    layout_.reset();
    if (form_ == Form::tagged) {
        layout_ = layoutAt(width(), nullptr);
        // Kept at least one pixel below the baseline, whatever the font reports.
        const double underlineOffset = std::max(1.0, QFontMetricsF(style_.font()).underlinePos());
        // Running character offset of the segment in the whole text: pieces of 7, 9 and 4
        // characters cover 0 to 7, 7 to 16 and 16 to 20, ends excluded.
        int start = 0;
        for (int i = 0; i < int(segments_.size()); ++i) {
            const auto& segment = segments_[i];
            const int end = start + int(segment.text.size());
            if (isClickable(segment.tagIndex)) {
                for (int l = 0; l < layout_->lineCount(); ++l) {
                    const QTextLine line = layout_->lineAt(l);
                    // Overlap of the segment with this line. A segment from 10 to 20 with a break
                    // at 15 gives 10 to 15 and 15 to 20, so two rectangles; a line starting at 20
                    // gives an empty range and is skipped.
                    const int from = std::max(start, line.textStart());
                    const int to = std::min(end, line.textStart() + line.textLength());
                    if (from >= to)
                        continue;
                    const double x1 = line.cursorToX(from);
                    const double x2 = line.cursorToX(to);
                    // In right-to-left text the end can lie left of the start, hence the minimum
                    // and the absolute width.
                    const QRectF rect(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
                    hits_.push_back(
                        {rect, line.y() + line.ascent() + underlineOffset, i, segment.tagIndex});
                }
            }
            // Advanced for plain segments too, or later spans would shift.
            start = end;
        }
    }
    updateGeometry();
    update();
}

QList<QRectF> TappableVerseText::segmentRects(int segmentIndex) const {
    QList<QRectF> rects;
    for (const auto& hit : hits_)
        if (hit.segment == segmentIndex)
            rects.append(hit.rect);
    return rects;
}

std::optional<int> TappableVerseText::tagAt(QPointF pos) const {
    for (const auto& hit : hits_)
        if (hit.rect.contains(pos))
            return hit.tagIndex;
    return std::nullopt;
}

// Measures with a temporary layout, so asking about another width leaves the drawn layout and its
// hit rectangles alone. The result is rounded up so the last line is not cut.
int TappableVerseText::heightForWidth(int width) const {
    if (form_ == Form::formatted)
        return formatted_->heightForWidth(width);
    double height = 0;
    layoutAt(width, &height);
    return int(std::ceil(height));
}

QSize TappableVerseText::sizeHint() const {
    const int w = std::max(width(), 200);
    return {w, heightForWidth(w)};
}

void TappableVerseText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Done in the tagged form as well, so the hidden child already has the right size when it is
    // shown again.
    formatted_->setGeometry(rect());
    if (form_ == Form::tagged)
        relayout();
}

void TappableVerseText::paintEvent(QPaintEvent*) {
    if (form_ != Form::tagged || !layout_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(style_.colorOr(palette().color(QPalette::WindowText)));
    ui::drawWrappedLayout(p, *layout_, QPointF(0, 0), QRectF(rect()));
    p.setPen(Qt::NoPen);
    p.setBrush(underlineColor());
    // The hit's baseline already includes the underline offset, so it is the top edge of the bar.
    for (const auto& hit : hits_)
        p.drawRect(QRectF(hit.rect.left(), hit.baseline, hit.rect.width(), kUnderlineThickness));
}

void TappableVerseText::mouseMoveEvent(QMouseEvent* event) {
    if (tagAt(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void TappableVerseText::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

void TappableVerseText::mousePressEvent(QMouseEvent* event) {
    pressedTag_.reset();
    if (event->button() == Qt::LeftButton)
        pressedTag_ = tagAt(event->position());
    // A press on a span stays here; the base class ignores other presses, which lets the parent
    // have them.
    if (!pressedTag_)
        QWidget::mousePressEvent(event);
}

void TappableVerseText::mouseReleaseEvent(QMouseEvent* event) {
    // Taken and cleared at once, so one press leads to at most one selection. The release must
    // land on the same tag, though it may be on another line of it.
    const auto pressed = std::exchange(pressedTag_, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton || tagAt(event->position()) != pressed)
        return QWidget::mouseReleaseEvent(event);
    const VerseWordTag& tag = tags_[*pressed];
    // Always a new value: tapping the same word again is a new selection.
    auto selected = std::make_shared<const SelectedStrongsTag>(SelectedStrongsTag{
        *tag.strongsId, QStringLiteral("%1 %2:%3").arg(book_).arg(chapter_).arg(verse_),
        tag.englishWord});
    container_.notifier(selectedStrongsTagProvider).set(std::move(selected));
}

} // namespace qv::verses

#include "moc_tappable_verse_text.cpp"
