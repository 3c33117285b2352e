#pragma once

#include "platform/delta/delta.h"

#include <limits>

namespace qv::delta {

// Walks an operation list in pieces of any length; past its end it yields an
// endless retain, which is how an unwritten tail of a change reads.
class OpCursor {
public:
    static constexpr qsizetype kEndless = std::numeric_limits<qsizetype>::max();

    explicit OpCursor(const std::vector<Op>& ops) : ops_(ops) {}

    bool hasNext() const { return index_ < ops_.size(); }
    qsizetype peekLength() const;
    Op::Kind peekKind() const;
    // The next piece of at most n units.
    Op next(qsizetype n = kEndless);

private:
    const std::vector<Op>& ops_;
    std::size_t index_ = 0;
    qsizetype offset_ = 0;
};

} // namespace qv::delta
