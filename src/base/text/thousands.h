#pragma once

#include <QString>

namespace qv {

// "31,102": digits in groups of three, as counts and sizes are shown.
QString formatThousands(qint64 value);

} // namespace qv
