#pragma once

#include <QString>

namespace qv::verses::test {

// John 3:16 (KJV): a verse long enough to wrap at any text size the tests use.
inline const QString kJohn316 =
    QStringLiteral("For God so loved the world, that he gave his only begotten Son, that whosoever "
                   "believeth in him should not perish, but have everlasting life.");

} // namespace qv::verses::test
