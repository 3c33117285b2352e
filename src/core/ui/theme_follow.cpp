/*
 * Keeps colours picked for one brightness in step with the theme. One half listens to
 * ThemeHost::themeChanged and lets through only real flips between dark and light, which then
 * drive dividers, style sheets and tinted icons. The other half maps a colour to its partner in a
 * fixed table, and swapThemePairs applies that to a whole widget tree. Some pairs are in the table
 * in both directions, so swapping twice for one flip would undo the change.
 */
#include "core/ui/theme_follow.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <array>
#include <utility>

namespace qv::ui {

namespace {

// The text pairs of the console (dark first). White and black are left out:
// text on a fixed colour (a badge, the accent) keeps them in both looks.
constexpr std::array<std::pair<QRgb, QRgb>, 6> kTextPairs{{
    {AppColors::slate400, AppColors::slate500},
    {AppColors::slate500, AppColors::slate400},
    {AppColors::slate200, AppColors::slate800},
    {AppColors::slate50, AppColors::slate900},
    {AppColors::slate300, AppColors::slate600},
    {AppColors::slate600, AppColors::slate300},
}};

class FollowingDivider : public QWidget {
public:
    FollowingDivider(bool isDark, QRgb dark, QRgb light, QWidget* parent)
        : QWidget(parent), isDark_(isDark), dark_(dark), light_(light) {
        setFixedHeight(1);
        // The member is handed over by reference, so the paint event reads the new brightness
        // without a restyle function.
        followBrightness(this, isDark_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(isDark_ ? dark_ : light_));
    }

private:
    bool isDark_;
    QRgb dark_;
    QRgb light_;
};

constexpr const char* kSwappedFor = "qvThemePairsSwappedFor";
constexpr const char* kTintAsset = "qvTintAsset";
constexpr const char* kTintSize = "qvTintSize";
constexpr const char* kTint = "qvTint";
constexpr const char* kTintFollows = "qvTintFollows";

} // namespace

QColor themePartner(const QColor& color, bool nowDark) {
    const QRgb rgb = color.rgb(); // the pair is in the hue; the alpha stays
    for (const auto& [dark, light] : kTextPairs) {
        // The side being left is matched and the other returned. Going light, slate200 matches a
        // dark member and becomes slate800; slate800 is no dark member, so it would stay as it is.
        const QRgb from = nowDark ? light : dark;
        const QRgb to = nowDark ? dark : light;
        if ((from & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
            QColor out = QColor::fromRgb(to);
            out.setAlpha(color.alpha());
            return out;
        }
    }
    return color;
}

// isDark is captured by reference and must live as long as the owner. It is updated before restyle
// runs, so restyle can read the new value from it.
void followBrightness(QWidget* owner, bool& isDark, std::function<void()> restyle) {
    // The theme reports every frame of a change; the brightness flips at the
    // first, and that is when the widget restyles, once.
    QObject::connect(&ThemeHost::instance(), &ThemeHost::themeChanged, owner,
                     [owner, &isDark, restyle = std::move(restyle)] {
                         const bool dark = ThemeHost::instance().isDark();
                         if (isDark == dark)
                             return;
                         isDark = dark;
                         if (restyle)
                             restyle();
                         owner->update();
                     });
}

void onBrightnessChange(QObject* context, std::function<void(bool dark)> apply) {
    // The comparison starts from the host's brightness at the time of connecting, and the
    // connection ends with the context. An empty apply is not checked for, so callers must pass a
    // real function.
    QObject::connect(&ThemeHost::instance(), &ThemeHost::themeChanged, context,
                     [shown = ThemeHost::instance().isDark(), apply = std::move(apply)]() mutable {
                         const bool dark = ThemeHost::instance().isDark();
                         if (dark == shown)
                             return;
                         shown = dark;
                         apply(dark);
                     });
}

QWidget* followingDivider(bool isDark, QRgb dark, QRgb light, QWidget* parent) {
    return new FollowingDivider(isDark, dark, light, parent);
}

void followStyleSheet(QWidget* widget, bool isDark, std::function<QString(bool dark)> sheet) {
    // The sheet function is called here before it is moved into the handler below.
    widget->setStyleSheet(sheet(isDark));
    onBrightnessChange(widget, [widget, sheet = std::move(sheet)](bool dark) {
        widget->setStyleSheet(sheet(dark));
    });
}

void setTintedIcon(QAbstractButton* button, const QString& asset, int size, const QColor& color) {
    // Kept on the button, so a later tint (a state's colour) is the one that
    // swaps at the next change.
    auto draw = [button](const QString& path, int px, const QColor& tint) {
        button->setProperty(kTintAsset, path);
        button->setProperty(kTintSize, px);
        button->setProperty(kTint, tint);
        button->setIcon(QIcon(QPixmap::fromImage(renderIcon(path, px, tint, 2.0))));
    };
    draw(asset, size, color);
    // Only the first call connects. A second handler would swap twice per flip: slate400 to
    // slate500 and straight back to slate400.
    if (button->property(kTintFollows).toBool())
        return;
    button->setProperty(kTintFollows, true);
    onBrightnessChange(button, [button, draw](bool dark) {
        // draw stores the partner as the new tint, so the next flip starts from the colour now
        // shown.
        draw(button->property(kTintAsset).toString(), button->property(kTintSize).toInt(),
             themePartner(button->property(kTint).value<QColor>(), dark));
    });
}

void swapThemePairs(QWidget* root, bool nowDark) {
    if (!root)
        return;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    // findChildren leaves out the root itself.
    all.prepend(root);
    for (QWidget* w : all) {
        // Each widget once per brightness, also when two restyles overlap.
        const QVariant done = w->property(kSwappedFor);
        // A second pass for the same brightness would turn slate500 back into slate400. A widget
        // without a mark is taken to be still in the colours of the other brightness.
        if (done.isValid() && done.toBool() == nowDark)
            continue;
        w->setProperty(kSwappedFor, nowDark);
        if (auto* label = qobject_cast<StyledLabel*>(w)) {
            TextStyle style = label->style();
            if (style.color) {
                const QColor partner = themePartner(*style.color, nowDark);
                if (partner != *style.color) {
                    style.color = partner;
                    label->setStyle(style);
                }
            }
        }
        if (auto* icon = qobject_cast<AppIcon*>(w); icon && icon->color())
            icon->setColor(themePartner(*icon->color(), nowDark));
        // ThemePairStyled is no QObject, so qobject_cast cannot find it.
        if (auto* styled = dynamic_cast<ThemePairStyled*>(w))
            styled->swapThemePairs(nowDark);
    }
}

} // namespace qv::ui
