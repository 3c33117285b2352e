#pragma once

#include "platform/channels/method_channel.h"

namespace qv::casting {

// The channel to the native cast-window host.
inline channels::MethodChannel castingChannel() {
    return channels::MethodChannel(QStringLiteral("quorvantis.casting"));
}

} // namespace qv::casting
