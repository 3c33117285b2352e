/*
 * Turns cast operations into method calls to the native host, and the host's own calls into
 * callbacks. An outgoing method builds its arguments, awaits the reply and catches whatever is
 * thrown, so the caller sees false or a plain completion. Failures to open, close, start or stop
 * go to the error handler, while frame pushes, blackouts and the transport calls leave only a
 * debug line. Incoming calls come through the handler that the provider installs on the same
 * channel.
 */
#include "features/casting/cast_window_manager.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/casting/casting_channel.h"

namespace qv::casting {

namespace {

// Spawns the report instead of returning a task, because the callers are in catch blocks, where
// C++ does not allow co_await.
void reportFailure(const char* code, std::exception_ptr error, QString context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), std::move(error), std::move(context)));
}

// A bool, or false for null; FormatError for anything else.
bool boolReply(const Json& reply) {
    // There is no loose conversion: a reply of 1 does not count as true but throws, and the
    // calling method's catch block turns that into a report and the answer false.
    if (reply.is_null())
        return false;
    if (!reply.is_boolean())
        throw FormatError(QStringLiteral("expected a bool reply, got ") +
                          QString::fromUtf8(dumpJson(reply)));
    return reply.get<bool>();
}

// An optional argument of the host's calls: the value, or nullopt for a
// missing or null one; FormatError for another type.
template <typename T> std::optional<T> optionalArg(const Json& args, const char* key) {
    // Arguments that are not a map at all, null included, count as having no entries.
    if (!args.is_object())
        return std::nullopt;
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    bool fits = false;
    // The type is checked by hand so that nothing is converted silently. With qint64, for example,
    // 1500 passes while 1500.5 is refused instead of being cut to 1500.
    if constexpr (std::is_same_v<T, std::string>)
        fits = it->is_string();
    else if constexpr (std::is_same_v<T, bool>)
        fits = it->is_boolean();
    else
        fits = it->is_number_integer();
    if (!fits)
        throw FormatError(QStringLiteral("argument \"%1\" has the wrong type").arg(key));
    return it->get<T>();
}

// Both parameters are taken by value, so they live in the coroutine frame and stay valid while the
// call waits for its reply.
QCoro::Task<Json> invokeHost(QString method, Json arguments) {
    // A named local keeps the channel object alive in the frame until the reply has come.
    channels::MethodChannel channel = castingChannel();
    co_return co_await channel.invokeMethod(std::move(method), std::move(arguments));
}

Json displayArgs(const QString& displayId) {
    return Json{{"displayId", toStd(displayId)}};
}

} // namespace

QCoro::Task<bool> CastWindowManager::openOnDisplay(DisplayInfo display) {
    debugPrint(QStringLiteral("CastWindowManager.openOnDisplay → invokeMethod openCastWindow "
                              "displayId=") +
               display.id + QStringLiteral(" name=") + display.name);
    try {
        Json args{{"displayId", toStd(display.id)}, {"displayName", toStd(display.name)}};
        const Json reply = co_await invokeHost(QStringLiteral("openCastWindow"), args);
        debugPrint(QStringLiteral("CastWindowManager.openOnDisplay: native returned ") +
                   QString::fromUtf8(dumpJson(reply)));
        // Read inside the try block, so a reply of the wrong type is reported like a failed call.
        co_return boolReply(reply);
    } catch (...) {
        reportFailure(report_codes::kPresenterCastWindowOpen, std::current_exception(),
                      QStringLiteral("openCastWindow native invoke for ") + display.name);
    }
    // Reached only after a failure, since the successful path has already returned the host's
    // answer.
    co_return false;
}

QCoro::Task<> CastWindowManager::closeForDisplay(QString displayId) {
    try {
        Json args = displayArgs(displayId);
        co_await invokeHost(QStringLiteral("closeCastWindow"), std::move(args));
    } catch (...) {
        reportFailure(report_codes::kPresenterCastWindowClose, std::current_exception(),
                      QStringLiteral("closeCastWindow native invoke"));
    }
}

QCoro::Task<> CastWindowManager::closeAll() {
    try {
        co_await invokeHost(QStringLiteral("closeAll"), Json());
    } catch (...) {
        reportFailure(report_codes::kPresenterCastWindowsCloseAll, std::current_exception(),
                      QStringLiteral("closeAll cast windows native invoke"));
    }
}

QCoro::Task<> CastWindowManager::pushCastFrame(QString displayId, QByteArray rgba, int width,
                                               int height) {
    try {
        // The pixels travel as a named byte buffer beside the JSON map, which carries only the id
        // and the size. Moving the array hands over this coroutine's reference to the shared data.
        channels::MethodCall call{
            QStringLiteral("pushCastFrame"),
            Json{{"displayId", toStd(displayId)}, {"width", width}, {"height", height}},
            {{QStringLiteral("rgba"), std::move(rgba)}}};
        // Calls the channel directly, because invokeHost() takes JSON arguments only and has no
        // place for the buffer.
        channels::MethodChannel channel = castingChannel();
        co_await channel.invoke(std::move(call));
    } catch (...) {
        // Logged only: this runs for each frame and display, so a report here would repeat with
        // every frame sent to a failing window.
        debugPrint(QStringLiteral("CastWindowManager.pushCastFrame(") + displayId +
                   QStringLiteral(") failed: ") + describeException(std::current_exception()));
    }
}

