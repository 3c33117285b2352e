#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {

class TokenStore;

// Keeps the session token in secure storage. Storage failures never surface:
// a failed read counts as no token, a failed write leaves the session working
// for this run only. The token itself is never printed.
class AuthService {
public:
    static constexpr const char* kTokenKey = "teauiplcsa_xask_yabfe";
    static constexpr const char* kStorageService = "QuorVantis";
    static constexpr int kReadTimeoutMs = 5'000;

    explicit AuthService(std::shared_ptr<TokenStore> store);

    // The stored token or nothing; bounded by 5 s.
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<> writeToken(QString token);
    QCoro::Task<> clearToken();

private:
    std::shared_ptr<TokenStore> store_;
};

} // namespace qv
