/*
 * Asks the host for its displays over the casting channel and turns the reply into a list without
 * the primary one. Exceptions on the way are reported and end in an empty list, so a caller cannot
 * tell a failure from having no extended display.
 */
#include "features/casting/casting_service.h"

#include "base/async/spawn.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/casting/casting_channel.h"

namespace qv::casting {

namespace {

// A null reply means no displays, while any other reply that is not an array throws.
std::vector<DisplayInfo> parseDisplays(const Json& reply) {
    std::vector<DisplayInfo> displays;
    if (reply.is_null())
        return displays;
    if (!reply.is_array())
        throw FormatError(QStringLiteral("getDisplays did not answer a list"));
    for (const Json& entry : reply) {
        if (!entry.is_object())
            continue;
        // Only a boolean true marks the primary; an entry without the key, or with another type
        // there, is kept.
        const auto primary = entry.find("isPrimary");
        if (primary != entry.end() && primary->is_boolean() && primary->get<bool>())
            continue;
        displays.push_back(DisplayInfo::fromMap(entry));
    }
    return displays;
}

} // namespace

QCoro::Task<std::vector<DisplayInfo>> CastingService::enumerateExtendedDisplays() {
    try {
        channels::MethodChannel channel = castingChannel();
        const Json reply = co_await channel.invokeMethod(QStringLiteral("getDisplays"), Json());
        co_return parseDisplays(reply);
    } catch (...) {
        // Spawned because co_await is not allowed inside a catch block.
        spawn(AppErrorHandler::report(QString::fromLatin1(report_codes::kPresenterListDisplays),
                                      std::current_exception(),
                                      QStringLiteral("CastingService.enumerate native invoke")));
    }
    co_return std::vector<DisplayInfo>{};
}

const state::Provider<std::shared_ptr<CastingService>>
    castingServiceProvider("castingServiceProvider",
                           [](state::Ref&) { return std::make_shared<CastingService>(); });

} // namespace qv::casting
