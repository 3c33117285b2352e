#pragma once

#include "base/errors.h"
#include "core/services/auth/google_sign_in_facility.h"

namespace qv::test {

// The Google session facility as a test drives it: its events and stream
// errors are emitted by hand.
class FakeGoogleSignIn final : public GoogleSignInFacility {
    Q_OBJECT
public:
    QCoro::Task<> initialize(QString clientId) override {
        ++initializeCalls;
        lastClientId = clientId;
        if (failInitialize)
            throw Error("facility unavailable");
        co_return;
    }
    QCoro::Task<> disconnect() override {
        ++disconnectCalls;
        if (failDisconnect)
            throw Error("disconnect failed");
        co_return;
    }

    int initializeCalls = 0;
    int disconnectCalls = 0;
    bool failInitialize = false;
    bool failDisconnect = false;
    QString lastClientId;
};

} // namespace qv::test
