#pragma once

// Colours, pills and the date form shared by the administration pages.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QUrl>
#include <optional>

#include "core/ui/ink.h"

namespace qv::admin {

struct AdminColors {
    static QColor accent(); // #0EA5E9
    static QColor red();    // #EF4444
    static QColor green();  // #10B981
    static QColor amber();  // #F59E0B
    static ui::Ink muted(); // the muted text ink: #94A3B8 dark, #475569 light
    static ui::Ink text();
    static ui::Ink border();
    // Style sheet rules giving text the text or muted colour of the look on
    // screen now.
    static QString textRule();
    static QString mutedRule();
};

// "05 Mar 2024", the calendar date in the zone the value is held in.
QString formatDate(const QDateTime& date);

// A small rounded pill: bold 11-point text, a faint fill and a border of its
// colour.
class BadgeLabel : public QLabel {
    Q_OBJECT
public:
    BadgeLabel(const QString& text, const ui::Ink& color, QWidget* parent = nullptr);
    // The colour in the look on screen now.
    QColor color() const { return color_.now(); }
    void setColor(const ui::Ink& color);

private:
    ui::Ink color_;
};

// "Blocked" in red, or "Active" in green.
BadgeLabel* makeStatusBadge(bool blocked, QWidget* parent = nullptr);
// "Admin" in the accent colour, or "User" in the muted one.
BadgeLabel* makeAdminBadge(bool admin, QWidget* parent = nullptr);

// A circle of the accent colour with the account's picture, or its letter
// while there is none (no URL, not loaded yet, or not an image).
class AvatarCircle : public QWidget {
    Q_OBJECT
public:
    AvatarCircle(const QString& initial, int radius, const std::optional<QString>& imageUrl = {},
                 QWidget* parent = nullptr);
    QString initial() const { return initial_; }
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch(const QUrl& url);

    QString initial_;
    int radius_;
    QImage picture_;
};

} // namespace qv::admin