QCoro::Task<bool> CastWindowManager::videoGoLive(QString displayId, QString path, bool background,
                                                 int dimPct) {
    try {
        Json args{{"displayId", toStd(displayId)},
                  {"path", toStd(path)},
                  {"background", background},
                  {"dimPct", dimPct}};
        const Json reply = co_await invokeHost(QStringLiteral("videoGoLive"), args);
        // As in openOnDisplay(), a null reply gives false without a report, while one of another
        // type is reported first.
        co_return boolReply(reply);
    } catch (...) {
        reportFailure(report_codes::kPresenterCastVideoStart, std::current_exception(),
                      QStringLiteral("videoGoLive native invoke for ") + displayId);
    }
    co_return false;
}

QCoro::Task<> CastWindowManager::videoStop(QString displayId) {
    try {
        Json args = displayArgs(displayId);
        co_await invokeHost(QStringLiteral("videoStop"), std::move(args));
    } catch (...) {
        reportFailure(report_codes::kPresenterCastVideoStop, std::current_exception(),
                      QStringLiteral("videoStop native invoke for ") + displayId);
    }
}

QCoro::Task<> CastWindowManager::videoBlackout(QString displayId, QString variant) {
    try {
        Json args{{"displayId", toStd(displayId)}, {"variant", toStd(variant)}};
        co_await invokeHost(QStringLiteral("videoBlackout"), args);
    } catch (...) {
        debugPrint(QStringLiteral("CastWindowManager.videoBlackout(") + displayId +
                   QStringLiteral(") failed: ") + describeException(std::current_exception()));
    }
}

QCoro::Task<> CastWindowManager::bestEffort(QString method, Json arguments) {
    try {
        // The method name is copied and not moved, because the catch block still needs it for the
        // log line.
        co_await invokeHost(method, std::move(arguments));
    } catch (...) {
        debugPrint(QStringLiteral("CastWindowManager.") + method + QStringLiteral(" failed: ") +
                   describeException(std::current_exception()));
    }
}

// Arguments are read before the callback is checked, so a value of the wrong type throws even when
// no callback is set. An unknown method is ignored and answered with null, the same as a handled
// one.
QCoro::Task<Json> CastWindowManager::handleNativeCall(channels::MethodCall call) {
    const Json& args = call.arguments;
    if (call.method == QLatin1String("videoError")) {
        const auto id = optionalArg<std::string>(args, "displayId");
        const auto message = optionalArg<std::string>(args, "message");
        // Missing values do not stop the error from getting through: the id becomes an empty
        // string and the message a general text.
        if (onVideoError)
            onVideoError(id ? fromStd(*id) : QString(),
                         message ? fromStd(*message) : QStringLiteral("Unsupported video format"));
    } else if (call.method == QLatin1String("videoNoPicture")) {
        const auto id = optionalArg<std::string>(args, "displayId");
        const auto path = optionalArg<std::string>(args, "path");
        // Needs both values, unlike the other two calls: without an id or a path the call is
        // dropped.
        if (onVideoNoPicture && id && path)
            onVideoNoPicture(fromStd(*id), fromStd(*path));
    } else if (call.method == QLatin1String("videoPosition")) {
        const auto id = optionalArg<std::string>(args, "displayId");
        const auto position = optionalArg<qint64>(args, "positionMs");
        const auto duration = optionalArg<qint64>(args, "durationMs");
        const auto playing = optionalArg<bool>(args, "playing");
        // Missing values fall back to zero and false. With only displayId "2" and positionMs 1500,
        // the callback gets "2", 1500, 0 and false.
        if (onVideoPosition)
            onVideoPosition(id ? fromStd(*id) : QString(), position.value_or(0),
                            duration.value_or(0), playing.value_or(false));
    }
    co_return Json();
}

const state::Provider<std::shared_ptr<CastWindowManager>>
    castWindowManagerProvider("castWindowManagerProvider", [](state::Ref& ref) {
        auto manager = std::make_shared<CastWindowManager>();
        // The channel's handler holds the manager weakly, so an installed handler does not keep it
        // alive.
        std::weak_ptr<CastWindowManager> weak = manager;
        castingChannel().setMethodCallHandler(
            [weak](channels::MethodCall call) -> QCoro::Task<Json> {
                // The lock gives a strong reference that stays in this coroutine's frame until the
                // call has been handled. Once the manager is gone, calls are answered with null.
                auto self = weak.lock();
                if (!self)
                    co_return Json();
                co_return co_await self->handleNativeCall(std::move(call));
            });
        // The captured pointer keeps the manager alive until disposal, which sends the close
        // request without waiting for its reply.
        ref.onDispose([manager] { spawn(manager->closeAll()); });
        return manager;
    });

} // namespace qv::casting
