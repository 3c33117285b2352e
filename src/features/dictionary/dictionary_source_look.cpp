/*
 * Gives each source its icon and colour and draws the spinner and the status marks. A status mark
 * sizes itself in setStatus() for what it has to show, then paints a dot or pill itself or leaves
 * the drawing to its spinner child. The spinner is driven by a repeating tween whose every change
 * asks for a repaint.
 */
#include "features/dictionary/dictionary_source_look.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/tween.h"

#include <QPainter>

namespace qv::dictionary {

namespace {
constexpr int kDot = 8;
constexpr int kSpinner = 10;
constexpr int kTurnMs = 900;
} // namespace

QString dictionarySourceIcon(DictionarySource source) {
    switch (source) {
    case DictionarySource::merriamWebster:
        return QStringLiteral("assets/images/icons/mingcute--book-2-line.svg");
    case DictionarySource::aiSearch:
        return QStringLiteral("assets/images/icons/mingcute--ai-line.svg");
    case DictionarySource::dictionary:
        return QStringLiteral("assets/images/icons/mingcute--globe-line.svg");
    case DictionarySource::webster1828:
        // Shares the final return, which also gives a value outside the enumeration an icon.
        break;
    }
    return QStringLiteral("assets/images/icons/mingcute--book-6-line.svg");
}

QColor dictionarySourceColor(DictionarySource source) {
    switch (source) {
    case DictionarySource::merriamWebster:
        return QColor::fromRgba(0xFFEF4444); // red
    case DictionarySource::aiSearch:
        return QColor::fromRgba(0xFFA855F7); // violet
    case DictionarySource::dictionary:
        return QColor::fromRgba(ui::AppColors::sky500);
    case DictionarySource::webster1828:
        break;
    }
    return QColor::fromRgba(0xFFD97706); // amber brown
}

SmallSpinner::SmallSpinner(int size, double stroke, QColor color, QWidget* parent)
    : QWidget(parent), stroke_(stroke), color_(color), turn_(new ui::Tween(this)) {
    setObjectName(QStringLiteral("progressSpinner"));
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so the spinner does not block a tap on its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(turn_, &ui::Tween::valueChanged, this, qOverload<>(&QWidget::update));
    turn_->repeat(kTurnMs);
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The pen is centred on the arc, so half its width is taken off each side to keep the stroke
    // inside the widget.
    const double inset = stroke_ / 2;
    // Qt counts angles in sixteenths of a degree, anticlockwise, so the minus sign turns the arc
    // clockwise. At progress 0.25 the start is -0.25 * 360 * 16 = -1440, a quarter turn; the span
    // of 270 * 16 leaves a quarter open.
    const int start = int(-turn_->progress() * 360 * 16);
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), start, 270 * 16);
}

StatusMark::StatusMark(QWidget* parent)
    : QWidget(parent),
      spinner_(new SmallSpinner(kSpinner, 1.5, QColor::fromRgba(ui::AppColors::sky500), this)) {
    setObjectName(QStringLiteral("statusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The field defaults alone would leave the size and the "status" property unset and the
    // spinner shown.
    setStatus(Kind::idle);
}

QString StatusMark::kindName(Kind kind) {
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::loading:
        return QStringLiteral("loading");
    case Kind::loaded:
        return QStringLiteral("loaded");
    case Kind::error:
        return QStringLiteral("error");
    case Kind::count:
        break;
    }
    return QStringLiteral("count");
}

void StatusMark::setStatus(Kind kind, int count) {
    kind_ = kind;
    count_ = count;
    setProperty("status", kindName(kind));
    spinner_->setVisible(kind == Kind::loading);
    if (kind == Kind::count) {
        const QFontMetrics fm(ui::AppTypography::badge().font());
        // The pill grows with its figure but is at least 18 wide: a text 7 wide gives max(18, 17)
        // = 18, and one 14 wide gives 24.
        setFixedSize(std::max(18, fm.horizontalAdvance(QString::number(count)) + 10), 16);
    } else {
        // While loading, the mark is exactly as large as the spinner child, which sits at its
        // origin and would be cut off by the dot's size.
        setFixedSize(kind == Kind::loading ? kSpinner : kDot,
                     kind == Kind::loading ? kSpinner : kDot);
    }
    update();
}

void StatusMark::paintEvent(QPaintEvent*) {
    // An idle mark draws nothing but keeps the size of a dot, so its place in the row stays
    // reserved.
    if (kind_ == Kind::idle || kind_ == Kind::loading)
        return; // a transparent dot, or the spinner child
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (kind_ == Kind::count) {
        p.setBrush(QColor::fromRgba(kCountGreen));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(Qt::white);
        p.setFont(ui::AppTypography::badge().font());
        p.drawText(rect(), Qt::AlignCenter, QString::number(count_));
        return;
    }
    // Only loaded and error reach this point, so anything not loaded is amber.
    p.setBrush(QColor::fromRgba(kind_ == Kind::loaded ? kLoadedGreen : kErrorAmber));
    p.drawEllipse(QRectF(rect()));
}

} // namespace qv::dictionary

#include "moc_dictionary_source_look.cpp"
