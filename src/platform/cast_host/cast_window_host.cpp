/*
 * Carries out the casting channel's calls on a set of output windows keyed by display id, and
 * reports the windows' video events back to the application. A call arrives in handle through the
 * installed handler, has its arguments checked, and then goes to the window its display id names;
 * a control for a display with no open window does nothing. The map holds guarded pointers, so an
 * entry can outlast its window and then reads as null. Ids are worked out afresh from the
 * connected screens, both for the list sent out and when a window is opened.
 */
#include "platform/cast_host/cast_window_host.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace qv::cast_host {

namespace {

// The result refers into the call or to the shared empty object, so the call must outlive it.
// Arguments that are not an object count as empty, and each required one is then reported as
// missing.
const Json& argumentsOf(const channels::MethodCall& call) {
    static const Json empty = Json::object();
    return call.arguments.is_object() ? call.arguments : empty;
}

// No conversion is tried: a number under the key is refused just like a missing key.
QString textArg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string())
        throw ArgumentError(QStringLiteral("argument \"%1\" must be a text").arg(key));
    return fromStd(it->get<std::string>());
}

bool boolArg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_boolean())
        throw ArgumentError(QStringLiteral("argument \"%1\" must be a bool").arg(key));
    return it->get<bool>();
}

// Accepts only a value stored as an integer: 5 passes, 5.0 is a floating-point value and is
// refused.
qint64 intArg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number_integer())
        throw ArgumentError(QStringLiteral("argument \"%1\" must be an integer").arg(key));
    return it->get<qint64>();
}

// The match is exact and case-sensitive; there is no fallback variant.
Blackout blackoutOf(const QString& variant) {
    if (variant == QLatin1String("white"))
        return Blackout::white;
    if (variant == QLatin1String("black"))
        return Blackout::black;
    if (variant == QLatin1String("live"))
        return Blackout::live;
    if (variant == QLatin1String("clear"))
        return Blackout::clear;
    throw ArgumentError(QStringLiteral("unknown blackout variant ") + variant);
}

// Qt gives the geometry in device-independent units. Only widthPx and heightPx are turned into
// pixels, so a width of 1536 at ratio 1.25 is sent as 1920; the place and the visible size stay
// unscaled.
Json displayMap(const QScreen* screen) {
    const QRect geometry = screen->geometry();
    const QRect visible = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    const QString model = screen->model().trimmed();
    // The model goes first when it adds something: "Projector" on "HDMI-1" reads "Projector
    // (HDMI-1)". An empty model, or one equal to the screen's name, leaves the name alone.
    const QString name = model.isEmpty() || model == screen->name()
                             ? screen->name()
                             : model + QStringLiteral(" (") + screen->name() + QLatin1Char(')');
    Json entry = Json::object();
    entry["id"] = toStd(CastWindowHost::displayId(screen));
    entry["name"] = toStd(name);
    entry["widthPx"] = std::lround(geometry.width() * ratio);
    entry["heightPx"] = std::lround(geometry.height() * ratio);
    entry["x"] = static_cast<double>(geometry.x());
    entry["y"] = static_cast<double>(geometry.y());
    entry["visibleWidth"] = static_cast<double>(visible.width());
    entry["visibleHeight"] = static_cast<double>(visible.height());
    entry["isPrimary"] = screen == QGuiApplication::primaryScreen();
    return entry;
}

// Takes the call by value, so that the coroutine owns it after reportToApplication has returned.
QCoro::Task<> deliver(channels::MethodCall call) {
    co_await channels::MethodChannel::invokeOnApplication(
        QString::fromLatin1(CastWindowHost::kChannel), std::move(call));
}

} // namespace

// A window goes with its screen, but only once control is back in the event loop. Its map entry
// stays; the guarded pointer in it turns null, and opening the same id later overwrites it.
CastWindowHost::CastWindowHost() {
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
        for (const auto& [id, window] : windows_)
            if (window && window->targetScreen() == screen)
                window->deleteLater();
    });
}

// A host that was never installed leaves the channel alone, since the handler there may belong to
// another one.
CastWindowHost::~CastWindowHost() {
    closeAll();
    if (installed_)
        channels::MethodChannel::setCallHandler(QString::fromLatin1(kChannel), {});
}

void CastWindowHost::install() {
    installed_ = true;
    // Guarded, because the channel can hold or be running a copy of this handler when the host is
    // destroyed. A call that comes after that fails as if the channel had no handler.
    channels::MethodChannel::setCallHandler(
        QString::fromLatin1(kChannel),
        [self = QPointer<CastWindowHost>(this)](channels::MethodCall call) -> QCoro::Task<Json> {
            if (!self)
                throw channels::MissingHandlerError(QStringLiteral("the cast host is gone"));
            co_return co_await self->handle(std::move(call));
        });
}

