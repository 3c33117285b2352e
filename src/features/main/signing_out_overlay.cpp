/*
 * Dims the area it covers and shows a centred card with moving dots and a message while signing
 * out. It accepts the mouse presses, mouse releases and key presses it receives, so they do not
 * travel on to its parent. It neither sizes, shows nor closes itself; its owner has to.
 */
#include "features/main/signing_out_overlay.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/ink.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::main_shell {

namespace {

class OverlayCard : public QWidget {
public:
    explicit OverlayCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("signingOutCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ui::CardTheme& card = ui::activeTheme().cards;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the half-pixel inset keeps a border one pixel wide
        // inside the widget instead of cut off at the edge.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), card.radius,
                             card.radius);
        p.fillPath(shape, card.fill);
        // The painter has no brush by default, so drawPath adds only the outline over the fill.
        p.setPen(QPen(card.border, card.borderWidth));
        p.drawPath(shape);
    }
};

} // namespace

SigningOutOverlay::SigningOutOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signingOutOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    const ui::Ink text = ui::Ink::rgba(ui::AppColors::white, ui::AppColors::slate900);
    const ui::Ink quiet = ui::Ink::rgba(ui::AppColors::slate300, ui::AppColors::slate600);

    card_ = new OverlayCard(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* dots = new ui::BouncingDotsLoader(7, 5, card_);
    title_ = new ui::StyledLabel(kTitle, ui::AppTypography::heading(18, {.color = text}), card_);
    head->addWidget(dots, 0, Qt::AlignVCenter);
    head->addWidget(title_, 1);
    column->addLayout(head);
    auto* detail = new ui::StyledLabel(kDetail, ui::AppTypography::body({.color = quiet}), card_);
    // At the card's largest width of 380 the margins leave 332 pixels for this text, so longer
    // wording has to wrap.
    detail->setWordWrap(true);
    column->addWidget(detail);

    auto* outer = new QVBoxLayout(this);
    // Equal stretches above, below and at both sides keep the card in the middle at any size.
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    card_->setMaximumWidth(380);
    card_->setMinimumWidth(300);
    row->addWidget(card_);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

QString SigningOutOverlay::title() const {
    return title_->text();
}

void SigningOutOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black at alpha 138 of 255, about 54 percent, so the page stays visible underneath.
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

// QWidget's own handler would ignore the event and Qt would offer it to the parent.
void SigningOutOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void SigningOutOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// Reached only while the overlay has the focus or a focused child passes the key up.
void SigningOutOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

} // namespace qv::main_shell

#include "moc_signing_out_overlay.cpp"
