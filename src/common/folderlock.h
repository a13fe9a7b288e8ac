#pragma once

#include <QString>

namespace kavrel {

// An advisory lock on a folder (flock on the folder itself, so no file is ever created for it):
// shared for those who only read what is in it, exclusive for one who changes it. Waits until
// it is granted. Where the file system takes no such lock (some network file systems) it is
// passed over: the lock then holds nothing, as before there was one.
class FolderLock {
public:
    enum class Kind { Shared, Exclusive };
    FolderLock(const QString& folder, Kind kind);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace kavrel
