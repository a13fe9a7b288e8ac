/*
 * Carries out the output rules: Impl is the QIODevice that writers write into, OutputFile forwards
 * each call to it, and WriteOutputFile runs open, write and commit in one go. OpenOutput sorts the
 * path into standard output, a character device or FIFO opened directly, or a regular file written
 * by wholefile::Writer. Writes collect in a 256 KB buffer that is flushed with checked write
 * calls. The first system error is kept and turned into the Japanese reason. Commit flushes the
 * buffer, then either closes the stream or has the writer put the file in place, and any failure
 * discards the output.
 */
#include "common/outputfile.h"

#include "common/wholefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

QString SystemErrorReason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("空き容量が足りません");
    case EDQUOT: return QStringLiteral("使える容量の上限（クォータ）を超えています");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EACCES: return QStringLiteral("書き込む権限がありません");
    case EPERM: return QStringLiteral("許可されていない操作です");
    case EROFS: return QStringLiteral("読み取り専用の場所です");
    case EIO: return QStringLiteral("入出力エラーが起きました");
    case ENOENT: return QStringLiteral("フォルダがありません");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダでないものがあります");
    case EISDIR: return QStringLiteral("フォルダには書き込めません");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    case ELOOP: return QStringLiteral("シンボリックリンクが循環しています");
    case EMFILE:
    case ENFILE: return QStringLiteral("開いているファイルが多すぎます");
    case ENOMEM: return QStringLiteral("メモリが足りません");
    case EPIPE: return QStringLiteral("読み手がいなくなりました");
    case ENXIO:
    case ENODEV: return QStringLiteral("装置がありません");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("使用中です");
    case EAGAIN: return QStringLiteral("一時的に使えません");
    case EXDEV: return QStringLiteral("別のファイルシステムには移せません");
    default: break;
    }
    // Codes without a reason of their own fall back to the C library's text for the code.
    return QStringLiteral("書き込めません（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
}

namespace {

constexpr qsizetype kBufferSize = 256 * 1024;
// kLinkLimit caps the hops, so a cycle of links ends in ELOOP instead of looping.
constexpr int kLinkLimit = 40;

QByteArray Local(const QString& path) { return QFile::encodeName(path); }

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".", so a relative link target is resolved
    // against the folder of the link itself.
    if (slash == 0)
        return QByteArray("/");
    return path.left(slash);
}

// Follows symbolic links to the last one's target, which need not exist. errno-style code on failure.
int FollowLinks(QByteArray& path)
{
    for (int hop = 0; hop < kLinkLimit; ++hop) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        // A link's st_size is the length of its target; a size of 0 gets a 4096-byte buffer
        // instead.
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return errno;
        target.truncate(n);
        // A relative target such as "b" under the link "out/a" becomes "out/b".
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    return ELOOP;
}

