#include "features/admin/admin_look.h"

#include "core/ui/app_colors.h"

#include <QPainter>

namespace qv::admin {

namespace {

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
QColor AdminColors::muted(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate400 : ui::AppColors::slate500);
}
QColor AdminColors::text(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate50 : ui::AppColors::slate900);
}
QColor AdminColors::border(bool dark) {
    return QColor::fromRgba(dark ? ui::AppColors::slate700 : ui::AppColors::slate200);
}

QString formatDate(const QDateTime& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    return QStringLiteral("%1 %2 %3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.year());
}

BadgeLabel::BadgeLabel(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setObjectName(QStringLiteral("adminBadge"));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QLabel#adminBadge { color: %1; background: %2; border: 1px "
                                 "solid %3; border-radius: 9px; padding: 2px 8px; }")
                      .arg(color.name(), rgba(color, 0.12), rgba(color, 0.5)));
}

BadgeLabel* makeStatusBadge(bool blocked, QWidget* parent) {
    return blocked ? new BadgeLabel(QStringLiteral("Blocked"), AdminColors::red(), parent)
                   : new BadgeLabel(QStringLiteral("Active"), AdminColors::green(), parent);
}

BadgeLabel* makeAdminBadge(bool admin, const QColor& muted, QWidget* parent) {
    return admin ? new BadgeLabel(QStringLiteral("Admin"), AdminColors::accent(), parent)
                 : new BadgeLabel(QStringLiteral("User"), muted, parent);
}

AvatarCircle::AvatarCircle(const QString& initial, int radius, QWidget* parent)
    : QWidget(parent), initial_(initial), radius_(radius) {
    setFixedSize(radius * 2, radius * 2);
}

void AvatarCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AdminColors::accent());
    p.drawEllipse(rect());
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, initial_);
}

} // namespace qv::admin
