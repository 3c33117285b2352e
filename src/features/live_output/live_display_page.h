#pragma once

// The full-window page at "/live-display" for a second screen. No live
// content reaches it on this platform (the projectors get the cast windows,
// NDI and follow mode), so it waits: black, "Waiting for presenter…", and for
// its first 5 seconds, or until a tap, a hint about full screen. It keeps the
// display awake while open and hides the pointer.

#include <QWidget>
#include <memory>

namespace qv {
class Timer;
}

namespace qv::live_output {

class LiveDisplayPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWaiting = "Waiting for presenter…";
    static constexpr const char* kHint = "Press F11 or tap to go fullscreen";
    static constexpr int kHintMs = 5000;

    explicit LiveDisplayPage(QWidget* parent = nullptr);
    ~LiveDisplayPage() override;

    bool showHint() const { return showHint_; }
    // Where the hint's pill is drawn in the page's own pixels (empty when
    // the hint is gone).
    QRectF hintRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _goFullscreen();

    bool showHint_ = true;
    std::unique_ptr<Timer> hintTimer_;
};

} // namespace qv::live_output
