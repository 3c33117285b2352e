/*
 * Builds the reading column and the Strong's column, with the small controls in their header
 * bands. The state shown lives in the container: a click writes there, and a listener brings the
 * new value back to the widget, so two copies of a control stay in step without knowing each
 * other. The reading column follows the loaded passage and swaps a hint for the verse list once
 * there is one. It also hides its Strong's switch while the mode is on, as the Strong's column
 * carries its own.
 */
#include "features/verse_context/context_reader_column.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "core/ui/vertical_align_icon.h"
#include "features/display_settings/display_settings.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/verse_context/context_verse_list.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/providers/context_preferences.h"
#include "features/verses/providers/strongs_mode_provider.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_card.h"
#include "platform/state/container.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::verse_context {

namespace {

using display_settings::displaySettingsNotifierProvider;
using display_settings::VerseVerticalAlign;
using verses::versesControllerProvider;
using verses::VersesState;

// Ties a stored alignment to the icon and tooltip that stand for it. The position in kSegments is
// the segment number that currentSegment() and tapSegment() use.
struct Segment {
    VerseVerticalAlign value;
    ui::VerticalAlignSlot slot;
    const char* tooltip;
};

// The order here is the order on screen. The regular placement has to stay at index 1, the
// fallback of currentSegment(), and the loops below count on three entries.
const Segment kSegments[3] = {
    {VerseVerticalAlign::top, ui::VerticalAlignSlot::top,
     "Upper third — verse shrinks into the top third of the screen"},
    {VerseVerticalAlign::middle, ui::VerticalAlignSlot::fill, "Regular — full-screen verse"},
    {VerseVerticalAlign::bottom, ui::VerticalAlignSlot::bottom,
     "Lower third — verse shrinks into the bottom third of the screen"},
};

// The parts of the state that refresh() and contextReaderTitle() read. A field newly used in the
// title must be added here too, or its changes won't refresh the column. The preview is compared
// by address, so a new object counts as a change even with the same verse in it.
auto titleKey(const VersesState& s) {
    return std::make_tuple(s.loadedBook, s.loadedChapter, s.loadedVersion, s.previewVerse.get(),
                           s.selectedVerse);
}

} // namespace

// Needs both book and chapter, otherwise the title is "Context". John 3 with a preview of verses
// 16 to 18 gives "John 3:16-18"; an end equal to the start adds nothing, so 16 to 16 gives "John
// 3:16".
QString contextReaderTitle(const VersesState& s) {
    if (!s.loadedBook || !s.loadedChapter)
        return QStringLiteral("Context");
    QString title = *s.loadedBook + u' ' + QString::number(*s.loadedChapter);
    const auto& p = s.previewVerse;
    // A preview from another passage is passed over, or its verse number would stand behind the
    // wrong chapter. The selected verse is used only when no preview fits.
    if (p && p->book == *s.loadedBook && p->chapter == *s.loadedChapter) {
        title += u':' + QString::number(p->verse);
        if (p->verseEnd && *p->verseEnd > p->verse)
            title += u'-' + QString::number(*p->verseEnd);
    } else if (s.selectedVerse) {
        title += u':' + QString::number(*s.selectedVerse);
    }
    if (s.loadedVersion)
        title += QStringLiteral(" (") + *s.loadedVersion + u')';
    return title;
}

MiniSwitch::MiniSwitch(bool on, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), on_(on), onChanged_(std::move(onChanged)) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

// At the fixed size of 30 by 16 the track is 28 by 14 and the knob 10 across. The knob's left edge
// is at 3 when off and at 29 - 2 - 10 = 17 when on, which leaves 2 px to the track on either side.
void MiniSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(on_ ? ui::AppColors::emerald500 : ui::AppColors::slate400));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    const double x = on_ ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// Accepted first, so that no release, whatever its button, goes on to the parent. Letting go
// outside the switch cancels the click.
void MiniSwitch::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (onChanged_)
        onChanged_(!on_);
}

// Doesn't call onChanged_, so a listener can pass the stored value in without writing it back and
// starting a loop.
void MiniSwitch::setOn(bool on) {
    if (on == on_)
        return;
    on_ = on;
    update();
}

// A click goes to the notifier, and the listener below then moves the switch. The click handler
// keeps a reference to the container, which must therefore outlive this widget.
StrongsModeToggle::StrongsModeToggle(state::Container& container, ui::Ink textColor,
                                     QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // In the narrow Strong's column the label takes two lines.
    auto* label = new ui::StyledLabel(QStringLiteral("Strong's Definitions"),
                                      ui::AppTypography::caption({.color = textColor}));
    label->setWordWrap(true);
    row->addWidget(label);
    switch_ = new MiniSwitch(container.read(verses::strongsModeProvider), [&container](bool on) {
        container.notifier(verses::strongsModeNotifierProvider).set(on);
    });
    switch_->setObjectName(QStringLiteral("strongsModeSwitch"));
    row->addWidget(switch_);
    // The mode can change from the other column's switch or another device.
    container.listenWhile(this, verses::strongsModeProvider,
                          [this](bool on) { switch_->setOn(on); });
}

