#pragma once

// How every libmpv player of this program opens outside files: only an
// existing regular file, by its absolute path as one argument of the command
// list (never through a command string), with configuration files, scripts,
// URL loaders and references to other files or the network turned off.

#include <QString>

struct mpv_handle;

namespace qv::media {

// The absolute path of an existing regular file; ArgumentError otherwise.
QString checkedVideoFile(const QString& path);

// Set before mpv_initialize.
void applyLockedDownOptions(mpv_handle* mpv);

// "loadfile" with the path as one argument; mpv's result code.
int loadVideoFile(mpv_handle* mpv, const QString& absolutePath);

} // namespace qv::media
