#include "features/verse_context/context_verse_list.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/providers/font_scale.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/ink_widgets.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/verse_context/context_search_input.h"
#include "features/verse_context/context_widgets.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/tappable_verse_text.h"
#include "features/verses/widgets/verse_action_buttons.h"
#include "platform/state/container.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::verse_context {

namespace {

using verses::versesControllerProvider;
using verses::VersesState;

// What the rows show; the preview and the selection do not change rows.
auto rowsKey(const VersesState& s) {
    return std::make_tuple(s.loading, s.error, s.loadedBook, s.loadedChapter, s.loadedVersion,
                           s.verses.constData(), s.verses.size(), s.liveVerse.get());
}

// Which rows there are; the live verse only marks some of them.
ContextVerseList::ChapterKey chapterKey(const VersesState& s) {
    return std::make_tuple(s.loading, s.error, s.loadedBook, s.loadedChapter, s.loadedVersion,
                           s.verses.constData(), s.verses.size());
}

struct LiveSpan {
    bool here = false;
    int start = -1;
    int end = -1;
    bool range = false;
};

LiveSpan liveSpan(const VersesState& s) {
    LiveSpan span;
    const auto& live = s.liveVerse;
    if (!live)
        return span;
    span.here = s.loadedBook == live->book && s.loadedChapter == live->chapter;
    span.start = live->verse;
    span.end = live->verseEnd.value_or(live->verse);
    span.range = live->verseEnd && live->verse < *live->verseEnd;
    return span;
}

bool isListKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return ||
           key == Qt::Key_Enter || key == Qt::Key_Tab;
}

QString rowReference(const VersesState& s, int n) {
    QString ref = s.loadedBook.value_or(QString()) + u' ' +
                  QString::number(s.loadedChapter.value_or(0)) + u':' + QString::number(n);
    if (s.loadedVersion)
        ref += QStringLiteral(" (") + *s.loadedVersion + u')';
    return ref;
}

} // namespace

ContextVerseList::ContextVerseList(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), scrollAnimation_(new QVariantAnimation(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    focus_ = new QWidget;
    focus_->setObjectName(QStringLiteral("ContextVerseListShortcuts"));
    focus_->setFocusPolicy(Qt::ClickFocus);
    focus_->installEventFilter(this);
    auto* holder = new QVBoxLayout(focus_);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(focus_);
    scrollAnimation_->setDuration(kScrollMs);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (scroll_)
            scroll_->verticalScrollBar()->setValue(v.toInt());
    });

    container_.listenWhile(this, state::select(versesControllerProvider, rowsKey),
                           [this](const auto&) { rowsUpdate_.schedule(); });
    container_.listenWhile(this, fontScaleProvider, [this](double) { rowsUpdate_.schedule(); });
    container_.listenWhile(this,
                           state::select(versesControllerProvider,
                                         [](const VersesState& s) { return s.selectedVerse; }),
                           [this](const std::optional<int>& verse) {
                               if (verse)
                                   _scrollToSelected(*verse, true);
                           });
    updateRows();
}

void ContextVerseList::_markLive(const VersesState& s) {
    const LiveSpan live = liveSpan(s);
    for (std::size_t i = 0; i < rowParts_.size(); ++i) {
        RowParts& parts = rowParts_[i];
        const bool isLive =
            i < shownRows_ && live.here && live.start <= parts.verse && parts.verse <= live.end;
        parts.row->setMarked(isLive);
        const bool carries = isLive && parts.verse == live.start;
        if (parts.buttons && !carries) {
            delete parts.buttons;
            parts.buttons = nullptr;
        } else if (carries) {
            // Remade: what the buttons do depends on the span now live.
            delete parts.buttons;
            parts.buttons = buildLiveButtons(s, parts.verseText, parts.verse);
            parts.textColumn->addWidget(parts.buttons);
        }
    }
}

void ContextVerseList::showMessage(const VersesState& s) {
    delete std::exchange(message_, nullptr);
    if (s.loading) {
        message_ = new QWidget;
        auto* box = new QVBoxLayout(message_);
        box->addWidget(new ui::BouncingDotsLoader(8, 5), 0, Qt::AlignCenter);
    } else if (s.error) {
        auto* label = new ui::StyledLabel(
            *s.error, ui::AppTypography::body({.color = ui::accentText(ui::AppColors::red400)}));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        message_ = label;
    } else {
        message_ = ui::placeholderText(kEmptyText);
    }
    message_->setObjectName(QStringLiteral("contextVerseListMessage"));
    focus_->layout()->addWidget(message_);
}

