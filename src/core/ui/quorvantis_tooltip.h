#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qv {
class Timer;
}

namespace qv::ui {

// Where a tooltip of the given size goes for a target rectangle inside a
// window: centred under the target (24 below its centre) when it fits,
// else above it; kept 8 px inside the window.
QRect tooltipGeometry(const QRect& target, const QSize& bubble, const QSize& window);

// The bubble itself: the theme's tooltip look, plain text wrapped at
// maxWidth.
class TooltipBubble : public QWidget {
    Q_OBJECT
public:
    TooltipBubble(QString message, int maxWidth, QWidget* parent);
    QString message() const { return message_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;
    QString message_;
    int maxWidth_;
};

// A hover-only tooltip on a target widget: shown after 400 ms of hovering,
// for at most 2 s; a press or leaving the target hides it.
class QuorvantisTooltip : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 320;

    // Attaches a tooltip to the target (owned by it).
    static QuorvantisTooltip* attach(QWidget* target, const QString& message,
                                     int maxWidth = kMaxWidth);
    ~QuorvantisTooltip() override;

    void setMessage(const QString& message);
    QString message() const { return message_; }
    bool isShowing() const { return bubble_ != nullptr; }
    TooltipBubble* bubble() const { return bubble_; }

    // Shows at once (as the wait would); used by the gallery.
    void showNow();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuorvantisTooltip(QWidget* target, QString message, int maxWidth);

    QWidget* target_;
    QString message_;
    int maxWidth_;
    Timer* waitTimer_;
    Timer* showTimer_;
    QPointer<TooltipBubble> bubble_;
};

} // namespace qv::ui
