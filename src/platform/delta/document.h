#pragma once

// A rich-text document: inserts only, ending with a line break, cut into
// lines whose attributes ride on their line breaks.

#include "platform/delta/delta.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::delta {

// The plain-text stand-in of an embed (U+FFFC).
inline constexpr char16_t kEmbedChar = 0xFFFC;

// Attribute keys that belong to a line (carried by its line break).
bool isLineAttribute(const std::string& key);

// A run of one line: a text without line breaks, or one embed.
struct Segment {
    QString text;
    std::optional<Json> embed;
    Json attributes = Json::object();

    bool isEmbed() const { return embed.has_value(); }
    qsizetype length() const { return embed ? 1 : text.size(); }
};

struct Line {
    qsizetype start = 0;  // offset of its first character
    qsizetype length = 0; // its characters and its line break
    std::vector<Segment> segments;
    Json attributes = Json::object(); // the line break's attributes

    // Its text without the line break, embeds as U+FFFC.
    QString plainText() const;
    // A line attribute as text ("align", "list"), or empty when absent.
    QString attribute(const char* key) const;
};

// Consecutive lines that share a list kind, a quote or a code block.
struct Block {
    QString kind; // "list", "blockquote", "code-block", or "" for plain lines
    Json value;   // the attribute's value ("bullet", "ordered", true), null for plain
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
};

class Document {
public:
    // A document holding only its final line break.
    Document();

    // Reads an operation list (FormatError as Delta::fromJson; a retain or a
    // delete has no place in a document). Null attribute values are dropped;
    // an empty list is the empty document; a missing final line break is added.
    static Document fromJson(const Json& ops);
    static Document fromDelta(const Delta& delta);
    static Document fromPlainText(const QString& text);

    Json toJson() const { return delta_.toJson(); }
    const Delta& delta() const { return delta_; }
    // Characters including the final line break.
    qsizetype length() const { return delta_.length(); }
    // Every character, embeds as U+FFFC; the final line break included.
    QString plainText() const;
    std::vector<Line> lines() const;
    std::vector<Block> blocks() const;

    // The operations covering [start, end).
    Delta slice(qsizetype start, qsizetype end) const { return delta_.slice(start, end); }
    // The document after `change`; ArgumentError when the change reaches past
    // the end (it would leave a retain or delete behind).
    Document compose(const Delta& change) const;

    friend bool operator==(const Document& a, const Document& b) { return a.delta_ == b.delta_; }

private:
    explicit Document(Delta delta) : delta_(std::move(delta)) {}
    Delta delta_;
};

} // namespace qv::delta
