/*
 * Names permission statuses and answers both microphone calls with granted at once, without asking
 * the user.
 */
#include "platform/audio/permission_service.h"

namespace qv::audio {

QString permissionStatusName(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        break;
    }
    // Anything but granted, even a value outside the enum, reads as denied.
    return QStringLiteral("denied");
}

QCoro::Task<PermissionStatus> SystemPermissionService::microphoneStatus() {
    co_return PermissionStatus::granted;
}

QCoro::Task<PermissionStatus> SystemPermissionService::requestMicrophone() {
    co_return PermissionStatus::granted;
}

} // namespace qv::audio
