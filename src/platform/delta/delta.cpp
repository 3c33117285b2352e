/*
 * Reads, builds and combines lists of insert, retain and delete operations. JSON passes through
 * readOp, which refuses a bad element by its index, and the operations are then held as given,
 * without merging. The builders go through push, which drops empty operations, merges neighbours
 * and keeps an insert ahead of a delete at the same place. slice and compose walk the lists with
 * OpCursor, cut operations to the lengths they need and push the pieces into a new list, so their
 * results are merged too.
 */
#include "platform/delta/delta.h"

#include "base/errors.h"
#include "platform/delta/json_equal.h"
#include "platform/delta/op_cursor.h"

#include <algorithm>
#include <limits>

namespace qv::delta {

namespace {

// Counts read from outside are each below half the range, but a list can hold
// any number of them: sums stop at the largest count instead of overflowing.
qsizetype addCounts(qsizetype a, qsizetype b) {
    constexpr qsizetype kMax = std::numeric_limits<qsizetype>::max();
    // Subtracting keeps the test itself from overflowing, given that b is not negative. With a =
    // kMax - 1 and b = 3, a is above kMax - 3 and the sum stops at kMax.
    return a > kMax - b ? kMax : a + b;
}

[[noreturn]] void refuse(std::size_t index, const char* why) {
    throw FormatError(QStringLiteral("Operation %1 of the rich text is not valid: %2")
                          .arg(index)
                          .arg(QString::fromUtf8(why)));
}

Json readAttributes(const Json& element, std::size_t index) {
    const auto it = element.find("attributes");
    // Missing and null attributes both read as an empty object, so later code can look keys up
    // without a test for null.
    if (it == element.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        refuse(index, "\"attributes\" is not an object");
    return *it;
}

qsizetype readCount(const Json& value, std::size_t index) {
    // Two counts at this limit still add up without overflow; longer sums rely on addCounts.
    const auto count = jsonWhole(value, 1, std::numeric_limits<qsizetype>::max() / 2);
    if (!count)
        refuse(index, "a retain or delete count is not a positive whole number");
    return static_cast<qsizetype>(*count);
}

Op readInsert(const Json& insert, const Json& attributes, std::size_t index) {
    if (insert.is_string()) {
        // An empty text inserts nothing; it is read and dropped, not refused.
        return Op::insertText(fromStd(insert.get<std::string>()), attributes);
    }
    if (insert.is_object() && !insert.empty())
        return Op::insertEmbed(insert, attributes);
    refuse(index, "\"insert\" is neither a text nor an embed object");
}

Op readOp(const Json& element, std::size_t index) {
    if (!element.is_object())
        refuse(index, "it is not an object");
    // Kinds are counted over all the keys first, so an element with both "insert" and "delete" is
    // refused instead of the order of the tests below picking one.
    int kinds = 0;
    for (const auto& [key, value] : element.items()) {
        if (key == "insert" || key == "retain" || key == "delete")
            ++kinds;
        else if (key != "attributes")
            refuse(index, "it has an unknown key");
    }
    if (kinds != 1)
        refuse(index, "it must hold exactly one of \"insert\", \"retain\" and \"delete\"");
    const Json attributes = readAttributes(element, index);
    if (element.contains("insert"))
        return readInsert(element["insert"], attributes, index);
    if (element.contains("retain")) {
        if (element["retain"].is_object())
            refuse(index, "retaining an embed is not supported");
        return Op::retain(readCount(element["retain"], index), attributes);
    }
    // readAttributes has already turned null into an empty object, so a delete with null or empty
    // attributes passes.
    if (!attributes.empty())
        refuse(index, "a delete carries attributes");
    return Op::remove(readCount(element["delete"], index));
}

bool sameAttributes(const Op& a, const Op& b) {
    return jsonEquals(a.attributes, b.attributes);
}

// Merges `op` into `last` when both are of a kind that merges; true when done.
bool mergeInto(Op& last, const Op& op) {
    if (last.kind != op.kind)
        return false;
    if (op.kind == Op::Kind::Delete) {
        last.count = addCounts(last.count, op.count);
        return true;
    }
    // Deletes have returned by now. The rest merge only with equal attributes, since one operation
    // holds a single set for its whole length.
    if (!sameAttributes(last, op))
        return false;
    if (op.kind == Op::Kind::InsertText) {
        last.text += op.text;
        return true;
    }
    if (op.kind == Op::Kind::Retain) {
        last.count = addCounts(last.count, op.count);
        return true;
    }
    // Two embeds stay apart even when they are equal, as an operation holds one embed object.
    return false;
}

} // namespace

Op Op::insertText(QString text, Json attributes) {
    Op op;
    op.kind = Kind::InsertText;
    op.text = std::move(text);
    op.attributes = std::move(attributes);
    return op;
}

Op Op::insertEmbed(Json embed, Json attributes) {
    Op op;
    op.kind = Kind::InsertEmbed;
    op.embed = std::move(embed);
    op.attributes = std::move(attributes);
    return op;
}

Op Op::retain(qsizetype count, Json attributes) {
    Op op;
    op.kind = Kind::Retain;
    op.count = count;
    op.attributes = std::move(attributes);
    return op;
}

Op Op::remove(qsizetype count) {
    Op op;
    op.kind = Kind::Delete;
    op.count = count;
    return op;
}

qsizetype Op::length() const {
    switch (kind) {
    case Kind::InsertText:
        return text.size();
    case Kind::InsertEmbed:
        return 1;
    case Kind::Retain:
    case Kind::Delete:
        return count;
    }
    return 0;
}

Json Op::toJson() const {
    Json out = Json::object();
    switch (kind) {
    case Kind::InsertText:
        out["insert"] = toStd(text);
        break;
    case Kind::InsertEmbed:
        out["insert"] = embed;
        break;
    case Kind::Retain:
        out["retain"] = count;
        break;
    case Kind::Delete:
        out["delete"] = count;
        break;
    }
    if (!attributes.empty())
        out["attributes"] = attributes;
    return out;
}

Delta Delta::fromJson(const Json& ops) {
    if (!ops.is_array())
        throw FormatError("The rich text is not a list of operations");
    std::vector<Op> read;
    read.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        Op op = readOp(ops[i], i);
        // Empty texts are dropped here, but i still counts them, so an error names the position in
        // the list as it was given.
        if (op.length() > 0)
            read.push_back(std::move(op));
    }
    return Delta(std::move(read));
}

Json Delta::toJson() const {
    Json out = Json::array();
    for (const Op& op : ops_)
        out.push_back(op.toJson());
    return out;
}

Delta& Delta::insert(const QString& text, const Json& attributes) {
    return push(Op::insertText(text, attributes));
}

Delta& Delta::insertEmbed(const Json& embed, const Json& attributes) {
    return push(Op::insertEmbed(embed, attributes));
}

Delta& Delta::retain(qsizetype count, const Json& attributes) {
    return push(Op::retain(count, attributes));
}

Delta& Delta::remove(qsizetype count) {
    return push(Op::remove(count));
}

Delta& Delta::push(Op op) {
    // Zero counts and empty texts stop here, so callers such as replaceChange can pass them
    // without a test of their own.
    if (op.length() <= 0)
        return *this;
    if (ops_.empty()) {
        ops_.push_back(std::move(op));
        return *this;
    }
    // An insert goes before a delete at the same place: one written form per change.
    if (op.isInsert() && ops_.back().kind == Op::Kind::Delete) {
        const auto at = ops_.end() - 1;
        // The new insert may continue the one ahead of the delete: pushing "b" to [insert "a",
        // delete 2] gives [insert "ab", delete 2]. The delete stays last, so a delete pushed next
        // still merges with it.
        if (at != ops_.begin() && mergeInto(*(at - 1), op))
            return *this;
        ops_.insert(at, std::move(op));
        return *this;
    }
    if (!mergeInto(ops_.back(), op))
        ops_.push_back(std::move(op));
    return *this;
}

qsizetype Delta::length() const {
    qsizetype total = 0;
    for (const Op& op : ops_)
        total = addCounts(total, op.length());
    return total;
}

bool Delta::isInsertsOnly() const {
    // An empty list passes as well, which lets Document::fromDelta turn it into the empty
    // document.
    return std::all_of(ops_.begin(), ops_.end(), [](const Op& op) { return op.isInsert(); });
}

Delta Delta::slice(qsizetype start, qsizetype end) const {
    Delta out;
    OpCursor cursor(ops_);
    qsizetype at = 0;
    while (at < end && cursor.hasNext()) {
        // What lies before start is read and thrown away, cut so that `at` lands on start. For
        // slice(2, 5) of "abcd" and an embed, "ab" is skipped, then "cd" and the embed are taken.
        if (at < start) {
            at += cursor.next(start - at).length();
            continue;
        }
        Op piece = cursor.next(end - at);
        at += piece.length();
        out.push(std::move(piece));
    }
    return out;
}

Delta Delta::compose(const Delta& other) const {
    Delta out;
    OpCursor a(ops_);
    OpCursor b(other.ops_);
    while (a.hasNext() || b.hasNext()) {
        // An insert of `other` uses up nothing of this list, so it goes out whole before any
        // lengths are compared.
        if (b.peekKind() == Op::Kind::InsertText || b.peekKind() == Op::Kind::InsertEmbed) {
            out.push(b.next());
            continue;
        }
        // Text deleted by this list is not there for `other` to act on, so the delete passes
        // through and b stays where it is.
        if (a.peekKind() == Op::Kind::Delete) {
            out.push(a.next());
            continue;
        }
        // Both sides now speak of the same characters and advance by the shorter length. With
        // "abc" here and retain 1, delete 1 in `other`, "a" is kept, "b" is dropped and "c" is
        // kept beyond the end of `other`, which gives "ac".
        const qsizetype n = std::min(a.peekLength(), b.peekLength());
        Op aOp = a.next(n);
        const Op bOp = b.next(n);
        if (bOp.kind == Op::Kind::Retain) {
            // Over a retain a null has to stay, because the key must still be removed from the
            // document the result is applied to. Over an insert the key can go at once.
            const bool aRetains = aOp.kind == Op::Kind::Retain;
            aOp.attributes = composeAttributes(aOp.attributes, bOp.attributes, aRetains);
            out.push(std::move(aOp));
        } else if (aOp.kind == Op::Kind::Retain) {
            out.push(bOp);
        }
        // An insert of `this` deleted by `other` leaves nothing.
    }
    return out.chop();
}

Delta& Delta::chop() {
    if (!ops_.empty() && ops_.back().kind == Op::Kind::Retain && ops_.back().attributes.empty())
        ops_.pop_back();
    return *this;
}

bool operator==(const Delta& a, const Delta& b) {
    // The lists are compared operation by operation, so the same text cut into different
    // operations is not equal.
    return jsonEquals(a.toJson(), b.toJson());
}

// With base {bold: true, color: "#f00"} and change {bold: null, italic: true} the result is
// {color, italic}; with keepNull it is {bold: null, color, italic}.
Json composeAttributes(const Json& base, const Json& change, bool keepNull) {
    Json out = Json::object();
    for (const auto& [key, value] : base.items()) {
        const auto changed = change.find(key);
        const Json& next = changed == change.end() ? value : *changed;
        if (keepNull || !next.is_null())
            out[key] = next;
    }
    for (const auto& [key, value] : change.items()) {
        if (base.contains(key))
            continue;
        if (keepNull || !value.is_null())
            out[key] = value;
    }
    return out;
}

// The parts are pushed in document order, and an index or length of zero leaves its part out.
// Index 3, length 2 and an inserted "x" give retain 3, insert "x", delete 2.
Delta replaceChange(qsizetype index, qsizetype length, const Delta& inserted) {
    Delta change;
    change.retain(index);
    for (const Op& op : inserted.ops())
        change.push(op);
    change.remove(length);
    return change;
}

// The first retain passes over the text before index. When `attributes` is empty the two merge
// into one plain retain, which changes nothing.
Delta formatChange(qsizetype index, qsizetype length, const Json& attributes) {
    Delta change;
    change.retain(index);
    change.retain(length, attributes);
    return change;
}

} // namespace qv::delta