// Builds one tappable square for each entry of kSegments. The marked one always comes from the
// stored settings, through refresh().
VerseAlignPill::VerseAlignPill(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        auto* segment = new TapRow({.onTap = [this, i] { tapSegment(i); },
                                    .radius = 4,
                                    .markBorderOnly = QColor::fromRgba(ui::AppColors::emerald500),
                                    .markBorderWidth = 4});
        // The margins of 4 leave 14 px inside the 22, enough for the 13 px icon.
        segment->setFixedSize(22, 22);
        // A click here must not take the keyboard focus from the widget that has it.
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setToolTip(QString::fromUtf8(kSegments[i].tooltip));
        auto* box = new QHBoxLayout(segment);
        box->setContentsMargins(4, 4, 4, 4);
        auto* icon = new ui::VerticalAlignIcon(kSegments[i].slot, mutedText(), 13);
        box->addWidget(icon);
        segments_ << segment;
        row->addWidget(segment);
    }
    container_.listenWhile(this, displaySettingsNotifierProvider,
                           [this](const auto&) { refresh(); });
    // Marks the segment for the settings as they already are; the listener takes care of later
    // changes.
    refresh();
}

// Looks the stored alignment up afresh on each call. A value without a segment of its own counts
// as 1, the regular placement.
int VerseAlignPill::currentSegment() const {
    const auto align = container_.read(displaySettingsNotifierProvider).verse.verticalAlign;
    for (int i = 0; i < 3; ++i)
        if (kSegments[i].value == align)
            return i;
    return 1;
}

// Changes one field in a copy of the settings and hands the whole copy back, so the other settings
// keep their values. The index isn't checked and must be 0, 1 or 2. The mark moves through the
// settings listener, not here.
void VerseAlignPill::tapSegment(int segment) {
    auto settings = container_.read(displaySettingsNotifierProvider);
    settings.verse.verticalAlign = kSegments[segment].value;
    container_.notifier(displaySettingsNotifierProvider).update(settings);
}

// Sets or clears the mark on each segment, so just one carries it. The cast holds because the
// constructor puts nothing but TapRow objects in the list.
void VerseAlignPill::refresh() {
    const int current = currentSegment();
    for (int i = 0; i < segments_.size(); ++i)
        static_cast<TapRow*>(segments_[i])->setMarked(i == current);
}

ContextReaderColumn::ContextReaderColumn(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new ui::StyledLabel(
        QString(), ui::AppTypography::body({.color = strongText(), .fontWeight = 700}));
    title->setObjectName(QStringLiteral("contextReaderTitle"));
    // The reference is read whole: a narrow column wraps it, the band grows.
    title->setWordWrap(true);
    title_ = title;
    toggle_ = new StrongsModeToggle(container, mutedText());
    column->addWidget(wrappingHeaderBand({title, new VerseAlignPill(container), toggle_}));
    hint_ = ui::placeholderText(kHint);
    list_ = new ContextVerseList(container);
    // The hint and the list have the same stretch, and refresh() shows one of them at a time, so
    // the visible one fills the height under the header.
    column->addWidget(hint_, 1);
    column->addWidget(list_, 1);
    // Only the fields picked by titleKey matter here. Strong's mode isn't among them, so it has a
    // listener of its own.
    container_.listenWhile(this, state::select(versesControllerProvider, titleKey),
                           [this](const auto&) { refresh(); });
    container_.listenWhile(this, verses::strongsModeProvider, [this](bool) { refresh(); });
    refresh();
}

QString ContextReaderColumn::title() const {
    return title_->text();
}

// Works everything out again from the container, so it can run at any time and in any order with
// the listeners. The test for a loaded passage matches the one in contextReaderTitle(): the title
// "Context" and the hint appear together.
void ContextReaderColumn::refresh() {
    const VersesState& s = container_.read(versesControllerProvider);
    title_->setText(contextReaderTitle(s));
    const bool loaded = s.loadedBook && s.loadedChapter;
    hint_->setVisible(!loaded);
    list_->setVisible(loaded);
    toggle_->setVisible(!container_.read(verses::strongsModeProvider));
}

// Has no refresh of its own: ContextPanel hides the whole column when the mode goes off, and the
// switch stays visible in it as the way out of the mode.
StrongsColumn::StrongsColumn(state::Container& container, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headerBand({nullptr, new StrongsModeToggle(container, mutedText())}));
    auto* scroll = new QScrollArea;
    // Lets the inner widget follow the width of the view, so the card stays centred as the column
    // is resized. The stretch below the card takes up spare height and keeps the card at the top.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* box = new QVBoxLayout(inner);
    box->addWidget(new verses::StrongsCard(container), 0, Qt::AlignHCenter | Qt::AlignTop);
    box->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
}

} // namespace qv::verse_context

#include "moc_context_reader_column.cpp"
