#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class QProcess;

// Real places that make writing fail or go somewhere else than a file: a full disk, device
// nodes and FIFOs of the test's own (never the system's).
namespace kavrel::test {

// A folder where writes run out of room after a few kilobytes. Where the test may mount (root
// with the right to), a 2 MB tmpfs filled to its last few kilobytes, so writes fail with ENOSPC.
// Elsewhere a plain folder, and writers get a file-size limit of as much (RLIMIT_FSIZE with
// SIGXFSZ ignored): their writes fail with EFBIG.
class SmallDisk {
public:
    // room: the bytes a writer may still write.
    explicit SmallDisk(qint64 room = 8 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ok() const { return ok_; }
    // Takes up all but the room: call it once the files a test puts there beforehand are made.
    bool Fill();
    bool Mounted() const { return mounted_; }
    QString Folder() const { return folder_; }
    QString FilePath(const QString& name) const { return folder_ + u'/' + name; }
    // What the program says when the disk fills: "空き容量が足りません" or "ファイルが大きすぎます".
    QString Reason() const;
    // The names in the folder (hidden ones included), without the tmpfs filler.
    QStringList Listing() const;

    // Makes a child process write under the limit (nothing to do on a mounted disk).
    void Prepare(QProcess& process) const;
    // Runs write in this process under the limit.
    void Run(const std::function<void()>& write) const;

private:
    QTemporaryDir dir_;
    QString folder_;
    qint64 room_;
    bool ok_ = false;
    bool mounted_ = false;
};

// A character device node with the numbers of a system device (1,3 is /dev/null, 1,7 is
// /dev/full), made in folder; empty when this test may not make or open one.
QString MakeCharacterDevice(const QString& folder, const QString& name, unsigned major, unsigned minor);

// Reads a FIFO to its end on a thread of its own, so that a writer in this or another process
// can open it; Bytes() waits for the end.
class FifoReader {
public:
    explicit FifoReader(const QString& path);
    ~FifoReader();
    QByteArray Bytes();

private:
    struct State;
    State* state_;
};

} // namespace kavrel::test
