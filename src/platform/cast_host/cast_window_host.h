#pragma once

// The native side of the "quorvantis.casting" channel on this platform: one
// frameless full-screen window per chosen QScreen, showing the frames the
// application pushes and playing a video under them with libmpv.

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>
#include <map>

class QScreen;

namespace qv::cast_host {

class CastWindow;

class CastWindowHost : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannel = "quorvantis.casting";
    // Frames larger than this on a side are refused.
    static constexpr int kMaxFrameSide = 8192;

    CastWindowHost();
    // Closes every window and removes the channel's handler if it is ours.
    ~CastWindowHost() override;

    // Answers the channel's calls from now on.
    void install();

    QCoro::Task<Json> handle(channels::MethodCall call);

    // The open window of a display (tests and diagnostics).
    CastWindow* window(const QString& displayId) const;
    static QString displayId(const QScreen* screen);

private:
    Json displays() const;
    bool open(const QString& id);
    void close(const QString& id);
    void closeAll();
    void push(const channels::MethodCall& call);
    bool goLive(const Json& arguments);
    void reportToApplication(QString method, Json arguments);
    QScreen* screenOf(const QString& id) const;

    std::map<QString, QPointer<CastWindow>> windows_;
    bool installed_ = false;
};

// The program's one host, made and installed once (start-up step).
void installCastWindowHost();

} // namespace qv::cast_host
