#pragma once

// What a window really painted, each time it painted: after every paint event
// of the window the pixels it left are read back (on the offscreen platform a
// grab of a window reads its backing store, the picture its paints wrote) and
// handed over with the steady clock's time at the end of the paint.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qv::test {

class PaintedFrames : public QObject {
public:
    using Handler = std::function<void(qint64 paintedAtNs, const QImage& pixels)>;
    PaintedFrames(QWidget* window, Handler handler);
    ~PaintedFrames() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Handler handler_;
    bool painting_ = false;
};

// The steady clock in nanoseconds, the clock the stand-in NDI runtime stamps
// its frames with.
qint64 steadyNs();

} // namespace qv::test
