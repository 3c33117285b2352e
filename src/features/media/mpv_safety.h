#pragma once

// How every libmpv player of this program opens outside files: only an
// existing regular file, by its absolute path as one argument of the command
// list (never through a command string), with configuration files, scripts,
// URL loaders and references to other files or the network turned off
// (video::applySafeOptions, set on every engine that video::PendingEngine makes).

#include <QByteArray>
#include <QString>
#include <vector>

namespace qv::media {

// The absolute path of an existing regular file; ArgumentError otherwise.
QString checkedVideoFile(const QString& path);

// "loadfile" with the path as one argument, for an engine's command list.
std::vector<QByteArray> loadVideoCommand(const QString& absolutePath);

} // namespace qv::media
