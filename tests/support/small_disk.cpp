/*
 * Mounts a tmpfs of a chosen size over a temporary folder, then lets a test use up its space, free
 * it again or make it read-only. The constructor reports failure through mounted_ and error_
 * instead of throwing. Without the mount, fill() and setReadOnly() return false before they touch
 * the file system underneath.
 */
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qv::test {

SmallDisk::SmallDisk(int sizeKb) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no scratch folder");
        return;
    }
    const QByteArray options = QByteArray("size=") + QByteArray::number(sizeKb) + "k";
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        error_ = QStringLiteral("cannot mount a tmpfs (root needed): ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // Runs before dir_ is destroyed, so the folder is unmounted by the time QTemporaryDir removes
    // it. MNT_DETACH works even while files are open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(dir_.path()).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallDisk::fill(qint64 leaveBytes) {
    if (!mounted_)
        return false;
    const qint64 take = freeBytes() - leaveBytes;
    if (take > 0) {
        const QByteArray name = QFile::encodeName(
            filePath(QStringLiteral("filler-%1").arg(qint64(::getpid()) ^ qint64(take))));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        // Reserves real blocks, where a plain resize would leave a hole that takes no space. The
        // error is the return value, not errno.
        const int rc = ::posix_fallocate(fd, 0, off_t(take));
        ::close(fd);
        if (rc != 0)
            return false;
    }
    return freeBytes() <= leaveBytes;
}

bool SmallDisk::unfill() {
    bool removed = true;
    // The removal stands before the &&, so one failure does not stop the rest.
    for (const QString& name :
         QDir(dir_.path()).entryList({QStringLiteral("filler-*")}, QDir::Files))
        removed = QFile::remove(filePath(name)) && removed;
    return removed;
}

bool SmallDisk::setReadOnly(bool readOnly) {
    if (!mounted_)
        return false;
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0UL);
    return ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", flags, nullptr) ==
           0;
}

} // namespace qv::test
