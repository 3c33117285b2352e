/*
 * Draws one numbered deck row and passes clicks on it to callbacks. Data comes in through
 * setRow(), which stores the model and callbacks, fills the labels, shows or hides two of the
 * buttons and starts a colour glide; painting then blends the old and new colours by the glide's
 * value. The button lambdas read actions_ when they are clicked, so a later setRow() replaces what
 * they do without rebuilding a widget. Clicks on the rest of the row come through the tap detector
 * into tap() and doubleTap().
 */
#include "features/console_panels/deck_row.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/icon_tap_button.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "core/ui/tween.h"
#include "features/backgrounds/widgets/tap_detector.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::console_panels {

namespace {

using ui::AppColors;

// The green round "Send to Live" button: an 18 px circle with a white play
// icon of 10 px.
class SendToLiveDot : public QWidget {
public:
    explicit SendToLiveDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(18, 18);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("deckSendToLive"));
        setAccessibleName(QStringLiteral("Send to Live"));
        ui::QuorvantisTooltip::attach(this, QStringLiteral("Send to Live"));
    }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(AppColors::emerald500));
        p.drawEllipse(QRectF(rect()));
        ui::paintIcon(p, QRectF(4, 4, 10, 10), DeckRow::kPlayIcon, QColor(Qt::white));
    }
    // Accepting the press keeps it from passing on to the row underneath, and makes Qt deliver the
    // matching release to the dot.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // The hit test uses the whole 18 px square, corners included. Letting go outside it cancels
    // the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && onTap) {
            // A copy is called, so the function object lives to the end of the call even if the
            // action replaces onTap or deletes the dot.
            const auto action = onTap;
            action();
        }
    }
};

} // namespace

DeckRow::DeckRow(QWidget* parent) : QWidget(parent), glide_(new ui::Tween(this)) {
    const ui::Ink fg = ui::Ink::rgba(AppColors::slate200, AppColors::slate800);
    number_ =
        new ui::StyledLabel(QString(), ui::AppTypography::label({.color = fg, .fontWeight = 600}));
    number_->setAlignment(Qt::AlignCenter);
    number_->setFixedWidth(24);
    title_ = new ui::StyledLabel(QString(), ui::AppTypography::verseReference());
    title_->setElide(true);
    subtitle_ = new ui::StyledLabel(
        QString(),
        ui::AppTypography::body(
            {.color = ui::mutedText(), .fontSize = 13}));
    subtitle_->setElide(true);
    // QLabel guesses the format by default. Plain text keeps deck text that happens to look like
    // markup from being rendered as such.
    for (QLabel* label : {static_cast<QLabel*>(number_), static_cast<QLabel*>(title_),
                          static_cast<QLabel*>(subtitle_)})
        label->setTextFormat(Qt::PlainText);
    auto* dot = new SendToLiveDot(this);
    dot->onTap = [this] { actions_.onSendToLive(); };
    sendToLive_ = dot;
    const ui::Ink iconColor(Qt::white, Qt::black);
    copy_ = new ui::IconTapButton({.iconAsset = kCopyIcon,
                                   .tooltip = QStringLiteral("Copy to clipboard"),
                                   .onTap = [this] { actions_.onCopy(); },
                                   .color = iconColor,
                                   .iconSize = 14,
                                   .padding = 2},
                                  this);
    remove_ = new ui::IconTapButton({.iconAsset = kCloseIcon,
                                     .tooltip = QStringLiteral("Remove from deck"),
                                     .onTap = [this] { actions_.onRemove(); },
                                     .color = iconColor,
                                     .iconSize = 14,
                                     .padding = 2,
                                     .opacity = 0.55},
                                    this);

    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(0);
    // Only the title stretches, so a long one is elided while the buttons keep their size.
    titleLine->addWidget(title_, 1);
    titleLine->addSpacing(6);
    titleLine->addWidget(sendToLive_);
    titleLine->addSpacing(4);
    titleLine->addWidget(copy_);
    titleLine->addSpacing(4);
    titleLine->addWidget(remove_);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addLayout(titleLine);
    text->addWidget(subtitle_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(number_, 0, Qt::AlignTop);
    row->addLayout(text, 1);

    connect(glide_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
    // Progress starts at the end, so a row that has never changed its mark paints its final
    // colours, not a blend.
    glide_->setProgress(1.0);
    backgrounds::TapDetector::attach(
        this,
        {.onTap = [this] { tap(); }, .onDoubleTap = [this] { doubleTap(); }, .delayTap = true});
    setCursor(Qt::PointingHandCursor);
}

// An index_ of -1 means the row has never been filled. That first call takes the mark without a
// glide, so a row created as the previewed one appears in its colour at once.
void DeckRow::setRow(int index, const DeckRowModel& model, Actions actions) {
    const bool first = index_ < 0;
    index_ = index;
    actions_ = std::move(actions);
    // This must run before shownPreview_ is overwritten, as the old mark is where the glide
    // starts. Calls that leave the mark alone do not restart a glide that is running.
    if (!first && model.inPreview != shownPreview_) {
        fromPreview_ = shownPreview_;
        glide_->setProgress(0.0);
        glide_->forward(kColorMs);
    }
    shownPreview_ = model.inPreview;
    model_ = model;
    // Indexes count from 0 and the operator's numbers from 1: index 0 reads "1".
    number_->setText(QString::number(index + 1));
    title_->setText(model.title);
    subtitle_->setText(model.subtitle);
    // Hidden widgets take no room in the layout, so the title of a row that is not previewed gains
    // the width of both buttons.
    sendToLive_->setVisible(model.inPreview);
    copy_->setVisible(model.inPreview);
    // The name follows the index, so a row reused at another position is found under its new one,
    // for example deckRow2 after a move to index 2.
    setObjectName(QStringLiteral("deckRow%1").arg(index));
    update();
}

QString DeckRow::titleText() const {
    return title_->text();
}
QString DeckRow::subtitleText() const {
    return subtitle_->text();
}
QString DeckRow::numberText() const {
    return number_->text();
}

// The colour is worked out on each call and not stored, so a repaint uses the ink that applies at
// that moment.
QColor DeckRow::fillFor(bool inPreview) const {
    if (inPreview)
        return ui::Ink::rgba(AppColors::sky500, AppColors::sky300).at(18).now();
    return ui::Ink::rgba(AppColors::slate800, AppColors::slate50).at(60).now();
}

QColor DeckRow::borderFor(bool inPreview) const {
    if (inPreview)
        return ui::colorAt(AppColors::sky500, 40);
    return ui::Ink::rgba(AppColors::slate600, AppColors::slate300).at(60).now();
}

// A row that has just become previewed has fromPreview_ false and shownPreview_ true: value 0
// gives the plain fill, value 1 the previewed one. borderColor() uses the same value, so fill and
// border move together.
QColor DeckRow::fillColor() const {
    return ui::lerpColor(fillFor(fromPreview_), fillFor(shownPreview_), glide_->value());
}

QColor DeckRow::borderColor() const {
    return ui::lerpColor(borderFor(fromPreview_), borderFor(shownPreview_), glide_->value());
}

// Before the first setRow() the callbacks are empty, and a tap then does nothing.
void DeckRow::tap() {
    if (actions_.onPreview)
        actions_.onPreview();
}

void DeckRow::doubleTap() {
    if (actions_.onLive)
        actions_.onLive();
}

void DeckRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    // A 1 px pen is centred on its path. The half-pixel inset keeps the whole border inside the
    // widget: at a width of 100 the path runs from 0.5 to 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace qv::console_panels

#include "moc_deck_row.cpp"
