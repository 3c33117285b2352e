#pragma once

// The rules every libmpv player of the program follows: no user
// configuration, scripts or URL loaders (applySafeOptions, platform/video/
// mpv_start.h), only existing regular local files, and file paths passed as
// one argument of a command list.

#include <QString>

struct mpv_handle;

namespace qv::video {

// True for an existing regular file (links resolved); anything else is never
// handed to the engine.
bool isPlayableFile(const QString& path);

// Queues the loading of an existing regular file with the argument-list
// command (its answer comes as the command reply event with `reply`); false
// when the path is refused or the engine refuses the command.
bool loadFile(mpv_handle* mpv, const QString& path, quint64 reply = 0);

// libmpv refuses to start under any other numeric locale.
void useNumericCLocale();

} // namespace qv::video
