#pragma once

#include "base/errors.h"

#include <filesystem>
#include <system_error>

namespace qv::media {

// A failure of the file system, with the operating system's error code (errno).
class FileSystemError : public Error {
public:
    FileSystemError(const QString& message, int code) : Error(message), code_(code) {}
    int code() const { return code_; }

    static FileSystemError from(const std::error_code& ec, const QString& path) {
        return FileSystemError(QString::fromStdString(ec.message()) + QStringLiteral(" (") + path +
                                   QStringLiteral(")"),
                               ec.value());
    }

private:
    int code_;
};

} // namespace qv::media
