/*
 * Supplies the building blocks of the studio page, partly as functions that return new widgets and
 * partly as small widget classes. Colours are taken from StudioPalette and mostly written into
 * style sheets together with the font text from studioFontCss. The tab bar and the day selector
 * show a state fixed at construction and only report clicks, so their owner has to build a new one
 * to show a change. The skeleton card and its bars work as a pair: a timer repaints the bars,
 * which ask the card for opacity and width. StudioCard fetches its text when the copy runs, passes
 * it to the container's clipboard and shows a check mark for a while.
 */
#include "features/studio/page/studio_widgets.h"

#include "base/time/time_source.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/theme_host.h"
#include "platform/state/providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace qv::studio {

namespace {

const QString kCheckIcon = QStringLiteral("assets/images/icons/mingcute--check-line.svg");

QIcon tinted(const QString& asset, const ui::Ink& color) {
    return ui::inkIcon(asset, color);
}

// Centres the content both ways and lets it grow to 360 px wide. The side stretches have factor 0
// against the content's 1, so they get only the width the content cannot use. The returned widget
// has no parent, so the caller must place it in a layout or delete it; the content becomes its
// child.
QWidget* centredBlock(QWidget* content) {
    auto* outer = new QWidget;
    auto* col = new QVBoxLayout(outer);
    col->setContentsMargins(16, 24, 16, 24);
    col->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    content->setMaximumWidth(360);
    // A vertical policy of Maximum keeps the block at the height it asks for, so spare height goes
    // to the stretches above and below.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    row->addWidget(content, 1);
    row->addStretch();
    col->addLayout(row);
    col->addStretch();
    return outer;
}

// The bars of a StudioSkeletonCard. It keeps a plain pointer to the card and reads it on each
// paint, so it must not outlive the card; the card's layout makes it a child, which ensures that.
class SkeletonBars : public QWidget {
public:
    SkeletonBars(StudioSkeletonCard* card, int lines, ui::Ink color)
        : card_(card), lines_(lines), color_(std::move(color)) {
        // There is one gap fewer than there are bars: 3 lines give 3 * 14 + 2 * 8 = 58 px. Zero
        // lines are handled apart because the formula would give -8.
        setFixedHeight(lines == 0 ? 0 : lines * kBar + (lines - 1) * kGap);
    }
    static constexpr int kBar = 14;
    static constexpr int kGap = 8;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = color_.now();
        // The opacity is asked for at paint time, so a plain update() is enough to move the pulse
        // on.
        c.setAlphaF(card_->barOpacity());
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = 0; i < lines_; ++i) {
            // Only the last bar is shortened, like the end of a paragraph. With a single line,
            // that one bar is the short one.
            const int w = i == lines_ - 1 ? card_->lastBarWidth() : width();
            p.drawRoundedRect(QRectF(0, i * (kBar + kGap), w, kBar), 4, 4);
        }
    }

private:
    StudioSkeletonCard* card_;
    int lines_;
    ui::Ink color_;
};

} // namespace

// In these pairs the first colour is for the dark look and the second for the light one; swapping
// them gives text and card the wrong contrast in both looks.
ui::Ink StudioPalette::text() {
    return ui::Ink::rgba(ui::AppColors::slate200, ui::AppColors::slate800);
}
ui::Ink StudioPalette::muted() {
    return ui::mutedText();
}
ui::Ink StudioPalette::accent() {
    // sky600 reads at 3.9:1 on the light card: the accent's text colour.
    return ui::Ink(QColor::fromRgba(ui::AppColors::sky300),
                   ui::accentText(ui::AppColors::sky500).light());
}
ui::Ink StudioPalette::cardBg() {
    return ui::Ink::rgba(ui::AppColors::slate800, ui::AppColors::slate50);
}
ui::Ink StudioPalette::border() {
    return ui::Ink::rgba(ui::AppColors::slate700, ui::AppColors::slate200);
}
// The colour is settled at the call, and the returned QColor does not follow a later change of
// look. Style callbacks therefore call this inside their body instead of capturing the result.
QColor StudioPalette::sky() {
    return ui::accentFill().now();
}
QColor StudioPalette::success() {
    return QColor::fromRgba(ui::AppColors::emerald500);
}
QColor StudioPalette::error() {
    return QColor::fromRgba(ui::AppColors::red500);
}

