#pragma once

#include <QString>
#include <QWidget>

namespace qv::state {
class Container;
}
namespace qv::media {
class ProjectorTransportBar;
}

namespace qv::casting {

// "Playing on projector" (or "on NDI feed"): takes the live screen's place in
// the go-live panel while a live video plays on a cast window or the NDI
// output, with the transport of that video fed by the reported position. It shows and hides
// itself; the panel follows its visibility.
class ProjectorVideoBox : public QWidget {
    Q_OBJECT
public:
    ProjectorVideoBox(state::Container& container, QWidget* parent = nullptr);

    // A live video (live background live), and a cast window or the NDI
    // output active.
    bool wanted() const;
    // "Playing on projector" while a cast window is active, else "Playing on
    // NDI feed".
    QString placeholder() const;
    media::ProjectorTransportBar* transportBar() const { return bar_; }
    bool loop() const { return loop_; }
    bool muted() const { return muted_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    bool castWindowActive() const;

    state::Container& container_;
    media::ProjectorTransportBar* bar_;
    QString path_;
    bool loop_ = true;
    bool muted_ = false;
};

} // namespace qv::casting