namespace {

// A screen's name with its place on the desktop.
QString placedName(const QScreen* screen) {
    // The format is name@WxH+x+y, for example "HDMI-1@1920x1080+1920+0" for a screen to the right
    // of another one.
    const QRect g = screen->geometry();
    const QString name = screen->name().isEmpty() ? QStringLiteral("screen") : screen->name();
    return QStringLiteral("%1@%2x%3+%4+%5")
        .arg(name)
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
}

} // namespace

QString CastWindowHost::displayId(const QScreen* screen) {
    // Names repeat (every screen of a multi-screen X server is "screen"), so
    // the name alone cannot key a display. A serial that no other screen
    // shares survives a rearranged layout; otherwise the name and place tell
    // the screens apart (with their order among screens placed alike, as the
    // separate screens of one X server all start at 0,0), which holds while
    // the layout stays.
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QString serial = screen->serialNumber().trimmed();
    if (!serial.isEmpty()) {
        int sharing = 0;
        // The screen itself is in the list, so a count of 1 means that no other screen has this
        // serial.
        for (const QScreen* other : screens)
            sharing += other->serialNumber().trimmed() == serial;
        if (sharing == 1)
            return QStringLiteral("%1#%2").arg(screen->model().trimmed(), serial);
    }
    const QString placed = placedName(screen);
    // Two screens that both read "screen@1920x1080+0+0" get "#1" and "#2" in list order; a lone
    // one gets no suffix. The loop runs on past the match because the total decides whether a
    // suffix is needed.
    int before = 0;
    int alike = 0;
    for (const QScreen* other : screens) {
        if (placedName(other) != placed)
            continue;
        ++alike;
        if (other == screen)
            before = alike;
    }
    return alike > 1 ? QStringLiteral("%1#%2").arg(placed).arg(before) : placed;
}

// Compares against freshly computed ids, so an id built from a name and place finds nothing once
// that screen has moved or changed size.
QScreen* CastWindowHost::screenOf(const QString& id) const {
    for (QScreen* screen : QGuiApplication::screens())
        if (displayId(screen) == id)
            return screen;
    return nullptr;
}

// Null both for an id never opened and for an entry whose window has been deleted.
CastWindow* CastWindowHost::window(const QString& displayId) const {
    const auto it = windows_.find(displayId);
    return it == windows_.end() ? nullptr : it->second.data();
}

// The call is a by-value parameter and so lives in the coroutine's frame, which keeps the
// references to its method and arguments valid. Most branches read their arguments before looking
// for the window, so a malformed call fails even when the display has none.
QCoro::Task<Json> CastWindowHost::handle(channels::MethodCall call) {
    const QString& method = call.method;
    const Json& args = argumentsOf(call);
    CastWindow* target = nullptr;
    const auto withWindow = [&] {
        target = window(textArg(args, "displayId"));
        return target;
    };
    if (method == QLatin1String("getDisplays"))
        co_return displays();
    if (method == QLatin1String("openCastWindow")) {
        // Called only for its check: a missing or non-text name fails the call, while the window
        // is keyed by the id alone.
        textArg(args, "displayName");
        co_return open(textArg(args, "displayId"));
    }
    if (method == QLatin1String("closeCastWindow"))
        close(textArg(args, "displayId"));
    else if (method == QLatin1String("closeAll"))
        closeAll();
    else if (method == QLatin1String("pushCastFrame"))
        push(call);
    else if (method == QLatin1String("videoGoLive"))
        co_return goLive(args);
    else if (method == QLatin1String("videoStop")) {
        if (withWindow())
            target->stopVideo();
    } else if (method == QLatin1String("videoBlackout")) {
        const Blackout blackout = blackoutOf(textArg(args, "variant"));
        if (withWindow())
            target->setBlackout(blackout);
    } else if (method == QLatin1String("videoPause") || method == QLatin1String("videoPlay")) {
        // A window without a video is passed over in silence, as is a display without a window.
        if (withWindow() && target->video())
            method == QLatin1String("videoPlay") ? target->video()->play()
                                                 : target->video()->pause();
    } else if (method == QLatin1String("videoSetLoop")) {
        const bool loop = boolArg(args, "loop");
        if (withWindow() && target->video())
            target->video()->setLoop(loop);
    } else if (method == QLatin1String("videoSeek")) {
        const qint64 position = intArg(args, "positionMs");
        const bool exact = boolArg(args, "exact");
        if (withWindow() && target->video())
            target->video()->seek(position, exact);
    } else if (method == QLatin1String("videoSetMuted")) {
        const bool muted = boolArg(args, "muted");
        if (withWindow() && target->video())
            target->video()->setMuted(muted);
    } else {
        throw channels::MissingHandlerError(QStringLiteral("unknown method ") + method);
    }
    co_return Json();
}

Json CastWindowHost::displays() const {
    Json list = Json::array();
    for (const QScreen* screen : QGuiApplication::screens())
        list.push_back(displayMap(screen));
    return list;
}

