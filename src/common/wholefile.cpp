/*
 * Writes a file whole. Writer::Open creates a hidden temporary beside the target, or opens a given
 * one, and Write appends to it. Commit syncs the file, sets its mode, closes it and renames it
 * over the target, while Cancel, Fail and the destructor close and unlink it. Calls go Open, any
 * number of Writes, then Commit or Cancel, and fd_ and temporary_ record which stage a Writer is
 * at. ForceToDisk flushes many paths in two passes. RemoveStaleTemporaries finds temporaries by
 * their name through OwnerOf and deletes those whose process is gone; the Once variant limits how
 * often it runs per folder through a mutex-guarded map shared by all threads.
 */
#include "common/wholefile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel::wholefile {

namespace {

// Longest file name most file systems take, in bytes.
constexpr std::size_t kLongestName = 255;
// Length of the random suffix; OwnerOf expects exactly this many letters at the end of a name.
constexpr std::size_t kLetterCount = 6;
// Sixty-two letters and digits; sizeof minus one leaves out the terminating NUL when FillLetters
// takes a remainder.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The process id in a temporary's name ".NAME.PID.XXXXXX", or 0 when the name is not one.
pid_t OwnerOf(const char* name)
{
    const std::size_t length = std::strlen(name);
    // The shortest accepted name is 11 bytes: a dot, one name byte, a dot, one digit, a dot and
    // six letters. "." and ".." are rejected here.
    if (name[0] != '.' || length < 1 + 1 + 1 + 1 + 1 + kLetterCount)
        return 0;
    const std::size_t letters = length - kLetterCount;
    if (name[letters - 1] != '.')
        return 0;
    for (std::size_t i = letters; i < length; ++i)
        if (!IsLetter(name[i]))
            return 0;
    // Walks back over the digits before the dot. For ".a.1234.Ab3xYz" (14 bytes), letters is 8,
    // first ends at 3, and there are 4 digits.
    std::size_t first = letters - 1;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9')
        --first;
    const std::size_t digits = letters - 1 - first;
    // A dot before the digits, and a name of at least one byte before that dot.
    if (digits == 0 || digits > 9 || first < 3 || name[first - 1] != '.')
        return 0;
    long pid = 0;
    for (std::size_t i = first; i < letters - 1; ++i)
        pid = pid * 10 + (name[i] - '0');
    return pid > 0 ? pid_t(pid) : 0;
}

void FillLetters(char* out)
{
    unsigned char random[kLetterCount];
    std::size_t got = 0;
    while (got < kLetterCount) {
        // Can return fewer bytes than asked for, so the loop asks again for the rest. EINTR
        // retries, and any other failure falls through to the clock.
        const ssize_t n = ::getrandom(random + got, kLetterCount - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    // Without the system's randomness (never on Linux since 3.17) the clock still differs between tries.
    for (std::size_t i = got; i < kLetterCount; ++i)
        random[i] = static_cast<unsigned char>(
            std::chrono::steady_clock::now().time_since_epoch().count() >> (i * 3));
    // Each random byte picks a letter by its remainder modulo 62.
    for (std::size_t i = 0; i < kLetterCount; ++i)
        out[i] = kLetters[random[i] % (sizeof kLetters - 1)];
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int Writer::Fail(int error)
{
    Cancel();
    // Cancel removes the temporary. A zero errno is turned into EIO, so a failure never reads as
    // success.
    return error == 0 ? EIO : error;
}

int Writer::Open(const std::string& target, const Options& options)
{
    // A Writer already holding an open file is refused before target_ and options_ are
    // overwritten.
    if (fd_ >= 0)
        return EBUSY;
    target_ = target;
    options_ = options;
    // A fixed temporary uses O_TRUNC without O_EXCL, so an existing file is reused. O_NOFOLLOW
    // still refuses a symlink as its last component.
    if (!options.Temporary.empty()) {
        do
            fd_ = ::open(options.Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            return errno;
        temporary_ = options.Temporary;
        return 0;
    }
    // Hidden, beside the target (a rename never crosses file systems), with the process id in it
    // so that one can tell whose it is; a long name is cut so that the whole fits.
    std::string name = NameOf(target);
    const std::string tail = '.' + std::to_string(::getpid()) + '.';
    // Example: a 300-byte name with pid 4321 has the tail ".4321.", and 1+300+6+6 = 313 is over
    // 255. The name is cut to 255-1-6-6 = 242 bytes, so the whole name is exactly 255 bytes.
    if (1 + name.size() + tail.size() + kLetterCount > kLongestName)
        name.resize(kLongestName - 1 - tail.size() - kLetterCount);
    const std::string folder = FolderOf(target);
    // A file at the root gives "/.name…", not "//.name…". A bare name gives "./.name…".
    const std::string stem = (folder == "/" ? std::string() : folder) + "/." + name + tail;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + std::string(kLetterCount, 'X');
        FillLetters(candidate.data() + stem.size());
        // The umask gives a new file its rights, as for any file the user's programs make.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            return 0;
        }
        // A clash with an existing name draws new letters. After 100 clashes in a row, EEXIST is
        // returned.
        if (errno != EEXIST && errno != EINTR)
            return errno;
    }
    return EEXIST;
}

int Writer::Write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return EBADF;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Each write call takes at most 1 GiB; partial writes advance bytes and size.
        const ssize_t n = ::write(fd_, bytes, std::min<std::size_t>(size, std::size_t(1) << 30));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A write that makes no progress is reported as EIO instead of looping forever.
        if (n == 0)
            return EIO;
        bytes += n;
        size -= std::size_t(n);
    }
    return 0;
}

int Writer::Commit()
{
    if (fd_ < 0)
        return EBADF;
    // fsync gives EINVAL for files that cannot be synchronised, and that is not treated as a
    // failure.
    if (options_.Sync && ::fsync(fd_) != 0 && errno != EINVAL)
        return Fail(errno);
    if (options_.Mode >= 0)
        ::fchmod(fd_, mode_t(options_.Mode));   // some file systems have no modes: not an error
    // fd_ is cleared before close, so a Fail below does not close it again, while temporary_ stays
    // set for Fail to unlink.
    const int fd = fd_;
    fd_ = -1;
    // An EINTR from close is treated as closed.
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    // After the rename the temporary name no longer exists, so a later Cancel, including the
    // destructor's, has nothing to remove.
    temporary_.clear();
    if (options_.Sync) {
        // Syncing the folder makes the rename itself durable. Failures here are ignored because
        // the file is already in place.
        const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return 0;
}

void Writer::Cancel()
{
    // Can be called any number of times; afterwards the Writer can be opened again.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

int ForceToDisk(const std::vector<std::string>& paths, std::size_t* failed)
{
    std::vector<int> fds;
    int error = 0;
    std::size_t at = 0;
    for (const std::string& path : paths) {
        // Pass one opens each path and only starts its writeback, stopping at the first path that
        // cannot be opened, with at as its index.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        fds.push_back(fd);
        ++at;
    }
    // Pass two waits for each opened file. Only the first failure is kept, but every descriptor is
    // closed. Example: with three paths where the second cannot be opened, the first is still
    // synced, and failed is 1.
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (error == 0 && ::fdatasync(fds[i]) != 0 && errno != EINVAL) {
            error = errno;
            at = i;
        }
        ::close(fds[i]);
    }
    // On success failed is paths.size().
    if (failed)
        *failed = at;
    return error;
}

void RemoveStaleTemporaries(const std::string& folder)
{
    // An empty folder reads as the current one.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = OwnerOf(entry->d_name);
        if (owner <= 0 || owner == self)
            continue;
        // kill with signal 0 only checks the process. EPERM means it exists under another user, so
        // only ESRCH counts as gone.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        // lstat-like check relative to the open folder: symlinks and other users' files are left
        // alone.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != me)
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void RemoveStaleTemporariesOnce(const std::string& folder)
{
    using Clock = std::chrono::steady_clock;
    // Example: calls at 0 s, 4 s and 12 s for one folder sweep at 0 s and 12 s.
    constexpr auto kAgain = std::chrono::seconds(10);
    static std::mutex lock;
    static std::unordered_map<std::string, Clock::time_point> swept;
    const Clock::time_point now = Clock::now();
    {
        const std::lock_guard<std::mutex> hold(lock);
        // The first call for a folder inserts now and sweeps. Keys are the strings as given, so
        // "d" and "d/" count separately.
        auto [at, added] = swept.try_emplace(folder, now);
        if (!added && now - at->second < kAgain)
            return;
        at->second = now;
    }
    // Runs outside the lock, so sweeping one folder does not hold up callers for other folders.
    RemoveStaleTemporaries(folder);
}

} // namespace kavrel::wholefile
