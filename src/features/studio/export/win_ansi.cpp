#include "features/studio/export/win_ansi.h"

#include <QList>
#include <QStringView>

namespace qv::studio {

namespace {

// The code points that the encoding places at 0x80..0x9F (0 where it has none).
constexpr char32_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encode(char32_t c) {
    if (c >= 0x20 && c < 0x7F)
        return char(c);
    if (c >= 0xA0 && c <= 0xFF)
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == c && c != 0)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray toWinAnsi(const QString& text) {
    // Composed first, so that a letter with a combining accent finds its
    // precomposed form in the table.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(composed.size());
    for (char32_t c : composed.toUcs4()) {
        if (c == U'\t')
            out.append(' ');
        else if (c < 0x20)
            continue;
        else
            out.append(encode(c));
    }
    return out;
}

} // namespace qv::studio