// An open window is shown again on its display rather than made twice. False means that no
// connected screen has this id or that the window did not come up there.
bool CastWindowHost::open(const QString& id) {
    if (CastWindow* existing = window(id))
        return existing->showOnScreen();
    QScreen* screen = screenOf(id);
    if (!screen)
        return false;
    auto* created = new CastWindow(id, screen);
    connect(created, &CastWindow::videoFailed, this,
            [this](const QString& displayId, const QString& message) {
                reportToApplication(
                    QStringLiteral("videoError"),
                    Json{{"displayId", toStd(displayId)}, {"message", toStd(message)}});
            });
    connect(created, &CastWindow::videoNoPicture, this,
            [this](const QString& displayId, const QString& path) {
                reportToApplication(QStringLiteral("videoNoPicture"),
                                    Json{{"displayId", toStd(displayId)}, {"path", toStd(path)}});
            });
    connect(created, &CastWindow::videoPosition, this,
            [this](const QString& displayId, qint64 position, qint64 duration, bool playing) {
                reportToApplication(QStringLiteral("videoPosition"),
                                    Json{{"displayId", toStd(displayId)},
                                         {"positionMs", position},
                                         {"durationMs", duration},
                                         {"playing", playing}});
            });
    // Entered before it is shown, so window() already finds it during showOnScreen. The assignment
    // also replaces a null entry left by a removed screen.
    windows_[id] = created;
    if (created->showOnScreen())
        return true;
    windows_.erase(id);
    delete created;
    return false;
}

// The window has no parent widget, so the host must delete it. If it is gone already, the delete
// does nothing and the stale entry is still removed.
void CastWindowHost::close(const QString& id) {
    const auto it = windows_.find(id);
    if (it == windows_.end())
        return;
    delete it->second.data();
    windows_.erase(it);
}

// The map is emptied before the first window is deleted, so nothing that runs during the deletions
// can find a half-destroyed window through it.
void CastWindowHost::closeAll() {
    auto windows = std::move(windows_);
    windows_.clear();
    for (auto& [id, window] : windows)
        delete window.data();
}

void CastWindowHost::push(const channels::MethodCall& call) {
    const Json& args = argumentsOf(call);
    const QString id = textArg(args, "displayId");
    const qint64 width = intArg(args, "width");
    const qint64 height = intArg(args, "height");
    const auto rgba = call.buffers.find(QStringLiteral("rgba"));
    if (rgba == call.buffers.end())
        throw ArgumentError(QStringLiteral("argument \"rgba\" must be a byte buffer"));
    // The side limits are tested first, which keeps the product at 8192 × 8192 × 4 = 268435456 at
    // most and makes the casts to int below lossless. Without the sign test, -1 by -1 would match
    // a buffer of 4 bytes. A 1920x1080 frame must have exactly 8294400; paintFrame reads the
    // buffer by these sizes without checking again.
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide ||
        rgba->second.size() != width * height * 4)
        throw ArgumentError(QStringLiteral("frame of %1 bytes does not fit %2x%3")
                                .arg(rgba->second.size())
                                .arg(width)
                                .arg(height));
    if (CastWindow* target = window(id))
        target->pushFrame(rgba->second, static_cast<int>(width), static_cast<int>(height));
}

// False tells the caller that no video plays: the display has no window or the file was refused.
// By then startVideo has dropped the former video too, so the window goes back to the pushed
// frames.
bool CastWindowHost::goLive(const Json& args) {
    const QString id = textArg(args, "displayId");
    const QString path = textArg(args, "path");
    const bool background = boolArg(args, "background");
    const qint64 dimPct = intArg(args, "dimPct");
    CastWindow* target = window(id);
    if (!target)
        return false;
    try {
        // Clamped while still 64 bits wide; narrowed first, a huge value could wrap round into the
        // valid range.
        target->startVideo(path, background, static_cast<int>(std::clamp<qint64>(dimPct, 0, 100)));
        return true;
    } catch (const Error& error) {
        debugPrint(QStringLiteral("cast host: video on ") + id + QStringLiteral(" refused: ") +
                   QString::fromUtf8(error.what()));
        return false;
    }
}

// Nobody waits for the outcome, so a MissingHandlerError from dispatch ends in the empty callback.
void CastWindowHost::reportToApplication(QString method, Json arguments) {
    channels::MethodCall call{std::move(method), std::move(arguments), {}};
    spawn(deliver(std::move(call)), [](std::exception_ptr) {
        // The application had no handler yet or refused the values.
    });
}

// Needs the QGuiApplication to exist: the constructor connects to it and the host becomes its
// child.
void installCastWindowHost() {
    // A child of the application, so its windows close before the application goes.
    static QPointer<CastWindowHost> host;
    if (host)
        return;
    host = new CastWindowHost;
    host->setParent(QCoreApplication::instance());
    host->install();
}

} // namespace qv::cast_host

#include "moc_cast_window_host.cpp"
