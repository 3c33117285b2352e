#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv::audio {

enum class PermissionStatus { granted, denied };

// "granted" or "denied", as telemetry reports it.
QString permissionStatusName(PermissionStatus status);

// The platform's microphone permission.
class PermissionService {
public:
    virtual ~PermissionService() = default;
    // What the platform says now, without asking the user.
    virtual QCoro::Task<PermissionStatus> microphoneStatus() = 0;
    // Asks for the microphone (the platform may ask the user) and gives the answer.
    virtual QCoro::Task<PermissionStatus> requestMicrophone() = 0;
};

// Linux has no per-application microphone permission: always granted.
class SystemPermissionService final : public PermissionService {
public:
    QCoro::Task<PermissionStatus> microphoneStatus() override;
    QCoro::Task<PermissionStatus> requestMicrophone() override;
};

} // namespace qv::audio