ui::StyledLabel* studioText(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    // A styled label is plain text: service texts may hold "<".
    auto* label = new ui::StyledLabel(text, style, parent);
    // Wrapping is on for all texts made here; a caller that needs one line, such as studioPill,
    // turns it off again.
    label->setWordWrap(true);
    return label;
}

ui::StyledLabel* studioText(const QString& text, const ui::Ink& color, double size, int weight,
                            QWidget* parent) {
    return studioText(
        text, ui::AppTypography::body({.color = color, .fontSize = size, .fontWeight = weight}),
        parent);
}

ui::StyledLabel* studioHeading(const QString& text, const ui::Ink& color, double size,
                               QWidget* parent) {
    return studioText(text, ui::AppTypography::heading(size, {.color = color}), parent);
}

ui::StyledLabel* sectionLabel(const QString& text) {
    auto style = ui::AppTypography::caption(
        {.color = StudioPalette::accent(), .fontSize = 11, .fontWeight = 800});
    style.letterSpacing = 0.4;
    // The capitals are in the label's text itself, not just in its style, so reading the label
    // back gives the upper-case form.
    return studioText(text.toUpper(), style);
}

ui::StyledLabel* studioPill(const QString& text) {
    // The accent as text on its own tint over the column's tinted header: on
    // the light look the sky alone stands at 2.8:1 there, so it is darkened.
    const ui::Ink ink = ui::Ink::of([](bool dark) {
        // The ink is worked out against what really lies behind it, the tint blended over the
        // header colour. The tint strength 18 appears again in the style sheet below, and the two
        // must change together or the contrast is computed for the wrong background.
        const QColor accent = StudioPalette::accent().in(dark);
        return ui::readableOn(accent, ui::blendOver(StudioPalette::accent().at(18).in(dark),
                                                    ui::AppColors::subheaderBg(dark)));
    });
    auto* pill = studioText(
        text, ui::AppTypography::caption({.color = ink, .fontSize = 12, .fontWeight = 700}));
    pill->setWordWrap(false);
    pill->setAlignment(Qt::AlignCenter);
    ui::setLookStyleSheet(pill, [] {
        return QStringLiteral("border-radius:10px;padding:2px 10px;background:%1;")
            .arg(StudioPalette::accent().at(18).css());
    });
    // The height is twice the 10 px corner radius, which makes the ends half circles. Changing one
    // calls for changing the other.
    pill->setFixedHeight(20);
    return pill;
}

QPushButton* studioOutlinedButton(const QString& label) {
    auto* b = new QPushButton(label);
    b->setCursor(Qt::PointingHandCursor);
    ui::setLookStyleSheet(b, [] {
        return QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;padding:6px "
                              "16px;color:%2;background:transparent;%3}")
            .arg(StudioPalette::border().now().name(), StudioPalette::text().now().name(),
                 studioFontCss(ui::AppTypography::buttonLabel(StudioPalette::text(), 13)));
    });
    return b;
}

// Style sheet sizes are written here as whole pixels, so a size of 13.5 becomes 14. The result
// ends in a semicolon, which lets callers put further declarations straight after it.
QString studioFontCss(const ui::TextStyle& style) {
    return QStringLiteral("font-family:'%1';font-size:%2px;font-weight:%3;")
        .arg(style.family)
        .arg(std::lround(style.fontSize))
        .arg(style.fontWeight);
}