bool WriteAll(int fd, const char* data, qint64 size, int* error)
{
    while (size > 0) {
        // Each call writes at most 1 GiB. Short writes advance the position and EINTR is retried;
        // a write of zero bytes counts as EIO so that the loop cannot spin.
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// The device the writers write into: buffered here, so that each write's failure is seen with
// its system error and not left to a library that drops it.
class OutputFile::Impl : public QIODevice {
public:
    Impl(const QString& path, const Options& options)
        : path_(path)
        , options_(options)
    {
    }

    ~Impl() override { Cancel(); }

    bool OpenOutput()
    {
        // An Impl opens at most once: a second Open, or an Open after Commit, fails with EBUSY.
        if (fd_ >= 0 || committed_)
            return Fail(EBUSY);
        if (path_ == u"-") {
            // Standard output is duplicated onto a descriptor of 3 or above with close-on-exec, so
            // closing it in Commit leaves the process's own standard output open.
            fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
            if (fd_ < 0)
                return Fail(errno);
            stream_ = true;
            return Started();
        }
        if (path_.isEmpty())
            return Fail(ENOENT);
        target_ = Local(path_);
        // The kernel follows the links to a device or FIFO itself, /dev/stdout's through /proc
        // included; only the name a regular file is replaced under must be worked out here.
        struct stat st;
        // stat follows links itself. Only when it finds a regular file or nothing are the links
        // walked by hand, so that the file replaced is the last target; the result is then checked
        // again with stat.
        bool exists = ::stat(target_.constData(), &st) == 0;
        if (!exists && errno != ENOENT)
            return Fail(errno);
        if (!exists || S_ISREG(st.st_mode)) {
            if (const int error = FollowLinks(target_))
                return Fail(error);
            exists = ::stat(target_.constData(), &st) == 0;
            if (!exists && errno != ENOENT)
                return Fail(errno);
        }
        if (exists && S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
            // A FIFO waits here until someone reads it, as any writer into one does.
            do
                fd_ = ::open(target_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            while (fd_ < 0 && errno == EINTR);
            if (fd_ < 0)
                return Fail(errno);
            stream_ = true;
            return Started();
        }
        // Block devices, sockets and other kinds get a fixed reason and no error code.
        if (exists && !S_ISREG(st.st_mode)) {
            reason_ = QStringLiteral("このような種類のファイルには書き込めません");
            return false;
        }
        // An older file keeps its permissions; a new one gets what the umask allows.
        keepMode_ = exists ? int(st.st_mode & 07777) : -1;
        return OpenTemporary() && Started();
    }

    bool Commit()
    {
        // Commit without a successful Open fails with EBADF, unless Open already left its own
        // reason.
        if (fd_ < 0)
            return reason_.isEmpty() ? Fail(EBADF) : false;
        bool ok = FlushBuffer();
        const int fd = fd_;
        // fd_ is cleared before closing, so Cancel and the destructor never close this descriptor
        // a second time.
        fd_ = -1;
        if (stream_) {
            // EINTR from close is not taken as a failure, and a failure already recorded keeps its
            // reason.
            if (::close(fd) != 0 && errno != EINTR && ok)
                ok = Fail(errno);
        } else if (ok) {
            if (const int error = file_.Commit())
                ok = Fail(error);
        }
        if (!ok) {
            // Discard drops the buffer and cancels the writer, which takes the temporary file
            // away.
            Discard();
            return false;
        }
        // committed_ makes any later Open fail.
        committed_ = true;
        QIODevice::close();
        return true;
    }

    void Cancel()
    {
        // Only a stream's descriptor is closed here; a regular file's descriptor is the writer's
        // own, and it goes with file_.Cancel().
        if (fd_ >= 0 && stream_)
            ::close(fd_);
        fd_ = -1;
        Discard();
        if (isOpen())
            QIODevice::close();
    }

    QString Reason() const { return reason_; }
    bool IsStream() const { return stream_; }

    bool IsStandardOutput() const { return standardOutput_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        // Once an error is kept, every later write fails.
        if (fd_ < 0 || error_ != 0)
            return -1;
        if (buffer_.size() + size > kBufferSize && !FlushBuffer())
            return -1;
        // A block of kBufferSize or more bypasses the buffer after the buffer's contents have been
        // flushed, so the order is kept: with 100 KB buffered, a 300 KB write sends the 100 KB
        // first and then the 300 KB directly.
        if (size >= kBufferSize)
            return WriteAll(fd_, data, size, &error_) ? size : Failed();
        buffer_.append(data, size);
        return size;
    }

private:
    bool Started()
    {
        struct stat mine;
        struct stat out;
        // Device and inode are compared with descriptor 1, so /dev/stdout or the very pipe that is
        // standard output counts, not only "-".
        standardOutput_ = stream_ && ::fstat(fd_, &mine) == 0 && ::fstat(STDOUT_FILENO, &out) == 0
            && mine.st_dev == out.st_dev && mine.st_ino == out.st_ino;
        buffer_.reserve(kBufferSize);
        // Unbuffered makes QIODevice hand each write straight to writeData, so buffer_ is the only
        // buffering.
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        return true;
    }

    qint64 Failed()
    {
        reason_ = SystemErrorReason(error_);
        setErrorString(reason_);
        return -1;
    }

    bool FlushBuffer()
    {
        if (error_ != 0) {
            Failed();
            return false;
        }
        if (buffer_.isEmpty())
            return true;
        const bool ok = WriteAll(fd_, buffer_.constData(), buffer_.size(), &error_);
        // The buffer is emptied even when the write fails; the error stays in error_.
        buffer_.clear();
        if (!ok)
            Failed();
        return ok;
    }

    bool Fail(int error)
    {
        // Only the first error is kept, so a later close or commit failure does not hide the
        // original cause.
        if (error_ == 0)
            error_ = error;
        reason_ = SystemErrorReason(error_);
        setErrorString(reason_);
        return false;
    }

    // A regular file is written whole the one way (common/wholefile.h); what killed runs left
    // beside it goes first.
    bool OpenTemporary()
    {
        const std::string target = target_.toStdString();
        wholefile::RemoveStaleTemporariesOnce(wholefile::FolderOf(target));
        wholefile::Writer::Options options;
        options.Sync = options_.Sync;
        options.Mode = keepMode_;
        options.Temporary = Local(options_.Temporary).toStdString();
        if (const int error = file_.Open(target, options))
            return Fail(error);
        // fd_ is the writer's descriptor, used by writeData and FlushBuffer until Commit or
        // Cancel.
        fd_ = file_.Fd();
        return true;
    }

    void Discard()
    {
        buffer_.clear();
        file_.Cancel();
    }

    QString path_;
    Options options_;
    QByteArray target_;      // the file put in place: the path with its links followed
    wholefile::Writer file_; // a regular file, while it is written
    QByteArray buffer_;
    int fd_ = -1;
    int error_ = 0;
    int keepMode_ = -1;
    bool stream_ = false;
    bool committed_ = false;
    bool standardOutput_ = false;
    QString reason_;
};

OutputFile::OutputFile(const QString& path)
    : OutputFile(path, Options())
{
}

OutputFile::OutputFile(const QString& path, const Options& options)
    : impl_(std::make_unique<Impl>(path, options))
{
}

OutputFile::~OutputFile() = default;

bool OutputFile::Open() { return impl_->OpenOutput(); }

QIODevice& OutputFile::Device() { return *impl_; }

bool OutputFile::Write(QByteArrayView bytes)
{
    // A write counts as done only when the device took every byte of the view.
    return impl_->write(bytes.data(), bytes.size()) == bytes.size();
}

bool OutputFile::Commit() { return impl_->Commit(); }

void OutputFile::Cancel() { impl_->Cancel(); }

QString OutputFile::Reason() const { return impl_->Reason(); }

bool OutputFile::IsStream() const { return impl_->IsStream(); }

bool OutputFile::IsStandardOutput() const { return impl_->IsStandardOutput(); }

QString FollowSymbolicLinks(const QString& path)
{
    QByteArray target = Local(path);
    // On any failure while following links, the path is returned as given.
    if (FollowLinks(target) != 0)
        return path;
    return QFile::decodeName(target);
}

QString OutputName(const QString& path)
{
    return path == u"-" ? QStringLiteral("標準出力") : path;
}

bool WriteOutputFile(const QString& path, QByteArrayView bytes, QString* error)
{
    return WriteOutputFile(path, bytes, OutputFile::Options(), error);
}

bool WriteOutputFile(const QString& path, QByteArrayView bytes, const OutputFile::Options& options, QString* error)
{
    OutputFile file(path, options);
    // Each step runs only after the previous one succeeded; an output that is not committed is
    // cancelled when the OutputFile goes away.
    if (file.Open() && file.Write(bytes) && file.Commit())
        return true;
    if (error)
        *error = file.Reason();
    return false;
}

} // namespace kavrel
