#pragma once

// The whole-window screen of a following device at "/follow/display": what
// the presenting device has live, drawn by the one screen renderer from the
// state that the follow subscriber keeps up to date. Opening it starts
// following (once per account); while shown it keeps the display awake and
// titles the window "QuorVantis LIVE"; Escape goes back to the console.

#include "platform/state/container.h"

#include <QString>
#include <QWidget>

namespace qv::router {
class Router;
}

namespace qv::live_output {
class DisplayScreen;
struct DisplayScreenInputs;
} // namespace qv::live_output

namespace qv::follow {

class FollowDisplayPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kWaiting = "Waiting for the presenter to go live…";
    // In its place while a video plays on the presenter's outputs, which a
    // follower cannot show (a file of sound alone shows the background alone,
    // as the outputs do).
    static constexpr const char* kVideoPlaying = "A video is playing on the projector";
    static constexpr const char* kTitle = "QuorVantis LIVE";

    FollowDisplayPage(router::Router& router, state::Container& container,
                      QWidget* parent = nullptr);
    ~FollowDisplayPage() override;

    live_output::DisplayScreen* screen() const { return screen_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QColor pageColor() const;

    router::Router& router_;
    state::Container& container_;
    live_output::DisplayScreen* screen_;
    state::Subscription wakeLock_;
    QString titleBefore_;
};

} // namespace qv::follow
