#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace qv::transcription {

// A rounded, outlined pill that holds a row of children and answers a tap (a
// left press and release inside it). The session controls are built of these.
class SessionPill : public QWidget {
    Q_OBJECT
public:
    explicit SessionPill(std::function<void()> onTap, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    // Taps as the operator would.
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
    bool hovered_ = false;
};

} // namespace qv::transcription
