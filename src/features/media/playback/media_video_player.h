#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace qv::media {

class EnginePlayer;
class EngineVideoOutput;

// Plays one local video file in the console through the video engine,
// letterboxed on black. Its host decides muting and looping and binds a
// transport bar to the player that onReady hands over.
class MediaVideoPlayer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kUnavailable = QStringLiteral("Video unavailable");

    struct Options {
        QString path;
        bool muted = true;
        bool loop = false;
        std::function<void(EnginePlayer*)> onReady{};
    };

    explicit MediaVideoPlayer(Options options, QWidget* parent = nullptr);
    ~MediaVideoPlayer() override;

    // Applied to the player once it exists (neither is awaited).
    void setMuted(bool muted);
    void setLoop(bool loop);
    // Opens another file in the same player; hosts normally key the
    // component by path, so this is rare.
    void setPath(const QString& path);

    const QString& path() const { return options_.path; }
    bool muted() const { return options_.muted; }
    bool loop() const { return options_.loop; }
    bool failed() const { return failed_; }
    EnginePlayer* player() const { return player_.get(); }
    EngineVideoOutput* output() const { return output_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();
    void fail(const QString& error);
    void ready();
    void sizeOutput();

    Options options_;
    std::shared_ptr<EnginePlayer> player_;
    EngineVideoOutput* output_ = nullptr;
    bool failed_ = false;
    bool started_ = false;
};

} // namespace qv::media
