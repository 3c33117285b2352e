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
        show(AppTheme::lerp(from_, target, t));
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
        show(dark ? AppTheme::dark() : AppTheme::light());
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
        show(current_);
}

void ThemeHost::show(const AppTheme& theme) {
    current_ = theme;
    if (applyToApp_ && qApp) {
        QApplication::setPalette(current_.palette());
        qApp->setStyleSheet(current_.styleSheet());
    }
    emit themeChanged();
}

} // namespace qv::ui
