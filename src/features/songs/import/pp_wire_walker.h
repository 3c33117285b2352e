#pragma once

// A schema-less reader of the protocol-buffers wire format: it reports every
// length-delimited payload that reads as text, at any depth up to 20, and
// never fails on malformed input (a bad key, varint or length ends the range
// being read; what came before stays reported).

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qv::songs {

class PpWireWalker {
public:
    static constexpr int kMaxDepth = 20;

    struct VarintResult {
        quint64 value = 0;
        qsizetype next = 0;
    };

    // Called for each payload that decodes as text, outer before inner.
    std::function<void(int field, const QString& text)> onText;

    void walk(const QByteArray& bytes) const;

    // The top-level length-delimited payloads of each field, in order (empty
    // ones included); nothing nested is read.
    static std::map<int, std::vector<QByteArray>> scanTopLevel(const QByteArray& bytes);

    // None when the bytes end first or the number needs more than 10 bytes.
    static std::optional<VarintResult> readVarint(const QByteArray& bytes, qsizetype position,
                                                  qsizetype end);

    // Text when at least 85% of the bytes are printable (tab, line feed,
    // carriage return, 0x20..0x7E or 0x80 and above) and the whole payload is
    // valid UTF-8.
    static std::optional<QString> tryDecodeText(QByteArrayView payload);

private:
    void walkRange(const QByteArray& bytes, qsizetype start, qsizetype end, int depth) const;
};

} // namespace qv::songs
