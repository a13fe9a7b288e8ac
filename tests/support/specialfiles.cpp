/*
 * Builds test surroundings where writing fails or goes elsewhere. A SmallDisk is either a mounted
 * 2 MB tmpfs padded down to a few free kilobytes, or a plain folder whose writers get a file-size
 * limit. There are also character device nodes, and a FIFO drained on a background thread.
 * SmallDisk's constructor records which mode holds in mounted_, and Fill, Prepare, Run, Reason and
 * Listing all branch on it. FifoReader shares a heap State with its reading task, and its
 * destructor stops and awaits that task before deleting it.
 */
#include "support/specialfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kavrel::test {

namespace {

const QString kFiller = QStringLiteral(".filler");

// Sets only the soft file-size limit to room bytes, keeping the hard limit. With SIGXFSZ ignored,
// a write past the cap fails with EFBIG instead of killing the process.
void LimitFileSize(qint64 room)
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(room);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

SmallDisk::SmallDisk(qint64 room)
    : room_(room)
{
    // Without a temporary folder nothing is set up and ok_ stays false.
    if (!dir_.isValid())
        return;
    folder_ = dir_.filePath(QStringLiteral("disk"));
    if (!QDir().mkpath(folder_))
        return;
    const QByteArray where = QFile::encodeName(folder_);
    // Mounting needs the right to. When it fails, mounted_ stays false and the folder is a plain
    // one limited by file size instead, but the object still counts as usable.
    mounted_ = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID, "size=2m,mode=0777") == 0;
    ok_ = true;
}

// On the tmpfs, appends to the hidden filler until only room_ bytes stay free. For example, 2 097
// 152 free bytes and a room of 8192 give 2 088 960 bytes, which is 510 blocks of 4096.
bool SmallDisk::Fill()
{
    if (!mounted_)
        return true;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder_).constData(), &fs) != 0)
        return false;
    // f_bavail counts free blocks of f_frsize bytes open to unprivileged writers.
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    QFile filler(FilePath(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    qint64 left = free - room_;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        // Flushing each block makes ENOSPC show up here, not later in QFile's buffer.
        if (filler.write(block.constData(), n) != n || !filler.flush())
            break;   // full: no room left at all
        left -= n;
    }
    // A disk that fills before the target still counts as filled.
    return true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts lazily even if a file there is still open; dir_ is destroyed after this
    // body, so the folder is removed afterwards.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

QString SmallDisk::Reason() const
{
    return mounted_ ? QStringLiteral("空き容量が足りません") : QStringLiteral("ファイルが大きすぎます");
}

QStringList SmallDisk::Listing() const
{
    QStringList names = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The filler is left out so tests compare only their own files.
    names.removeAll(kFiller);
    return names;
}

void SmallDisk::Prepare(QProcess& process) const
{
    // The modifier runs in the child between fork and exec. The limit and the ignored signal
    // therefore hold only for the child and carry into the program it executes.
    if (!mounted_)
        process.setChildProcessModifier([room = room_] { LimitFileSize(room); });
}

void SmallDisk::Run(const std::function<void()>& write) const
{
    if (mounted_) {
        write();
        return;
    }
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    LimitFileSize(room_);
    write();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, previous);
}

// Returns the path only when the node can be both made and opened for writing. A node that cannot
// be opened is unlinked again.
QString MakeCharacterDevice(const QString& folder, const QString& name, unsigned major, unsigned minor)
{
    const QString path = folder + u'/' + name;
    const QByteArray local = QFile::encodeName(path);
    if (::mknod(local.constData(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return {};
    // A folder on a file system mounted "nodev" holds the node but will not open it.
    const int fd = ::open(local.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(local.constData());
        return {};
    }
    ::close(fd);
    return path;
}

// Stop is set by the destructor and polled by the task's loop; Result carries the bytes back.
struct FifoReader::State {
    std::atomic<bool> Stop = false;
    std::future<QByteArray> Result;
};

FifoReader::FifoReader(const QString& path)
    : state_(new State)
{
    // Opened without waiting for a writer, and given up after a while or when the reader goes
    // away: a writer that never comes must not hang the test.
    state_->Result = std::async(std::launch::async, [local = QFile::encodeName(path), state = state_] {
        QByteArray bytes;
        // O_NONBLOCK lets the open return at once although no writer is there yet.
        const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        char buffer[65536];
        while (!state->Stop && std::chrono::steady_clock::now() < deadline) {
            struct pollfd p {fd, POLLIN, 0};
            // Waits at most 100 ms at a time, so Stop and the deadline are checked between waits.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                bytes.append(buffer, n);
            else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;   // the writer has closed its end
        }
        ::close(fd);
        return bytes;
    });
}

FifoReader::~FifoReader()
{
    // Setting Stop ends the loop within about one poll interval. Waiting before delete keeps the
    // task from touching freed State, and valid() is false once Bytes() has taken the result.
    state_->Stop = true;
    if (state_->Result.valid())
        state_->Result.wait();
    delete state_;
}

QByteArray FifoReader::Bytes()
{
    // Blocks until the task returns; get() leaves the future empty, so only the first call has the
    // bytes.
    return state_->Result.get();
}

} // namespace kavrel::test
