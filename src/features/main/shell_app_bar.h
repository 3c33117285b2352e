#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace qv::ui {
class QuorvantisTooltip;
}

namespace qv::main_shell {

// A round icon button of the app bar, its icon in the bar's foreground colour.
class AppBarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr int kIconSize = 22;

    AppBarIconButton(QString iconAsset, const QString& tooltip, QWidget* parent = nullptr);

    const QString& iconAsset() const { return iconAsset_; }
    void setIconAsset(const QString& iconAsset);
    QString tooltipText() const;
    void setTooltipText(const QString& text);
    ui::QuorvantisTooltip* tooltip() const { return tooltip_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconAsset_;
    ui::QuorvantisTooltip* tooltip_;
};

// The product mark: the logo and the product's name; a tap refreshes the app
// info.
class ProductMark : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr auto kLogoAsset = "assets/images/logos/quorvantis-logo.svg";
    static constexpr int kLogoSize = 24;

    explicit ProductMark(QWidget* parent = nullptr);
    ui::QuorvantisTooltip* tooltip() const { return tooltip_; }
    QSize sizeHint() const override;
    // Where the logo is drawn.
    QRect logoRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::QuorvantisTooltip* tooltip_;
};

// The shell's app bar: menu button and product mark at the left, the page
// title centred, the actions at the right.
class ShellAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit ShellAppBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return title_; }
    // The theme button offers the other mode.
    void setDarkMode(bool dark);

    AppBarIconButton* menuButton() const { return menu_; }
    ProductMark* productMark() const { return mark_; }
    AppBarIconButton* resetButton() const { return reset_; }
    AppBarIconButton* fontDecreaseButton() const { return fontDecrease_; }
    AppBarIconButton* fontIncreaseButton() const { return fontIncrease_; }
    AppBarIconButton* settingsButton() const { return settings_; }
    AppBarIconButton* themeToggleButton() const { return themeToggle_; }
    // Where the title is drawn.
    QRect titleRect() const;

    QSize sizeHint() const override { return {800, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QString title_;
    AppBarIconButton* menu_;
    ProductMark* mark_;
    AppBarIconButton* reset_;
    AppBarIconButton* fontDecrease_;
    AppBarIconButton* fontIncrease_;
    AppBarIconButton* settings_;
    AppBarIconButton* themeToggle_;
};

} // namespace qv::main_shell
