#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace qv::ui {

class HorizontalResizeGrip;

// An upper and a lower area with a row grip between them. The committed ratio
// is the share of the usable height (without the grip) given to the upper
// area, each area keeping at least 100 px; a drag moves a live ratio within
// 0.2..0.8 and hands it to onCommit once when it ends.
class ResizableColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFloor = 100;
    static constexpr double kMinDragRatio = 0.2;
    static constexpr double kMaxDragRatio = 0.8;

    struct Options {
        QWidget* top = nullptr;
        QWidget* bottom = nullptr;
        double ratio = 0.5;
        std::function<void(double ratio)> onCommit{};
    };

    explicit ResizableColumn(Options options, QWidget* parent = nullptr);

    // The committed ratio, as the owner's state has it now.
    void setRatio(double ratio);
    std::optional<double> liveRatio() const { return liveRatio_; }
    HorizontalResizeGrip* grip() const { return grip_; }
    // The upper area's height for the current size.
    double topHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void onGripResize(double dy);
    void onGripCommit();

    QWidget* top_;
    QWidget* bottom_;
    HorizontalResizeGrip* grip_;
    double ratio_;
    std::optional<double> liveRatio_;
    std::function<void(double)> onCommit_;
};

// The upper height of a split of `available` px (the grip's 8 px included):
// share x usable, kept 100 px from both ends.
double splitTopHeight(double available, double share);

} // namespace qv::ui
