#include "core/ui/theme_host.h"

#include <QApplication>
#include <QWidget>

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
        darkness_ = fromDarkness_ + ((targetDark_ ? 1.0 : 0.0) - fromDarkness_) * t;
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
    fromDarkness_ = darkness_;
    if (!animate) {
        darkness_ = dark ? 1.0 : 0.0;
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
    settled_ = final;
    if (final)
        darkness_ = targetDark_ ? 1.0 : 0.0;
    if (applyToApp_ && qApp) {
        QApplication::setPalette(current_.palette());
        if (final)
            qApp->setStyleSheet(current_.styleSheet());
    }
    emit themeChanged();
    // Whatever reads the look as it draws is drawn again.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* window : QApplication::topLevelWidgets())
            window->update();
}

namespace {

// Kept on the object it styles: one named rule and its answer to each
// change of look.
class LookRule : public QObject {
public:
    LookRule(QObject* owner, const char* name, std::function<void()> apply)
        : QObject(owner), name_(name), apply_(std::move(apply)) {
        connect(&ThemeHost::instance(), &ThemeHost::themeChanged, this, [this] {
            // A sheet or an icon is made anew only once a change has settled,
            // not at every frame.
            if (ThemeHost::instance().isSettled())
                apply_();
        });
    }
    const char* name() const { return name_; }
    void setApply(std::function<void()> apply) { apply_ = std::move(apply); }
    void run() { apply_(); }

private:
    const char* name_;
    std::function<void()> apply_;
};

} // namespace

void applyLookRule(QObject* owner, const char* name, std::function<void()> apply) {
    LookRule* rule = nullptr;
    for (QObject* child : owner->children())
        if (auto* found = dynamic_cast<LookRule*>(child);
            found && qstrcmp(found->name(), name) == 0)
            rule = found;
    if (rule)
        rule->setApply(std::move(apply));
    else
        rule = new LookRule(owner, name, std::move(apply));
    rule->run();
}

void setLookStyleSheet(QWidget* widget, std::function<QString()> sheet) {
    applyLookRule(widget, "styleSheet", [widget, sheet = std::move(sheet)] {
        const QString css = sheet ? sheet() : QString();
        if (widget->styleSheet() != css)
            widget->setStyleSheet(css);
    });
}

} // namespace qv::ui

#include "moc_theme_host.cpp"
