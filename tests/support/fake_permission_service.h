#pragma once

#include "platform/audio/permission_service.h"

namespace qv::test {

// A microphone permission that answers as the test says and counts the asks.
class FakePermissionService final : public audio::PermissionService {
public:
    audio::PermissionStatus status = audio::PermissionStatus::denied;
    audio::PermissionStatus requestAnswer = audio::PermissionStatus::denied;
    int statusCalls = 0;
    int requests = 0;

    QCoro::Task<audio::PermissionStatus> microphoneStatus() override {
        ++statusCalls;
        co_return status;
    }
    QCoro::Task<audio::PermissionStatus> requestMicrophone() override {
        ++requests;
        status = requestAnswer;
        co_return requestAnswer;
    }
};

} // namespace qv::test
