#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace qv::ui {
class IconTapButton;
class StyledLabel;
} // namespace qv::ui

namespace qv::console_panels {

// Previous and next buttons around "n / m" (preview) or "n/m" (live). A
// button without an action is dimmed and takes no taps.
class PagePager : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLeftIcon =
        QStringLiteral("assets/images/icons/mingcute--left-line.svg");
    static inline const QString kRightIcon =
        QStringLiteral("assets/images/icons/mingcute--right-line.svg");

    struct Options {
        int page = 0;
        int count = 0;
        std::function<void()> onPrevious{};
        std::function<void()> onNext{};
        QString separator = QStringLiteral(" / ");
        int iconSize = 20;
    };

    explicit PagePager(Options options, QWidget* parent = nullptr);

    QString text() const;
    ui::IconTapButton* previousButton() const { return previous_; }
    ui::IconTapButton* nextButton() const { return next_; }

private:
    ui::IconTapButton* previous_;
    ui::StyledLabel* label_;
    ui::IconTapButton* next_;
};

} // namespace qv::console_panels
