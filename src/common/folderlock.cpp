/*
 * Opens the folder itself and flocks that descriptor, keeping it open until destruction; a failed
 * open or lock leaves fd_ at -1, so Held() returns false.
 */
#include "common/folderlock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kavrel {

FolderLock::FolderLock(const QString& folder, Kind kind)
{
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result;
    // A wait interrupted by a signal is retried.
    do
        result = ::flock(fd, kind == Kind::Exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);   // closing lets the lock go
}

} // namespace kavrel
