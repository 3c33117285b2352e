/*
 * Reads protocol-buffers bytes without a schema, by following only keys, wire types and lengths.
 * readField takes one field at a time and passes over numbers; a length-delimited value goes to
 * the callback of its caller. walk uses that to offer each payload to tryDecodeText and then to
 * descend into it, while scanTopLevel copies the payloads of one level into a map. onText has to
 * be set before walk for anything to be reported.
 */
#include "features/songs/import/pp_wire_walker.h"

#include "base/log/debug_print.h"

#include <QStringDecoder>

namespace qv::songs {

namespace {

enum WireType { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

bool isPrintable(unsigned char b) {
    return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7E) || b >= 0x80;
}

// One key and its value. Returns false where the range must stop; a
// length-delimited value is handed to onPayload with its bounds.
template <typename OnPayload>
bool readField(const QByteArray& bytes, qsizetype& pos, qsizetype end, OnPayload onPayload) {
    const auto key = PpWireWalker::readVarint(bytes, pos, end);
    if (!key)
        return false;
    pos = key->next;
    // The low three bits of the key are the wire type, the rest the field number: 0x7A is 122, so
    // field 122 >> 3 = 15 with type 2, a length-delimited value.
    const int field = int(key->value >> 3);
    switch (int(key->value & 7)) {
    case kVarint: {
        const auto value = PpWireWalker::readVarint(bytes, pos, end);
        if (!value)
            return false;
        pos = value->next;
        return true;
    }
    case kFixed64:
    case kFixed32: {
        const qsizetype size = (key->value & 7) == kFixed64 ? 8 : 4;
        if (end - pos < size)
            return false;
        pos += size;
        return true;
    }
    case kLengthDelimited: {
        const auto length = PpWireWalker::readVarint(bytes, pos, end);
        if (!length)
            return false;
        pos = length->next;
        // Unsigned, so a "negative" length is a huge one and fails this test.
        if (length->value > quint64(end - pos))
            return false;
        const qsizetype size = qsizetype(length->value);
        onPayload(field, pos, size);
        pos += size;
        return true;
    }
    // Wire types outside the enum, such as the old group markers 3 and 4, carry no length to skip
    // by, so the range cannot be read further.
    default:
        return false;
    }
}

} // namespace

std::optional<PpWireWalker::VarintResult>
PpWireWalker::readVarint(const QByteArray& bytes, qsizetype position, qsizetype end) {
    quint64 value = 0;
    for (int i = 0; i < 10; ++i) {
        if (position >= end)
            return std::nullopt;
        const auto b = static_cast<unsigned char>(bytes.at(position++));
        // Seven bits a byte, lowest first: 0xAC 0x02 gives 44 + (2 << 7) = 300. The tenth byte is
        // shifted by 63, so only its lowest bit still fits.
        value |= quint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return VarintResult{value, position};
    }
    debugPrint(QStringLiteral("PpWireWalker: varint overflow at byte %1").arg(position));
    return std::nullopt;
}

std::optional<QString> PpWireWalker::tryDecodeText(QByteArrayView payload) {
    if (payload.isEmpty())
        return std::nullopt;
    qsizetype printable = 0;
    for (char c : payload)
        if (isPrintable(static_cast<unsigned char>(c)))
            ++printable;
    // Of 10 bytes, 9 printable ones pass and 8 do not.
    if (double(printable) < 0.85 * double(payload.size()))
        return std::nullopt;
    // Stateless, so a character cut off at the end of the payload counts as an error and is not
    // held back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(payload);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

void PpWireWalker::walk(const QByteArray& bytes) const {
    walkRange(bytes, 0, bytes.size(), 0);
}

void PpWireWalker::walkRange(const QByteArray& bytes, qsizetype start, qsizetype end,
                             int depth) const {
    if (depth > kMaxDepth)
        return;
    qsizetype pos = start;
    const auto onPayload = [&](int field, qsizetype at, qsizetype size) {
        if (size == 0)
            return;
        if (onText)
            if (auto text = tryDecodeText(QByteArrayView(bytes).sliced(at, size)))
                onText(field, *text);
        // Descends even into a payload that read as text, since the wire format does not tell a
        // string from a nested message. A bad key inside ends only that inner range; the outer one
        // goes on after the payload.
        walkRange(bytes, at, at + size, depth + 1);
    };
    while (pos < end)
        if (!readField(bytes, pos, end, onPayload))
            return;
}

std::map<int, std::vector<QByteArray>> PpWireWalker::scanTopLevel(const QByteArray& bytes) {
    std::map<int, std::vector<QByteArray>> fields;
    qsizetype pos = 0;
    const auto onPayload = [&](int field, qsizetype at, qsizetype size) {
        fields[field].push_back(bytes.mid(at, size));
    };
    while (pos < bytes.size())
        if (!readField(bytes, pos, bytes.size(), onPayload))
            break;
    return fields;
}

} // namespace qv::songs
