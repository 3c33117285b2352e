/*
 * Cuts an operation list into pieces: index_ is the current operation and offset_ how much of it
 * was already handed out. Only next moves them; the peeks just read.
 */
#include "platform/delta/op_cursor.h"

#include <algorithm>

namespace qv::delta {

qsizetype OpCursor::peekLength() const {
    if (!hasNext())
        return kEndless;
    return ops_[index_].length() - offset_;
}

Op::Kind OpCursor::peekKind() const {
    return hasNext() ? ops_[index_].kind : Op::Kind::Retain;
}

Op OpCursor::next(qsizetype n) {
    if (!hasNext())
        return Op::retain(n);
    const Op& op = ops_[index_];
    const qsizetype start = offset_;
    // A piece never spans two operations: with length 5 and offset 3, next(4) takes 2 and moves on
    // to the next operation.
    const qsizetype take = std::min(n, op.length() - start);
    offset_ += take;
    if (offset_ >= op.length()) {
        ++index_;
        offset_ = 0;
    }
    switch (op.kind) {
    case Op::Kind::Delete:
        return Op::remove(take);
    case Op::Kind::Retain:
        return Op::retain(take, op.attributes);
    case Op::Kind::InsertEmbed:
        return op;
    case Op::Kind::InsertText:
        break;
    }
    return Op::insertText(op.text.mid(start, take), op.attributes);
}

} // namespace qv::delta
