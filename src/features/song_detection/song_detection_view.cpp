/*
 * Shows the detector's matches as a scrolling column of cards, or a line of text when there are
 * none. A change in the controller's state schedules a rebuild, which throws away the old content
 * and builds it anew from the current state. Input goes the other way: a card calls back into the
 * view, which either selects the song and its tab or asks the controller to drop the match, and a
 * dropped match changes the state again.
 */
#include "features/song_detection/song_detection_view.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/scaled_text.h"
#include "features/presenter/bottom_tabs.h"
#include "features/song_detection/songs_detection_controller.h"
#include "features/songs/song_selection.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::song_detection {

namespace {

const QString kCloseIcon = QStringLiteral("assets/images/icons/mingcute--close-fill.svg");

ui::Ink textColor() {
    return ui::Ink::rgba(ui::AppColors::slate50, ui::AppColors::slate900);
}

ui::Ink mutedColor() {
    return ui::mutedText();
}

// The badge: the confidence colour behind, the theme's text colour of it in front.
class Badge : public ui::StyledLabel {
public:
    // The fixed size policy keeps the pill at its text's size, so spare width in the card goes to
    // the title.
    Badge(const QString& text, double confidence, QWidget* parent)
        : ui::StyledLabel(text,
                          ui::AppTypography::badge().withColor(ui::confidencePillText(confidence)),
                          parent),
          fill_(ui::confidencePillFill(confidence)) {
        setContentsMargins(8, 1, 8, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_.now());
        const QRectF box(rect());
        // Half the height as radius gives round ends: a badge 18 pixels high gets a radius of 9.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // The painter has to end before the base class paints, as a widget takes one active
        // painter at a time.
        painter.end();
        ui::StyledLabel::paintEvent(event);
    }

private:
    ui::Ink fill_;
};

} // namespace

// Both callbacks must be callable, since they are called without a check. The texts are set once
// here; a changed match gets a new card.
SongMatchCard::SongMatchCard(SongMatch match, std::function<void()> onTap,
                             std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), match_(std::move(match)), onTap_(std::move(onTap)),
      onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("songMatchCard"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QString title = match_->song.title;
    const auto& author = match_->song.author;
    if (author && !author->isEmpty())
        title += QStringLiteral("  ·  ") + *author;
    auto* titleLabel = new ui::StyledLabel(
        title, ui::AppTypography::verseReference().withColor(textColor()), this);
    titleLabel->setElide(true);
    title_ = titleLabel;
    row->addWidget(titleLabel, 1);
    badge_ = new Badge(confidencePercentText(match_->confidence), match_->confidence, this);
    badge_->setObjectName(QStringLiteral("songMatchBadge"));
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    ui::setInkIcon(close, kCloseIcon, mutedColor());
    close->setIconSize(QSize(14, 14));
    close->setFixedSize(22, 22);
    close->setToolTip(QStringLiteral("Dismiss this card"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The button takes its own left clicks, so a dismissal does not also count as a tap on the
    // card.
    connect(close, &QToolButton::clicked, this, [this] { onDismiss_(); });
    row->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(row);

    QString line;
    ui::Ink color = textColor();
    // A library song without a matched line leaves the text empty, and the label is then hidden
    // below. A song outside the library shows the notice in amber instead.
    if (match_->inLibrary) {
        if (match_->matchedLine && !match_->matchedLine->isEmpty())
            line = QStringLiteral("\"%1\"").arg(*match_->matchedLine);
    } else {
        line = kOutsideLibrary;
        color = ui::accentText(ui::AppColors::amber500);
    }
    ui::TextStyle style = ui::AppTypography::body({.color = color, .fontSize = 13});
    style.italic = true;
    auto* lineLabel = new ui::StyledLabel(line, style, this);
    lineLabel->setWordWrap(true);
    // Room for two lines: with a line spacing of 16 pixels the limit is 34, and longer text is cut
    // off.
    lineLabel->setMaximumHeight(lineLabel->fontMetrics().lineSpacing() * 2 + 2);
    lineLabel->setVisible(!line.isEmpty());
    line_ = lineLabel;
    column->addWidget(lineLabel);
}

QString SongMatchCard::titleText() const {
    return title_->text();
}

QString SongMatchCard::badgeText() const {
    return badge_->text();
}

QString SongMatchCard::lineText() const {
    // isVisibleTo asks whether the label itself was hidden, so the answer holds even before the
    // card is on screen.
    return line_->isVisibleTo(this) ? line_->text() : QString();
}

QColor SongMatchCard::lineColor() const {
    return static_cast<ui::StyledLabel*>(line_)->shownColor();
}

void SongMatchCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ui::lookColor(ui::AppColors::slate700, ui::AppColors::slate200), 1));
    painter.setBrush(ui::lookColor(ui::AppColors::slate900, ui::AppColors::white));
    // The half pixel inset centres the one pixel border on pixels, so it is sharp and not clipped
    // at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void SongMatchCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card and released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_();
}

