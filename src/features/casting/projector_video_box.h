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

// "Playing on projector": takes the live screen's place in the go-live panel
// while a live video plays on at least one cast window, with the transport
// of that video fed by the position the windows report. It shows and hides
// itself; the panel follows its visibility.
class ProjectorVideoBox : public QWidget {
    Q_OBJECT
public:
    ProjectorVideoBox(state::Container& container, bool isDark, QWidget* parent = nullptr);

    // A live video (live background live) and at least one active display.
    bool wanted() const;
    media::ProjectorTransportBar* transportBar() const { return bar_; }
    bool loop() const { return loop_; }
    bool muted() const { return muted_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    state::Container& container_;
    media::ProjectorTransportBar* bar_;
    QString path_;
    bool loop_ = true;
    bool muted_ = false;
};

} // namespace qv::casting
