#pragma once

#include "base/errors.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::transcription {

// The service refused a session start because the account already runs one on
// another device. Raised by SessionRepository::start; the operator then
// chooses to take over, follow or cancel.
class MultiDeviceConflict : public Error {
public:
    MultiDeviceConflict(std::optional<QString> deviceLabel, std::optional<QDateTime> startedAt);

    // The label of the device holding the running session, when the service said.
    const std::optional<QString>& deviceLabel() const { return deviceLabel_; }
    // When that session started, when the service gave a valid time.
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }

private:
    std::optional<QString> deviceLabel_;
    std::optional<QDateTime> startedAt_;
};

} // namespace qv::transcription
