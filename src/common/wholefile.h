#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writing a regular file whole: under a temporary name beside it, every write checked, forced to
// disk, then renamed over it. Plain C++ on the system calls, so that both kavrel (through
// common/outputfile.h, which every writer of it uses) and the small `turn` tool write this way.
// Paths are the file system's bytes. Failures are errno codes (0 for none).
//
// Temporary names are "." + the target's name + "." + the writer's process id + "." + six
// letters: a run killed while it wrote leaves one behind, and whoever writes into that folder
// next removes it once its process is gone (RemoveStaleTemporaries).
namespace kavrel::wholefile {

class Writer {
public:
    struct Options {
        // Forced to disk before it is renamed into place, the folder after it.
        bool Sync = true;
        // Permission bits for the file; -1 gives a new file what the umask allows.
        int Mode = -1;
        // A fixed temporary name (full path) instead of a fresh one; truncated if it is there.
        std::string Temporary;
    };

    Writer() = default;
    ~Writer() { Cancel(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Opens the temporary file beside target, whose folder must exist. The target is the name the
    // file is renamed to: links are not followed here.
    int Open(const std::string& target, const Options& options);
    int Open(const std::string& target) { return Open(target, Options()); }

    // The open temporary file, for writers that need more than Write (fallocate, mmap).
    int Fd() const { return fd_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Writes all of it, interrupted writes resumed.
    int Write(const void* data, std::size_t size);

    // Forces to disk (unless told not to), sets the mode, closes and renames over the target.
    // On failure the temporary file is gone and the target is as it was.
    int Commit();
    // Gives up: the temporary file goes.
    void Cancel();

private:
    int Fail(int error);

    std::string target_;
    std::string temporary_;
    Options options_;
    int fd_ = -1;
};

// Forces files written without Sync, and folders, to disk before they are renamed into place:
// all started at once, then waited for, so that one flush of the journal serves them all. The
// errno of the first that fails (its index in failed), 0 when all are on disk.
int ForceToDisk(const std::vector<std::string>& paths, std::size_t* failed = nullptr);

// Removes, in folder, the temporary files of writers that are gone: regular files of this user
// named as above whose process no longer exists. A process that exists (even another user's) may
// still be writing, and its file stays. An empty folder means the current one.
void RemoveStaleTemporaries(const std::string& folder);

// The same, at most once every few seconds per folder in this process: what a writer runs before
// it writes, so that writing many files into one folder does not read it each time.
void RemoveStaleTemporariesOnce(const std::string& folder);

// The folder part of a path ("." for a bare name, "/" for a file at the root).
std::string FolderOf(const std::string& path);

} // namespace kavrel::wholefile
