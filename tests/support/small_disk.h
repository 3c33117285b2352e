#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// A small file system of its own (tmpfs), so that a test can fill it and meet
// a full disk the way a user does: every write fails with ENOSPC. Mounting
// needs root; mounted() is false elsewhere and the test skips itself.
class SmallDisk {
public:
    explicit SmallDisk(int sizeKb);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const QString& error() const { return error_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Takes every free block but `leaveBytes` with one file; true when the
    // disk then has no more than that left.
    bool fill(qint64 leaveBytes = 0);
    // Removes what fill() took.
    bool unfill();
    // Mounts it again read-only (every write fails with EROFS) or writable.
    bool setReadOnly(bool readOnly);
    qint64 freeBytes() const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString error_;
};

} // namespace qv::test
