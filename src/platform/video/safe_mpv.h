#pragma once

// The rules every libmpv player of the program follows: no user
// configuration, scripts or URL loaders, only existing regular local files,
// and file paths passed as one argument of a command list.

#include <QString>

struct mpv_handle;

namespace qv::video {

// Sets the options that keep outside configuration and code out of a player
// (before mpv_initialize).
void applySafeOptions(mpv_handle* mpv);

// True for an existing regular file (links resolved); anything else is never
// handed to the engine.
bool isPlayableFile(const QString& path);

// Queues the loading of an existing regular file with the argument-list
// command; false when the path is refused or the engine refuses the command.
bool loadFile(mpv_handle* mpv, const QString& path);

// libmpv refuses to start under any other numeric locale.
void useNumericCLocale();

} // namespace qv::video
