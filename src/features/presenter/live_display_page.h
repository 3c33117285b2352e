#pragma once

#include <QWidget>

namespace qv::ui {
class VirtualCanvas;
}

namespace qv::presenter {

// The full-screen live display ("/live-display"). It keeps the display awake
// for as long as it exists. The live screen's renderer is not built yet: the
// canvas shows a black screen that says so.
class LiveDisplayPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNotice = "The live display comes in a later version.";

    explicit LiveDisplayPage(QWidget* parent = nullptr);
    ~LiveDisplayPage() override;

    ui::VirtualCanvas* canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::VirtualCanvas* canvas_;
};

} // namespace qv::presenter