void ContextVerseList::updateRows() {
    rowsUpdate_.done();
    const VersesState& s = container_.read(versesControllerProvider);
    const ChapterKey key = chapterKey(s);
    const double scale = container_.read(fontScaleProvider);
    if (scroll_ && shownChapter_ == key && shownScale_ == scale) {
        // Same rows: a new live verse only marks some of them.
        _markLive(s);
        return;
    }
    shownChapter_ = key;
    if (s.loading || s.error || s.verses.isEmpty()) {
        // The rows stay, hidden, for the next chapter.
        if (scroll_)
            scroll_->hide();
        shownRows_ = 0;
        showMessage(s);
        return;
    }
    delete std::exchange(message_, nullptr);
    const bool first = !scroll_;
    if (first) {
        scroll_ = scrollingRows(rows_, QMargins(4, 4, 4, 4), 0);
        scroll_->setObjectName(QStringLiteral("contextVerseScroll"));
        scroll_->setFocusPolicy(Qt::NoFocus);
        rows_->addStretch(1);
        focus_->layout()->addWidget(scroll_);
    }
    // The rows there are take the new chapter's verses; only a longer
    // chapter than any before makes rows, and a shorter one hides the rest.
    const auto count = std::size_t(s.verses.size());
    while (rowParts_.size() < count)
        addRow();
    shownScale_ = scale;
    for (std::size_t i = 0; i < count; ++i)
        fillRow(i, s, scale);
    for (std::size_t i = count; i < rowParts_.size(); ++i) {
        rowParts_[i].row->hide();
        if (rowParts_[i].divider)
            rowParts_[i].divider->hide();
    }
    shownRows_ = count;
    _markLive(s);
    scroll_->show();
    // Another passage starts at its top; the same one (a new version, a new
    // text scale) stays where the operator was.
    const std::pair<QString, int> passage{s.loadedBook.value_or(QString()),
                                          s.loadedChapter.value_or(0)};
    if (shownPassage_ != passage) {
        shownPassage_ = passage;
        scrollAnimation_->stop();
        scroll_->verticalScrollBar()->setValue(0);
    }
    // A selection made later scrolls through its own listener.
    if (first && s.selectedVerse)
        _scrollToSelected(*s.selectedVerse, false);
}

