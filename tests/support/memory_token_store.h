#pragma once

#include "base/errors.h"
#include "core/services/auth/token_store.h"

#include <optional>

namespace qv::test {

// Secure storage kept in memory, with switches for the failures of a real one.
class MemoryTokenStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read() override {
        ++reads;
        if (failReads)
            throw Error("secure storage locked");
        // A copy: QCoro moves from a non-const lvalue that is co_returned.
        std::optional<QString> copy = value;
        co_return copy;
    }
    QCoro::Task<> write(QString v) override {
        ++writes;
        if (failWrites)
            throw Error("secure storage locked");
        value = std::move(v);
        co_return;
    }
    QCoro::Task<> remove() override {
        ++removes;
        value.reset();
        co_return;
    }

    std::optional<QString> value;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;
    int removes = 0;
};

} // namespace qv::test
