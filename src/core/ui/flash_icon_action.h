#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/ui/ink.h"

namespace qv::ui {

class Tween;
class QuorvantisTooltip;

// An icon button whose icon flashes green after each tap and fades back to
// its resting colour over 700 ms.
class FlashIconAction : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString iconAsset{};
        QString tooltip{};
        std::function<void()> onTap{}; // absent: disabled
        Ink color{};
        QColor flashColor = QColor::fromRgba(0xFF10B981);
        int size = 18;
        int flashDurationMs = 700;
    };

    explicit FlashIconAction(Options options, QWidget* parent = nullptr);

    // Enables (with an action) or disables the button in place; a flash in
    // progress fades out to the new resting colour.
    void setOnTap(std::function<void()> onTap);
    // The icon's colour now.
    QColor currentColor() const;
    int flashCount() const { return flashCount_; }
    bool isEnabledAction() const { return bool(options_.onTap); }
    QuorvantisTooltip* tooltipController() const { return tooltip_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tap();

    Options options_;
    Tween* flash_;
    QuorvantisTooltip* tooltip_;
    int flashCount_ = 0;
    bool tapped_ = false;
    bool pressed_ = false;
};

// Lights a green halo behind its child for a moment after each tap.
class FlashOnTapIcon : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QWidget* child = nullptr;
        std::function<void()> onTap{}; // absent: no tap response
        int durationMs = 220;
        QColor flashColor = QColor::fromRgba(0xFF10B981);
        double borderRadius = 1e9; // a pill unless given
    };

    explicit FlashOnTapIcon(Options options, QWidget* parent = nullptr);

    bool isLit() const { return lit_; }
    // The halo's fill now (animates between transparent and the flash
    // colour at 30 %).
    QColor haloColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setLit(bool lit);

    Options options_;
    Tween* halo_;
    bool lit_ = false;
    bool pressed_ = false;
};

} // namespace qv::ui
