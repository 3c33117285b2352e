/*
 * Checks that a capped read returns the exact bytes of a file up to and including the cap, throws
 * above it, and does not reserve the whole cap for a small file.
 */
#include "base/errors.h"
#include "features/songs/import/import_files.h"
#include "import_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::songs {
namespace {

TEST(ReadFileCapped, ReadsWholeFilesUpToTheCapAndRefusesLarger) {
    struct Case {
        const char* name;
        qsizetype size;
        qint64 cap;
        bool read;
    };
    // The cap is inclusive: 1000 bytes pass with a cap of 1000 and 1001 throw. An empty file reads
    // as empty bytes, not as a failure.
    const std::vector<Case> cases = {
        {"empty", 0, 1000, true},
        {"at the cap", 1000, 1000, true},
        {"one past the cap", 1001, 1000, false},
        {"700 KiB", 700 * 1024, kMaxSongFileBytes, true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes(c.size, '\0');
        // Neighbouring bytes differ, so lost or shifted bytes show up in the comparison, which a
        // file of zeros would hide.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::writeFile(path, bytes);
        if (c.read)
            EXPECT_TRUE(readFileCapped(path, c.cap) == bytes);
        else
            EXPECT_THROW(readFileCapped(path, c.cap), FormatError);
    }
}

// Every file of a library goes through here: a small one must not cost an
// allocation of the whole cap.
TEST(ReadFileCapped, ASmallFileHoldsAboutItsOwnSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath("song.show");
    test::writeFile(path, QByteArray(300, 'x'));
    const QByteArray read = readFileCapped(path);
    EXPECT_EQ(read, QByteArray(300, 'x'));
    // Capacity is checked because size() would be 300 even if far more had been reserved.
    EXPECT_LT(read.capacity(), 64 * 1024) << "bytes held for a 300-byte file";
}

} // namespace
} // namespace qv::songs
