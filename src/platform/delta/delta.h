#pragma once

// The rich-text operation lists of notes: a document is a list of inserts (a
// text or an embed object, each with optional attributes); a change also
// retains and deletes. Lengths count UTF-16 code units, an embed counts one.

#include "base/json/json.h"

#include <QString>
#include <vector>

namespace qv::delta {

struct Op {
    enum class Kind { InsertText, InsertEmbed, Retain, Delete };

    Kind kind = Kind::InsertText;
    QString text;                     // InsertText
    Json embed = Json::object();      // InsertEmbed: the embed object, kept as given
    qsizetype count = 0;              // Retain, Delete
    Json attributes = Json::object(); // empty when none; in a change a null value removes the key

    static Op insertText(QString text, Json attributes = Json::object());
    static Op insertEmbed(Json embed, Json attributes = Json::object());
    static Op retain(qsizetype count, Json attributes = Json::object());
    static Op remove(qsizetype count);

    bool isInsert() const { return kind == Kind::InsertText || kind == Kind::InsertEmbed; }
    qsizetype length() const;
    Json toJson() const;
};

class Delta {
public:
    Delta() = default;
    explicit Delta(std::vector<Op> ops) : ops_(std::move(ops)) {}

    // Reads an operation list; throws FormatError naming the first element that
    // is not an operation (not an object, several or no kinds, an insert that is
    // neither a non-empty text nor an embed object, a count that is not a
    // positive whole number, attributes that are not an object, unknown keys).
    static Delta fromJson(const Json& ops);
    // The list with the operations as they are held (a round trip of fromJson
    // gives back the same values).
    Json toJson() const;

    // Builders; each merges with the last operation when it can.
    Delta& insert(const QString& text, const Json& attributes = Json::object());
    Delta& insertEmbed(const Json& embed, const Json& attributes = Json::object());
    Delta& retain(qsizetype count, const Json& attributes = Json::object());
    Delta& remove(qsizetype count);
    Delta& push(Op op);

    const std::vector<Op>& ops() const { return ops_; }
    bool empty() const { return ops_.empty(); }
    // Sum of the operations' lengths (at most the largest qsizetype: a change
    // can retain more than any document holds).
    qsizetype length() const;
    // True when every operation inserts.
    bool isInsertsOnly() const;

    // The operations covering [start, end) of this list.
    Delta slice(qsizetype start, qsizetype end) const;
    // This list followed by the change `other` (both applied in turn).
    Delta compose(const Delta& other) const;
    // Drops a final retain without attributes, which changes nothing.
    Delta& chop();

    friend bool operator==(const Delta& a, const Delta& b);

private:
    std::vector<Op> ops_;
};

// The attributes of `base` changed by `change`: keys of the change replace or
// add, a null value removes unless keepNull. Order: the base's keys first.
Json composeAttributes(const Json& base, const Json& change, bool keepNull);

// Changes that edit a document of any length at an offset.
Delta replaceChange(qsizetype index, qsizetype length, const Delta& inserted);
Delta formatChange(qsizetype index, qsizetype length, const Json& attributes);

} // namespace qv::delta
