#pragma once

#include <QString>

namespace qv::media {

// Whole minutes, unpadded, ":" and the remaining seconds on two digits; no
// hours part (75 minutes are "75:00"). Below zero counts as zero.
QString formatPlayTime(qint64 ms);

} // namespace qv::media
