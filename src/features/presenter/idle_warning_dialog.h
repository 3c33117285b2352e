#pragma once

#include "core/ui/ink.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;

namespace qv {
class Timer;
}

namespace qv::presenter {

// Asks whether the operator is still there after a long silence, counting
// down two minutes in one-second steps; at the end it stops the transcription
// itself. Only its buttons (or the countdown) close it.
class IdleWarningDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSeconds = 120;
    static constexpr int kRedFrom = 30;
    static constexpr auto kTitle = "Are you still there?";
    static constexpr auto kBody =
        "No speech detected for 3 minutes. Transcription will stop automatically in:";

    IdleWarningDialog(std::function<void()> onContinue, std::function<void()> onStop,
                      QWidget* parent = nullptr);

    // What the end of the countdown runs instead of the stop callback: a
    // stop nobody pressed, which must be told to whoever comes back.
    void setOnTimeout(std::function<void()> onTimeout) { onTimeout_ = std::move(onTimeout); }

    int remaining() const { return remaining_; }
    QLabel* timeLabel() const { return time_; }
    // 120 -> "02:00", 59 -> "00:59".
    static QString formatTime(int seconds);
    // What the notice left by a countdown that ran out at `stoppedAt` says.
    static QString unattendedStopText(const QDateTime& stoppedAt);
    // Sky while there is time, red in the last half minute.
    static ui::Ink timeColor(int seconds);

    void pressContinue();
    void pressStop();
    // Closes without an answer: the warning went away by itself (speech came
    // back, or the session stopped elsewhere).
    void closeQuietly();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void showRemaining();
    // Closes, then runs the callback (this may be gone by then).
    void finish(const std::function<void()>& callback);

    std::function<void()> onContinue_;
    std::function<void()> onStop_;
    std::function<void()> onTimeout_;
    int remaining_ = kSeconds;
    Timer* timer_;
    QLabel* time_;
    bool closing_ = false;
};

} // namespace qv::presenter
