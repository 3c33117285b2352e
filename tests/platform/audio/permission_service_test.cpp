/*
 * Checks that on Linux both the status query and the request report the microphone as granted, and
 * that the status names reported in telemetry keep their exact spelling.
 */
#include "platform/audio/permission_service.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::audio::PermissionStatus;

TEST(SystemPermissionService, LinuxAlwaysGrantsTheMicrophone) {
    qv::audio::SystemPermissionService service;
    EXPECT_EQ(qv::test::run(service.microphoneStatus()), PermissionStatus::granted);
    EXPECT_EQ(qv::test::run(service.requestMicrophone()), PermissionStatus::granted);
}

TEST(SystemPermissionService, StatusNamesAsTelemetryReportsThem) {
    EXPECT_EQ(qv::audio::permissionStatusName(PermissionStatus::granted), "granted");
    EXPECT_EQ(qv::audio::permissionStatusName(PermissionStatus::denied), "denied");
}

} // namespace