void ContextVerseList::addRow() {
    const std::size_t index = rowParts_.size();
    RowParts parts;
    if (index > 0) {
        parts.divider =
            ui::divider(ui::Ink::rgba(ui::AppColors::slate800, ui::AppColors::slate200));
        rows_->insertWidget(rows_->count() - 1, parts.divider);
    }
    // The row's verse changes with the chapter; the handlers read it at the tap.
    auto* row =
        new TapRow({.onTap = {},
                    .onDoubleTap = [this, index] { _onRowDoubleTap(rowParts_[index].verse); },
                    .radius = 6});
    row->setTapHandler([this, index, row] {
        _onRowTap(rowParts_[index].verse,
                  row->tapModifiers().testFlag(Qt::ShiftModifier) || _shiftHeld());
    });
    row->setObjectName(QStringLiteral("contextVerseRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 6, 8, 6);
    line->setSpacing(8);
    parts.number = new ui::StyledLabel(
        QString(), ui::AppTypography::body({.color = strongText(), .fontWeight = 700}));
    parts.number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line->addWidget(parts.number, 0, Qt::AlignTop);
    parts.textColumn = new QVBoxLayout;
    parts.textColumn->setSpacing(6);
    parts.text = new verses::TappableVerseText(container_);
    parts.text->setTextStyle(ui::AppTypography::verseText({.color = strongText()}));
    parts.textColumn->addWidget(parts.text);
    line->addLayout(parts.textColumn, 1);
    parts.row = row;
    rows_->insertWidget(rows_->count() - 1, row);
    rowParts_.push_back(parts);
}

void ContextVerseList::fillRow(std::size_t index, const VersesState& s, double scale) {
    RowParts& parts = rowParts_[index];
    const verses::VerseEntry& entry = s.verses[qsizetype(index)];
    parts.verse = entry.verse;
    parts.verseText = entry.text;
    parts.row->setProperty("verse", entry.verse);
    parts.number->setText(QString::number(entry.verse));
    parts.number->setFixedWidth(int(32 * scale));
    parts.text->setVerse(s.loadedBook.value_or(QString()), s.loadedChapter.value_or(0), entry.verse,
                         entry.text);
    parts.row->show();
    if (parts.divider)
        parts.divider->show();
}

QWidget* ContextVerseList::buildLiveButtons(const VersesState& s, const QString& text, int n) {
    const LiveSpan live = liveSpan(s);
    const verses::VerseRefPtr liveRef = s.liveVerse;
    // Wrapping: in the narrowest reading column the three do not fit on one line.
    auto* buttons = new WrapRow(verses::kVerseActionSpacing);
    buttons->setObjectName(QStringLiteral("contextLiveButtons"));
    WrapRow* row = buttons;
    auto& verses = container_.notifier(versesControllerProvider);
    row->addWidget(new verses::PresentButton([this, &verses, live, n] {
        if (live.range) {
            verses.sendRangeToPreview(live.start, live.end);
            verses.sendRangeToLive(live.start, live.end);
        } else {
            verses.sendToPreview(n);
            verses.sendToLive(n);
        }
        focus_->setFocus();
    }));
    row->addWidget(new verses::DeckButton([&verses, live, liveRef, n] {
        if (live.range)
            verses.addRefToDeck(liveRef);
        else
            verses.addToDeck(n);
    }));
    row->addWidget(live.range
                       ? verses::CopyButton::verse(container_, liveRef->text, liveRef->displayRef())
                       : verses::CopyButton::verse(container_, text, rowReference(s, n)));
    return buttons;
}

TapRow* ContextVerseList::rowOf(int verse) {
    rowsUpdate_.flush();
    if (!scroll_ || scroll_->isHidden())
        return nullptr;
    for (std::size_t i = 0; i < shownRows_; ++i)
        if (rowParts_[i].verse == verse)
            return rowParts_[i].row;
    return nullptr;
}

void ContextVerseList::_onRowTap(int verse, bool shift) {
    auto& verses = container_.notifier(versesControllerProvider);
    if (shift && anchor_ && *anchor_ != verse) {
        verses.sendRangeToPreview(std::min(*anchor_, verse), std::max(*anchor_, verse));
    } else {
        anchor_ = verse;
        verses.sendToPreview(verse);
    }
    focus_->setFocus();
}

void ContextVerseList::_onRowDoubleTap(int verse) {
    auto& verses = container_.notifier(versesControllerProvider);
    const LiveSpan live = liveSpan(container_.read(versesControllerProvider));
    if (live.range && live.start == verse) {
        verses.sendRangeToLive(live.start, live.end);
    } else {
        verses.sendToPreview(verse);
        verses.sendToLive(verse);
    }
    focus_->setFocus();
}

bool ContextVerseList::_shiftHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool ContextVerseList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != focus_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride &&
        isListKey(static_cast<QKeyEvent*>(event)->key())) {
        // The list's keys are the list's, not the console's global keys.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress)
        return _onKeyEvent(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

namespace {
QCoro::Task<> afterVerseStep(QCoro::Task<> step, std::function<void()> then) {
    co_await std::move(step);
    then();
}
} // namespace

bool ContextVerseList::_onKeyEvent(QKeyEvent* event) {
    auto& verses = container_.notifier(versesControllerProvider);
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        const int step = key == Qt::Key_Down ? 1 : -1;
        if (event->modifiers().testFlag(Qt::ShiftModifier) || _shiftHeld()) {
            _extendShiftRange(step);
        } else {
            // The step may load the live verse's chapter first: the anchor
            // is the verse it lands on.
            QPointer<ContextVerseList> self(this);
            spawn(afterVerseStep(verses.selectAdjacent(step), [self] {
                if (self)
                    self->anchor_ = self->container_.read(versesControllerProvider).selectedVerse;
            }));
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        spawn(verses.sendPreviewToLive());
        return true;
    }
    if (key == Qt::Key_Tab) {
        if (QWidget* field = ContextPassageSearchInput::currentFocusNode())
            field->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void ContextVerseList::_extendShiftRange(int step) {
    const VersesState& s = container_.read(versesControllerProvider);
    if (s.verses.isEmpty())
        return;
    const int anchor = anchor_           ? *anchor_
                       : s.selectedVerse ? *s.selectedVerse
                       : s.previewVerse  ? s.previewVerse->verse
                                         : 1;
    anchor_ = anchor;
    int moving = anchor;
    const auto& p = s.previewVerse;
    if (p && p->verseEnd && *p->verseEnd > p->verse) {
        if (anchor == p->verse)
            moving = *p->verseEnd;
        else if (anchor == *p->verseEnd)
            moving = p->verse;
    }
    const int target = std::clamp(moving + step, s.verses.first().verse, s.verses.last().verse);
    if (target == moving)
        return;
    const int low = std::min(anchor, target);
    const int high = std::max(anchor, target);
    auto& verses = container_.notifier(versesControllerProvider);
    if (low == high) {
        verses.sendToPreview(low);
        verses.sendToLive(low);
    } else {
        verses.sendRangeToPreview(low, high);
        verses.sendRangeToLive(low, high);
    }
    verses.scrollToVerse(target);
}

void ContextVerseList::_scrollToSelected(int verse, bool animate) {
    QPointer<ContextVerseList> self(this);
    Timer::singleShot(0, this, [self, verse, animate] {
        if (!self)
            return;
        TapRow* row = self->rowOf(verse);
        if (!row || !self->scroll_)
            return;
        // Rows just filled or shown may not be placed yet: place them before
        // measuring, or the scroll lands where the last chapter's rows were.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!self || !self->scroll_)
            return;
        QScrollBar* bar = self->scroll_->verticalScrollBar();
        const int viewport = self->scroll_->viewport()->height();
        const int top = row->y() - bar->value();
        if (top >= 0 && top + row->height() <= viewport)
            return;
        const int target =
            std::clamp(int(row->y() - kSelectedAt * viewport), bar->minimum(), bar->maximum());
        self->lastScrollTarget_ = target;
        self->scrollAnimation_->stop();
        if (!animate) {
            bar->setValue(target);
            return;
        }
        self->scrollAnimation_->setStartValue(bar->value());
        self->scrollAnimation_->setEndValue(target);
        self->scrollAnimation_->start();
    });
}

void ContextVerseList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto selected = container_.read(versesControllerProvider).selectedVerse;
    if (lastSize_ && *lastSize_ != size() && selected)
        _scrollToSelected(*selected, false);
    lastSize_ = size();
}

} // namespace qv::verse_context

#include "moc_context_verse_list.cpp"
