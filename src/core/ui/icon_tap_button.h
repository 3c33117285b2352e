#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/ui/ink.h"

namespace qv::ui {

class QuorvantisTooltip;

// A small icon button: the icon in its colour, a light highlight while
// pressed, a hover tooltip. Without a tap action it is drawn dimmed and
// takes no taps. It never takes the keyboard focus, so the console's keys
// keep working after a click.
class IconTapButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString iconAsset{};
        QString tooltip{};
        std::function<void()> onTap{}; // absent: disabled
        Ink color = Qt::white;
        int iconSize = 16;
        int padding = 4;
        double radius = 8;
        double opacity = 1.0;
    };

    explicit IconTapButton(Options options, QWidget* parent = nullptr);

    void setIconAsset(const QString& iconAsset);
    void setTooltip(const QString& tooltip);
    void setColor(const Ink& color);
    void setOnTap(std::function<void()> onTap);

    const QString& iconAsset() const { return options_.iconAsset; }
    QString tooltip() const;
    bool isTappable() const { return bool(options_.onTap); }
    // The colour the icon is drawn in now (dimmed when disabled).
    QColor shownColor() const;
    // Runs the action as a click would (nothing when disabled).
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Options options_;
    QuorvantisTooltip* tooltip_;
    bool pressed_ = false;
};

} // namespace qv::ui
