#include "core/ui/theme_host.h"

#include <QApplication>

#include "core/ui/tween.h"

namespace qv::ui {

ThemeHost& ThemeHost::instance() {
    static ThemeHost* host = new ThemeHost(qApp);
    return *host;
}

ThemeHost::ThemeHost(QObject* parent)
    : QObject(parent), from_(AppTheme::dark()), current_(AppTheme::dark()) {
    tween_ = new Tween(this);
    connect(tween_, &Tween::valueChanged, this, [this](double t) {
        const AppTheme target = targetDark_ ? AppTheme::dark() : AppTheme::light();
        // The style sheet re-polishes every widget (tens of ms): it goes out
        // once, with the last frame; palette and self-drawn parts move every frame.
        show(AppTheme::lerp(from_, target, t), t >= 1.0);
    });
}

void ThemeHost::setDark(bool dark, bool animate) {
    if (dark == targetDark_)
        return;
    targetDark_ = dark;
    tween_->stop();
    // A change during a running animation starts from the colours on screen.
    from_ = current_;
    if (!animate) {
        show(dark ? AppTheme::dark() : AppTheme::light(), true);
        return;
    }
    tween_->setProgress(0);
    tween_->forward(kAnimationMs);
}

bool ThemeHost::isAnimating() const {
    return tween_->isRunning();
}

void ThemeHost::setApplyToApplication(bool apply) {
    applyToApp_ = apply;
    if (apply)
        show(current_, true);
}

void ThemeHost::show(const AppTheme& theme, bool final) {
    current_ = theme;
    if (applyToApp_ && qApp) {
        QApplication::setPalette(current_.palette());
        if (final)
            qApp->setStyleSheet(current_.styleSheet());
    }
    emit themeChanged();
}

} // namespace qv::ui

#include "moc_theme_host.cpp"
