#include "base/text/thousands.h"

namespace qv {

// Inserts commas from the right: 1234567 gets one at 4, then at 1.
QString formatThousands(qint64 value) {
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return value < 0 ? u'-' + digits : digits;
}

} // namespace qv