// Builds one button per panel in a fixed order, which is also the order of tabs(). The selection
// is set here once and is not changed by a click; onSelect must hold a callable, since calling an
// empty std::function throws.
StudioTabBar::StudioTabBar(StudioPanel active, QSet<StudioPanel> completed,
                           std::function<void(StudioPanel)> onSelect, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (StudioPanel panel : {StudioPanel::quotes, StudioPanel::devotional, StudioPanel::summary,
                              StudioPanel::bibleStudy}) {
        const bool selected = panel == active;
        // "&" would be taken for a shortcut mark.
        auto* tab = new QPushButton(
            QString(panelLabel(panel)).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        tab->setObjectName(panelSlug(panel));
        tab->setCheckable(true);
        tab->setChecked(selected);
        tab->setCursor(Qt::PointingHandCursor);
        if (completed.contains(panel)) {
            // The done dot: green on a plain tab, white on the selected one.
            QPixmap dot(8, 8);
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(selected ? QColor(255, 255, 255, 230) : StudioPalette::success());
            p.drawEllipse(QRectF(0, 0, 8, 8));
            tab->setIcon(QIcon(dot));
            tab->setIconSize({8, 8});
        }
        // Completion is also kept as a property, because the dot itself is only a picture and
        // cannot be queried.
        tab->setProperty("done", completed.contains(panel));
        ui::setLookStyleSheet(tab, [selected] {
            return QStringLiteral("QPushButton{border:none;border-radius:8px;padding:6px 12px;%3"
                                  "color:%1;background:%2;}")
                .arg(selected ? ui::onAccentFill().now().name()
                              // The bar lies on a panel's tinted title band.
                              : ui::readableOn(StudioPalette::muted(), ui::PanelCard::titleBarInk())
                                    .now()
                                    .name(),
                     selected ? StudioPalette::sky().name() : QStringLiteral("transparent"),
                     studioFontCss(ui::AppTypography::label({.fontSize = 13, .fontWeight = 600})));
        });
        // A checkable button has already flipped its own state when clicked arrives, so the
        // handler first puts back the state from construction. The callback comes last and nothing
        // here uses the tab after it. Clicking the selected tab also calls onSelect.
        connect(tab, &QPushButton::clicked, this, [onSelect, panel, tab] {
            tab->setChecked(tab->property("selected").toBool());
            onSelect(panel);
        });
        tab->setProperty("selected", selected);
        tabs_ << tab;
        row->addWidget(tab);
    }
    setAutoFillBackground(false);
    ui::setLookStyleSheet(this, [] {
        return QStringLiteral("qv--studio--StudioTabBar{background:%1;border-radius:10px;}")
            .arg(StudioPalette::cardBg().now().name());
    });
}

// Offers days 1 to 7. Both targets are fixed at construction: a value of 3 gives buttons that
// report 2 and 4, and the label stays at 3 until the owner builds a new selector. The value is not
// clamped: 9 shows "9 days", with plus disabled and minus reporting 8.
StudioDaySelector::StudioDaySelector(int value, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent) {
    const StudioPalette pal;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto button = [&](const char* icon, const char* tip, bool enabled, int next) {
        auto* b = new QToolButton(this);
        b->setIcon(tinted(QString::fromLatin1(icon), enabled ? pal.text() : pal.text().at(35)));
        b->setToolTip(QString::fromLatin1(tip));
        b->setEnabled(enabled);
        b->setAutoRaise(true);
        // The callback and target are captured by value because the click comes long after the
        // constructor's locals are gone.
        connect(b, &QToolButton::clicked, this, [onChanged, next] { onChanged(next); });
        return b;
    };
    minus_ = button("assets/images/icons/mingcute--minimize-fill.svg", "One fewer day", value > 1,
                    value - 1);
    value_ = studioText(value == 1 ? QStringLiteral("1 day")
                                   : QString::number(value) + QStringLiteral(" days"),
                        pal.text(), 13, 700, this);
    value_->setAlignment(Qt::AlignCenter);
    value_->setFixedWidth(64);
    plus_ =
        button("assets/images/icons/mingcute--add-fill.svg", "One more day", value < 7, value + 1);
    row->addWidget(minus_);
    row->addWidget(value_);
    row->addWidget(plus_);
}

QPushButton* studioGenerateButton(const QString& label, bool large,
                                  std::function<void()> onPressed) {
    auto* b = new QPushButton(label);
    b->setObjectName(QStringLiteral("generate"));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:none;"
                       "border-radius:8px;padding:%2px %3px;%4}")
            .arg(StudioPalette::sky().name())
            .arg(large ? 12 : 7)
            .arg(large ? 24 : 14)
            .arg(studioFontCss(ui::AppTypography::buttonLabel(Qt::white, large ? 14 : 13))));
    // The button is also the connection's context, so the connection and its copy of the callback
    // go with it.
    QObject::connect(b, &QPushButton::clicked, b, [onPressed] { onPressed(); });
    return b;
}

