#pragma once

#include "core/ui/ink.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Timer;
}
namespace qv::state {
class Container;
}
namespace qv::ui {
class AppIcon;
class BouncingDotsLoader;
class QuorvantisTooltip;
class StyledLabel;
class ToastCard;
} // namespace qv::ui

namespace qv::transcription {

// "01:02:03" (hours unbounded), "01:02" with the seconds hidden, every part
// "00" when no session runs.
QString formatSessionTime(qint64 elapsedMs, bool running, bool hideSeconds);

// The plain foreground of the session controls in each look.
ui::Ink sessionControlForeground();

// Starts and stops transcription and shows how long the session has run.
// Left pill: start/stop; right pill: the elapsed time, tap to hide seconds.
class SessionControlButton : public QWidget {
    Q_OBJECT
public:
    // Opens a location of the program (the follow display after a conflict);
    // without one the button asks the router of the view it sits in.
    using Navigate = std::function<void(const QString& location)>;

    static inline const QString kPlayIcon =
        QStringLiteral("assets/images/icons/mingcute--play-fill.svg");
    static inline const QString kStopIcon =
        QStringLiteral("assets/images/icons/mingcute--stop-circle-fill.svg");
    static constexpr QRgb kStopColor = 0xFFEF4444;
    static constexpr QRgb kReconnectingColor = 0xFFF59E0B;
    static constexpr int kTimeWidth = 62;
    static constexpr int kTickMs = 1000;

    SessionControlButton(state::Container& container, Navigate navigate, QWidget* parent = nullptr);
    ~SessionControlButton() override;

    bool running() const { return startedAt_.has_value(); }
    // A start is on its way: the left pill says so, shows the busy dots and
    // takes no tap until the start has ended, either way.
    bool starting() const { return starting_; }
    // The speech connection is being opened again (SessionReconnectingNote
    // says so); the left pill still stops the session.
    bool reconnecting() const { return reconnecting_; }
    QWidget* busySign() const;
    bool hideSeconds() const { return hideSeconds_; }
    bool tickerActive() const;
    QString startStopLabel() const;
    QString timeText() const;
    QWidget* startStopPill() const { return startStop_; }
    QWidget* timePill() const { return timePill_; }
    ui::QuorvantisTooltip* startStopTooltip() const { return startStopTip_; }
    ui::QuorvantisTooltip* timeTooltip() const { return timeTip_; }

    // What a tap on each pill does.
    QCoro::Task<> onTapStartStop();
    void toggleSeconds();

private:
    void refresh();
    void ensureTicker();
    QCoro::Task<> startWithChoices();
    QCoro::Task<> resolveConflict(std::optional<QString> label, std::optional<QDateTime> at);
    void showStartError(const QString& message);
    // Why the session stopped by itself, on the window until the operator
    // closes it or presses Start (the controller's notice is cleared then).
    void showStopNotice();
    void syncStopNotice();

    state::Container& container_;
    Navigate navigate_;
    std::optional<QDateTime> startedAt_;
    bool listening_ = false;
    bool starting_ = false;
    bool reconnecting_ = false;
    bool hideSeconds_ = false;
    bool rehydrateAsked_ = false;
    std::unique_ptr<Timer> ticker_;
    QWidget* startStop_;
    QWidget* timePill_;
    ui::AppIcon* icon_;
    ui::BouncingDotsLoader* busy_;
    ui::StyledLabel* label_;
    ui::StyledLabel* time_;
    ui::QuorvantisTooltip* startStopTip_;
    ui::QuorvantisTooltip* timeTip_;
    QPointer<ui::ToastCard> stopNotice_;
};

// "Reconnecting…" with busy dots, shown while a running session's speech
// connection is being opened again; hidden otherwise. The transcript panel
// puts it at the end of its microphone row, where it has room.
class SessionReconnectingNote : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Reconnecting\u2026");
    static constexpr QRgb kColor = 0xFFF59E0B;

    explicit SessionReconnectingNote(state::Container& container, QWidget* parent = nullptr);

    QString text() const;

private:
    ui::StyledLabel* label_;
};

} // namespace qv::transcription
