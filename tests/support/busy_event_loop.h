#pragma once

// Work queued on the event loop, one piece after another (4 ms each, a pause
// of 2 ms after every fifth), as a busy console keeps it: what is measured
// under it must not wait for the loop to be idle.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace qv::test {

class BusyEventLoop : public QObject {
public:
    ~BusyEventLoop() override { running_ = false; }
    void start() {
        running_ = true;
        post();
    }
    void stop() { running_ = false; }

private:
    void post() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!running_)
                    return;
                QElapsedTimer work;
                work.start();
                while (work.nsecsElapsed() < 4'000'000)
                    ;
                if (++pieces_ % 5 == 0)
                    QTimer::singleShot(2, this, [this] { post(); });
                else
                    post();
            },
            Qt::QueuedConnection);
    }
    bool running_ = false;
    int pieces_ = 0;
};

} // namespace qv::test