// The action may be null, and then no space is kept for it; otherwise the layout makes it a child
// of the block. The name "emptyState" is on the inner block, not on the returned outer widget, so
// it has to be looked up among the children.
QWidget* studioEmptyState(const QString& title, const QString& message, QWidget* action) {
    const StudioPalette pal;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(block);
    col->setSpacing(8);
    auto* icon = new ui::AppIcon(
        QStringLiteral("assets/images/icons/mingcute--quill-pen-ai-fill.svg"), 32, pal.muted());
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto* t = studioHeading(title, pal.text(), 18);
    t->setObjectName(QStringLiteral("title"));
    t->setAlignment(Qt::AlignCenter);
    auto* m = studioText(message, ui::AppTypography::body({.color = pal.muted()}));
    m->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    col->addWidget(m);
    if (action)
        col->addWidget(action, 0, Qt::AlignHCenter);
    return centredBlock(block);
}

QWidget* studioErrorState(const QString& error, std::function<void()> onRetry) {
    const StudioPalette pal;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("errorState"));
    auto* col = new QVBoxLayout(block);
    col->setSpacing(8);
    auto* badge =
        studioText(QStringLiteral("!"), ui::accentText(StudioPalette::error().rgb()), 18, 700);
    badge->setAlignment(Qt::AlignCenter);
    // A 40 px square with a corner radius of 20 px draws as a circle; size and radius belong
    // together.
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: rgba(239,68,68,38); border-radius: 20px;"));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* t = studioHeading(QStringLiteral("Couldn't generate"), pal.text(), 18);
    t->setObjectName(QStringLiteral("title"));
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    auto* m = studioText(QStringLiteral("Your other panels are untouched."),
                         ui::AppTypography::body({.color = pal.muted()}));
    m->setAlignment(Qt::AlignCenter);
    col->addWidget(m);
    // Without an error text no label is added, so the column has no empty row and no extra spacing
    // above the button.
    if (!error.isEmpty()) {
        auto* e = studioText(error, ui::AppTypography::caption({.color = pal.muted()}));
        e->setObjectName(QStringLiteral("errorText"));
        e->setAlignment(Qt::AlignCenter);
        // Service errors can be long, so the label is held to the height of two lines and wrapped
        // text beyond that does not fit.
        e->setMaximumHeight(e->fontMetrics().lineSpacing() * 2);
        col->addWidget(e);
    }
    auto* retry = studioOutlinedButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("retry"));
    QObject::connect(retry, &QPushButton::clicked, retry, [onRetry] { onRetry(); });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    return centredBlock(block);
}

QWidget* studioDisclaimer(const QString& text) {
    // The label starts empty so that the service's text enters it only once, in the escaped form
    // set below.
    auto* label = studioText(
        QString(), ui::AppTypography::body({.color = StudioPalette::text(), .fontSize = 13}));
    label->setObjectName(QStringLiteral("disclaimer"));
    // Two weights in one paragraph, in the label's own colour; the service's
    // text is escaped.
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<b style=\"font-weight:800\">Disclaimer: </b>%1")
                       .arg(text.toHtmlEscaped()));
    return label;
}

