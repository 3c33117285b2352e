/*
 * Supplies the colours, date text, pills and avatars that the administration pages draw with.
 * Colours that depend on the look are held as inks and resolved with now() at the time of use, in
 * a style sheet function or while painting. An avatar paints its letter at once and starts a
 * download if it has a web address; when the picture arrives it is stored and a repaint replaces
 * the letter.
 */
#include "features/admin/admin_look.h"

#include "core/services/api/application_network.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv::admin {

namespace {

// The most bytes of a picture handed to the decoder: 4,194,304.
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(alpha, 0, 'f', 2);
}

} // namespace

QColor AdminColors::accent() {
    return QColor::fromRgba(ui::AppColors::sky500);
}
QColor AdminColors::red() {
    return QColor::fromRgba(ui::AppColors::red500);
}
QColor AdminColors::green() {
    return QColor::fromRgba(ui::AppColors::emerald500);
}
QColor AdminColors::amber() {
    return QColor::fromRgba(ui::AppColors::amber500);
}
ui::Ink AdminColors::muted() {
    return ui::mutedText();
}
// The ink is resolved when this is called and the result is plain text, so a caller has to ask
// again after a change of look.
QString AdminColors::textRule() {
    return QStringLiteral("color: %1;").arg(text().now().name());
}

QString AdminColors::mutedRule() {
    return QStringLiteral("color: %1;").arg(muted().now().name());
}

ui::Ink AdminColors::text() {
    return ui::Ink::rgba(ui::AppColors::slate50, ui::AppColors::slate900);
}
ui::Ink AdminColors::border() {
    return ui::Ink::rgba(ui::AppColors::slate700, ui::AppColors::slate200);
}

// The month names come from a fixed table, so the system language does not alter them. Months
// count from 1, hence the minus one: March is entry 2. The date must be valid, since an invalid
// one has month 0 and no entry.
QString formatDate(const QDateTime& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    return QStringLiteral("%1 %2 %3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.year());
}

BadgeLabel::BadgeLabel(const QString& text, const ui::Ink& color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    // The style sheet in setColor selects by this name; with another name the pill would lose its
    // colours and border.
    setObjectName(QStringLiteral("adminBadge"));
    setFont(ui::AppTypography::caption({.fontSize = 11, .fontWeight = 700}).font());
    setAlignment(Qt::AlignCenter);
    // Keeps a layout from stretching the pill beyond its text and padding.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColor(color);
}

// Passes a function, not finished text, so that each run resolves the ink afresh. The 12 given to
// tintedPillText and the 0.12 of the fill are the same tint and must change together.
void BadgeLabel::setColor(const ui::Ink& color) {
    color_ = color;
    ui::setLookStyleSheet(this, [color] {
        const QColor c = color.now();
        // The colour on its own 12 % tint reads at under 4:1: the text is
        // moved until it reads there.
        return QStringLiteral("QLabel#adminBadge { color: %1; background: %2; border: 1px "
                              "solid %3; border-radius: 9px; padding: 2px 8px; }")
            .arg(ui::tintedPillText(color, 12).now().name(), rgba(c, 0.12), rgba(c, 0.5));
    });
}

BadgeLabel* makeStatusBadge(bool blocked, QWidget* parent) {
    return blocked ? new BadgeLabel(QStringLiteral("Blocked"),
                                    ui::accentText(AdminColors::red().rgb()), parent)
                   : new BadgeLabel(QStringLiteral("Active"),
                                    ui::accentText(AdminColors::green().rgb()), parent);
}

// The muted colour is already a text ink and goes in as it is; the accent is a plain colour and
// first passes through accentText.
BadgeLabel* makeAdminBadge(bool admin, QWidget* parent) {
    return admin ? new BadgeLabel(QStringLiteral("Admin"),
                                  ui::accentText(AdminColors::accent().rgb()), parent)
                 : new BadgeLabel(QStringLiteral("User"), AdminColors::muted(), parent);
}

AvatarCircle::AvatarCircle(const QString& initial, int radius,
                           const std::optional<QString>& imageUrl, QWidget* parent)
    : QWidget(parent), initial_(initial), radius_(radius) {
    setFixedSize(radius * 2, radius * 2);
    if (imageUrl && !imageUrl->isEmpty()) {
        // Only http and https addresses are fetched. Any other scheme, such as file, leaves the
        // letter in place without a request.
        const QUrl url(*imageUrl);
        if (url.isValid() &&
            (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            fetch(url);
    }
}

void AvatarCircle::fetch(const QUrl& url) {
    // One network access for every avatar of the run; pictures are small.
    static QPointer<QNetworkAccessManager> network;
    // The pointer does not own the manager and turns null if that is destroyed, in which case the
    // next fetch creates another.
    if (!network)
        network = createApplicationNetwork();
    QNetworkRequest request(url);
    request.setTransferTimeout(15'000);
    // Follows a redirect from http to https, but refuses one from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    // The avatar may be deleted while the download runs. The handler hangs on the reply instead,
    // so it still runs and frees the reply, and this pointer tells it whether there is anything
    // left to update.
    QPointer<AvatarCircle> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        if (!self || reply->error() != QNetworkReply::NoError)
            return;
        QImage image;
        if (image.loadFromData(reply->read(kMaxPictureBytes))) {
            self->picture_ = image;
            self->update();
        }
    });
}

void AvatarCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::accentFill().now());
    p.drawEllipse(rect());
    if (!picture_.isNull()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.setClipPath(circle);
        // Scales in device pixels until the picture covers the square, then draws its middle part.
        // For a 36-pixel avatar at ratio 2, a 400x200 picture becomes 144x72, and the 72x72 source
        // area starts at x = (144 - 72) / 2 = 36.
        const QImage scaled = picture_.scaled(
            size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QRectF(rect()), scaled,
                    QRectF(QPointF((scaled.width() - width() * devicePixelRatioF()) / 2,
                                   (scaled.height() - height() * devicePixelRatioF()) / 2),
                           QSizeF(size()) * devicePixelRatioF()));
        return;
    }
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ui::onAccentFill().now());
    p.drawText(rect(), Qt::AlignCenter, initial_);
}

} // namespace qv::admin

#include "moc_admin_look.cpp"
