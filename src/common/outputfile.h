#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>

// Every file the program writes goes through here: exports, merge PDFs, templates and their
// pictures, the settings and printer files, hand-over bitmaps. Every write, the flush and the
// close are checked, and a failure leaves nothing behind:
// - a regular file (or a name not yet taken) is written under a temporary name beside it,
//   forced to disk and renamed over it only when all of it is there; an older file of that
//   name stays as it was until then (common/wholefile.h, the one way a file is written whole);
//   temporaries that killed runs left in that folder are removed first;
// - a symbolic link is followed to its last target, which is replaced that way; the link stays;
// - a character device or a FIFO (a pipe, /dev/stdout) is written straight into;
// - "-" is standard output;
// - a folder, a block device or a socket is refused.
namespace kavrel {

// The reason for a system error code, in Japanese: ENOSPC gives "空き容量が足りません".
QString SystemErrorReason(int error);

// An output file being written. Open, write through Device() or Write(), then Commit(); a file
// that is not committed (a failure, or the object going away) is removed again.
class OutputFile {
public:
    struct Options {
        // Forced to disk before it is put in place. Off for a file whose caller forces it later
        // (several files at once) or that is thrown away soon.
        bool Sync = true;
        // The temporary name to write a regular file under, instead of a fresh one beside it.
        // For callers that clear their own leftovers: a run that was killed leaves it behind.
        QString Temporary;
    };

    explicit OutputFile(const QString& path);
    OutputFile(const QString& path, const Options& options);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with Reason() when the output cannot be opened (a folder, no such folder, no right).
    bool Open();

    // The open output as a device, for writers that take one (images, PDFs). Writes that fail
    // make Commit fail with their reason.
    QIODevice& Device();
    bool Write(QByteArrayView bytes);

    // Flushes, forces to disk, closes and puts the file in place; false with Reason() when any
    // of it fails, and then nothing is left under the name.
    bool Commit();
    // Gives up: the temporary file goes, an older file stays.
    void Cancel();

    // Why the last step failed, in Japanese ("空き容量が足りません").
    QString Reason() const;
    // True when the output is written straight into (a device, a FIFO, standard output).
    bool IsStream() const;
    // True when the output is written straight into this process's standard output ("-",
    // /dev/stdout, the pipe it is).
    bool IsStandardOutput() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The path with its symbolic links followed to the last one's target, which need not exist;
// the path itself when it is no link or a link cannot be read.
QString FollowSymbolicLinks(const QString& path);

// What messages call an output: its path, or "標準出力" for "-".
QString OutputName(const QString& path);

// Opens, writes and commits in one step; on failure error holds the reason.
bool WriteOutputFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);
bool WriteOutputFile(const QString& path, QByteArrayView bytes, const OutputFile::Options& options,
    QString* error = nullptr);

} // namespace kavrel
