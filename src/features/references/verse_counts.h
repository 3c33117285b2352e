#pragma once

#include <QString>

namespace qv::references {

// How many verses a chapter has in the King James text (the built-in one);
// 0 for a book or chapter there is none of. Other versions number a few
// chapters differently, so this tells whether a verse exists, not more.
int verseCount(const QString& book, int chapter);

} // namespace qv::references