StudioSkeletonCard::StudioSkeletonCard(int lines, QWidget* parent)
    : QFrame(parent), lines_(lines), startedMs_(nowMs()) {
    const StudioPalette pal;
    setObjectName(QStringLiteral("skeleton"));
    // In a style sheet selector the "::" of a namespace is written "--". Naming the class keeps
    // the border and background on the card; bare declarations would reach its child widgets too.
    ui::setLookStyleSheet(this, [] {
        return QStringLiteral("qv--studio--StudioSkeletonCard{background:%1;border:1px solid %2;"
                              "border-radius:12px;}")
            .arg(StudioPalette::cardBg().now().name(), StudioPalette::border().now().name());
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    // The bars get the card while it is still being constructed. That works because their
    // constructor only stores the pointer and calls nothing on the card.
    bars_ = new SkeletonBars(this, lines, pal.border());
    col->addWidget(bars_);
    // The tick only asks for a repaint, about 30 times a second, and carries no progress of its
    // own. As a child of the card, the timer ends with it.
    auto* tick = new Timer(this);
    connect(tick, &Timer::timeout, bars_, qOverload<>(&QWidget::update));
    tick->start(33);
}

// Derives a triangle wave from the elapsed time, so late or missed ticks do not slow it down. At
// 550 ms the result is 0.5, at 1100 ms it is 1, and at 1650 ms t is 1.5 and folds back to 0.5. At
// 2200 ms the cycle starts again.
double StudioSkeletonCard::pulse() const {
    const qint64 phase = (nowMs() - startedMs_) % (2 * kPulseMs);
    const double t = static_cast<double>(phase) / kPulseMs;
    return t <= 1 ? t : 2 - t;
}

// In a window 1000 px wide the limit is 400 px: bars 600 px wide end in one of 400, while bars 300
// px wide keep 300 for the last one too.
int StudioSkeletonCard::lastBarWidth() const {
    const int byWindow = static_cast<int>(std::lround(window()->width() * 0.4));
    return std::min(byWindow, bars_->width());
}

// The container is held by reference and must outlive the card. The copy text is passed as a
// function so that it is built at the moment of copying, and it must hold a callable.
StudioCard::StudioCard(state::Container& container, QString tooltip,
                       std::function<QString()> copyText, QWidget* parent)
    : QFrame(parent), container_(container), tooltip_(std::move(tooltip)),
      copyText_(std::move(copyText)) {
    setObjectName(QStringLiteral("studioCard"));
    ui::setLookStyleSheet(this, [] {
        return QStringLiteral(
                   "qv--studio--StudioCard{background:%1;border:1px solid %2;border-radius:12px;}")
            .arg(StudioPalette::cardBg().now().name(), StudioPalette::border().now().name());
    });
    body_ = new QVBoxLayout(this);
    // The wide right margin keeps the body clear of the copy button, which is not in the layout.
    // With the button 8 px from the edge, 36 px remain for its width.
    body_->setContentsMargins(16, 14, 44, 16);
    body_->setSpacing(6);
    copy_ = new QToolButton(this);
    copy_->setObjectName(QStringLiteral("copy"));
    copy_->setAutoRaise(true);
    copy_->setCursor(Qt::PointingHandCursor);
    // This has to come before the size hint is taken at the end of the constructor, since the hint
    // includes the icon size.
    copy_->setIconSize(QSize(16, 16));
    connect(copy_, &QToolButton::clicked, this, &StudioCard::copy);
    setCopied(false);
    // Placed by hand, so sized by hand: left alone it keeps Qt's 100 x 30 and
    // its icon lies past the card's right edge.
    copy_->resize(copy_->sizeHint());
}

// Also callable directly, without a click. An empty text is copied and announced like any other.
void StudioCard::copy() {
    const QString text = copyText_();
    container_.read(clipboardProvider)->setText(text);
    setCopied(true);
    ui::AppNotification::success(this, QStringLiteral("Copied to clipboard"));
    // The timer is the card's own: a card that is gone clears nothing.
    Timer::singleShot(kCopiedMs, this, [this] { setCopied(false); });
}

// Flag, icon and tooltip change together here, so copied() agrees with what the button shows;
// change the state only through this method.
void StudioCard::setCopied(bool copied) {
    copied_ = copied;
    copy_->setIcon(copied ? tinted(kCheckIcon, StudioPalette::success())
                          : tinted(ui::kCopyIcon, StudioPalette::muted()));
    copy_->setToolTip(copied ? QStringLiteral("Copied") : tooltip_);
}

void StudioCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // No layout moves the button, so it is put back at the top right on each resize. With a card
    // 400 px wide and a button 24 px wide, x is 400 - 24 - 8 = 368.
    copy_->move(width() - copy_->width() - 8, 8);
}

} // namespace qv::studio

#include "moc_studio_widgets.cpp"