// isListening has no setter: showing the other state takes a new view.
SongDetectionView::SongDetectionView(state::Container& container, bool isListening, QWidget* parent)
    : QWidget(parent), container_(container), isListening_(isListening) {
    setObjectName(QStringLiteral("songDetectionView"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    container_.listenWhile(this, songsDetectionControllerProvider,
                           [this](const SongsDetectionState&) { scheduleRebuild(); });
    rebuildNow();
}

void SongDetectionView::scheduleRebuild() {
    // Deferred: a tap or dismiss changes the state that would otherwise
    // delete the card inside its own event.
    if (std::exchange(pending_, true))
        return;
    Timer::singleShot(0, this, [this] {
        // rebuildNow may have run since the timer was set and cleared the flag; then there is
        // nothing left to do.
        if (pending_)
            rebuildNow();
    });
}

void SongDetectionView::rebuildNow() {
    pending_ = false;
    if (content_) {
        // Hidden at once so that old and new content do not share the layout, but deleted later,
        // since a card's own handler may still be on the stack.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    const SongsDetectionState& s = container_.read(songsDetectionControllerProvider);
    if (s.matches.empty()) {
        // Not listening takes precedence, even if a cycle is still active.
        placeholder_ = !isListening_ ? kIdleText : s.cycleActive ? kAnalysingText : kListeningText;
        content_ = ui::placeholderText(placeholder_, this);
        column_->addWidget(content_);
        return;
    }
    placeholder_.clear();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("songMatchList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(8, 8, 8, 8);
    cards->setSpacing(8);
    // The lambdas hold a copy of the shared pointer, so the match stays valid for the card and
    // dismiss finds it by identity.
    for (const SongMatch& match : s.matches)
        cards->addWidget(new SongMatchCard(
            match, [this, match] { openInSongsPanel(match); },
            [this, match] { container_.notifier(songsDetectionControllerProvider).dismiss(match); },
            list));
    cards->addStretch(1);
    scroll->setWidget(list);
    // Has to follow setWidget, which turns the background fill on.
    list->setAutoFillBackground(false);
    content_ = scroll;
    column_->addWidget(scroll);
}

void SongDetectionView::openInSongsPanel(const SongMatch& match) {
    if (!match->song.id)
        return; // outside the library: nothing to open
    // Selected first, so the choice is already in place when the songs tab is made active.
    container_.notifier(songs::selectedSongIdProvider).set(match->song.id);
    container_.notifier(presenter::bottomTabsProvider).setActive(presenter::BottomTab::songs);
}

QString SongDetectionView::placeholder() const {
    return placeholder_;
}

std::vector<SongMatchCard*> SongDetectionView::cards() const {
    std::vector<SongMatchCard*> out;
    if (!content_)
        return out;
    // The cards sit several levels down in the scroll area, hence the recursive search; a
    // placeholder yields none.
    for (SongMatchCard* card : content_->findChildren<SongMatchCard*>())
        out.push_back(card);
    return out;
}

} // namespace qv::song_detection

#include "moc_song_detection_view.cpp"
