#include "core/ui/panel_card.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_notification.h"
#include "core/ui/flow_row_layout.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// A filled strip with an optional bottom border line.
class Band : public QWidget {
public:
    Band(Ink fill, std::optional<Ink> bottomBorder, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), border_(std::move(bottomBorder)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill_.now());
        if (border_)
            p.fillRect(QRectF(0, height() - 1, width(), 1), border_->now());
    }

private:
    Ink fill_;
    std::optional<Ink> border_;
};

// Paints what lies outside the rounded outline in the colour behind the
// card, so that children are clipped to the rounded shape, anti-aliased.
class CornerMask : public QWidget {
public:
    explicit CornerMask(QWidget* card) : QWidget(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QWidget* card = parentWidget();
        QWidget* behind = card->parentWidget();
        const QColor bg = behind ? behind->palette().color(behind->backgroundRole())
                                 : card->palette().color(QPalette::Window);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), PanelCard::kRadius, PanelCard::kRadius);
        p.fillPath(outside.subtracted(inside), bg);
    }
};

Ink headerBorder() {
    return Ink::rgba(AppColors::slate700, AppColors::slate200);
}

Ink cardFillInk() {
    return Ink::rgba(AppColors::slate800, AppColors::slate50);
}

QWidget* subheaderBandFor(QWidget* subheader, QWidget* parent) {
    auto* band = new Band(Ink::of(AppColors::subheaderBg), std::nullopt, parent);
    // 40 high, and taller where what it holds wraps onto a second line in a
    // narrow panel (a fixed band cut it instead).
    band->setMinimumHeight(PanelCard::kSubheaderHeight);
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new ScaledText(subheader), 1, Qt::AlignLeft | Qt::AlignVCenter);
    return band;
}

} // namespace

PanelCard::PanelCard(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!options_.embedded) {
        titleBar_ = new Band(headerInk(), headerBorder(), this);
        if (options_.headerHeight)
            titleBar_->setFixedHeight(*options_.headerHeight);
        auto* barLayout = new QHBoxLayout(titleBar_);
        // The bottom pixel is the border line.
        barLayout->setContentsMargins(12, 0, 12, 1);
        QWidget* content = options_.header;
        if (!content) {
            content = new QWidget;
            // A bar that takes its content's height reads the title whole:
            // where the title and the actions do not fit one line, the actions
            // take a line of their own. A bar of fixed height cuts the title.
            QLayout* row = nullptr;
            if (options_.headerHeight) {
                row = new QHBoxLayout(content);
                row->setSpacing(0);
            } else {
                row = new FlowRowLayout(content);
                row->setSpacing(8);
            }
            row->setContentsMargins(0, 0, 0, 0);
            // The title group takes the rest of the width and gives way first.
            auto* group = new QWidget;
            group->setMinimumWidth(0);
            group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            auto* groupRow = new QHBoxLayout(group);
            groupRow->setContentsMargins(0, 0, 0, 0);
            groupRow->setSpacing(4);
            titleLabel_ = new StyledLabel(
                options_.title, AppTypography::heading(16, {.color = Ink(Qt::white, Qt::black)}));
            titleLabel_->setMinimumWidth(0);
            titleLabel_->setElide(true);
            groupRow->addWidget(titleLabel_, 0);
            if (options_.titleBadge)
                groupRow->addWidget(options_.titleBadge, 0);
            groupRow->addStretch(1);
            row->addWidget(group);
            if (options_.trailing)
                row->addWidget(options_.trailing);
        }
        barLayout->addWidget(new ScaledText(content));
        column->addWidget(titleBar_);
        // A panel's bars carry its controls: notices stay off them.
        keepToastsClearOf(titleBar_);
    }
    if (options_.subheader) {
        subheaderBand_ = subheaderBandFor(options_.subheader, this);
        column->addWidget(subheaderBand_);
        keepToastsClearOf(subheaderBand_);
    }
    if (options_.child)
        column->addWidget(options_.child, 1);
    else
        column->addStretch(1);

    if (!options_.embedded) {
        corners_ = new CornerMask(this);
        corners_->raise();
    }
}

QColor PanelCard::cardFill() const {
    return cardFillInk().now();
}

Ink PanelCard::headerInk() const {
    if (options_.headerColor)
        return *options_.headerColor;
    return titleBarInk();
}

Ink PanelCard::titleBarInk() {
    return Ink::of([](bool dark) {
        return lerpColor(QColor::fromRgba(dark ? AppColors::slate800 : AppColors::slate50),
                         QColor::fromRgba(dark ? AppColors::sky500 : AppColors::sky300), 0.18);
    });
}

QColor PanelCard::headerFill() const {
    return headerInk().now();
}

void PanelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (corners_) {
        corners_->setGeometry(rect());
        corners_->raise();
    }
}

void PanelCard::paintEvent(QPaintEvent*) {
    if (options_.embedded)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cardFill());
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

QLabel* placeholderText(const QString& text, QWidget* parent) {
    auto* label =
        new StyledLabel(text, AppTypography::body({.color = mutedText(), .fontSize = 14}), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(16, 16, 16, 16);
    return label;
}

} // namespace qv::ui

#include "moc_panel_card.cpp"
