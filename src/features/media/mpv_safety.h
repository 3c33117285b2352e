#pragma once

// How every libmpv player of this program opens outside files: only an
// existing regular file, by its absolute path as one argument of the command
// list (never through a command string), with configuration files, scripts,
// URL loaders and references to other files or the network turned off
// (video::applySafeOptions, set on every engine that video::PendingEngine makes).

#include <QString>
#include <QtGlobal>

struct mpv_handle;

namespace qv::media {

// The absolute path of an existing regular file; ArgumentError otherwise.
QString checkedVideoFile(const QString& path);

// Queues "loadfile" with the path as one argument (the engine's answer comes
// as the command reply event with `reply` as its user data); mpv's result code.
int loadVideoFile(mpv_handle* mpv, const QString& absolutePath, quint64 reply = 0);

} // namespace qv::media
