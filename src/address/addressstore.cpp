/*
 * Reads and writes the address book's files on disk. Record lists are built from the first bytes
 * of each file, read in up to four threads for large groups and turned into summaries with search
 * and sort keys. Every change to records is a ChangeSet of files with their expected and new
 * bytes, applied by DataWrite. DataWrite locks the folders, checks that each file still holds its
 * Before bytes, writes all new bytes in one OutputBatch, then unlinks the names that go, putting
 * things back on failure. Group changes lock Add_Data through GroupsWrite, compare addex.ini with
 * the bytes the caller saw, rename numbered group folders through temporary names and rewrite the
 * list.
 */
#include "address/addressstore.h"

#include "address/addressreader.h"
#include "address/postcodedictionary.h"
#include "address/readingorder.h"
#include "common/folderlock.h"
#include "common/folders.h"
#include "common/outputfile.h"
#include "common/regularfile.h"
#include "common/textfile.h"
#include "common/widthkana.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {

namespace {

// A file name may have 255 bytes; room is left for the mark, a number that makes it unique and
// the extension.
constexpr qsizetype kNameBytes = 255;
const QString kExtension = QStringLiteral(".txt");
// The mark that starts the file name of a marked record; CleanedBase strips it so that a typed
// name never turns a record into a marked one.
const QString kMark = QStringLiteral("■");

// root is expected to end in "/", as RootOfGroupFolder and AddressBookRoot return it, so a plain
// append gives the folder.
QString AddDataFolder(const QString& root)
{
    return root + QStringLiteral("Add_Data");
}

QString JoinFile(const QString& folder, const QString& name)
{
    return folder + u'/' + name;
}

// Modified is in nanoseconds: 2 s and 500 ns give 2000000500, so two writes within one second
// still give different stamps.
FileStamp StampFrom(const struct stat& st)
{
    FileStamp s;
    s.Modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.Size = st.st_size;
    s.Inode = st.st_ino;
    return s;
}

// The first part of a file, read without Qt's file objects: a large group is read record by
// record, and each costs one open, one read and one close.
QByteArray ReadHead(const QByteArray& local, qsizetype limit, FileStamp* stamp = nullptr, bool* ok = nullptr)
{
    if (ok)
        *ok = false;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat below then refuses
    // anything that is not a regular file.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    if (stamp)
        *stamp = StampFrom(st);
    // One byte more than the smaller of size and limit: reading that extra byte shows whether the
    // file is longer than the limit or grew since fstat. Limit 4096 and size 100 give a buffer of
    // 101 that reads 100 bytes and then sees end of file.
    QByteArray bytes(std::min<qint64>(std::max<qint64>(st.st_size, 0), limit) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    bool failed = false;
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        used += got;
        // A full buffer still within the limit means the file grew; the buffer doubles but never
        // past limit + 1. Size 100 at fstat and 300 now: 101 fills, grows to 202, fills, grows to
        // 404, and the read stops at 300.
        if (used == bytes.size() && used <= limit)
            bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    ::close(fd);
    bytes.truncate(used);
    // ok is false on a read error or when the file has more than limit bytes; in that case the
    // first limit bytes are still returned.
    if (ok)
        *ok = !failed && used <= limit;
    if (used > limit)
        bytes.truncate(limit);
    return bytes;
}

// Returns an empty QString so that a function returning a name can report failure with one return
// statement.
QString Fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return {};
}

bool FailBool(QString* error, const QString& message)
{
    Fail(error, message);
    return false;
}

// What a file name cannot hold here or on the systems the data moves to, in full width.
QChar FileNameSafe(QChar c)
{
    // Each character becomes its full-width form, e.g. '/' becomes '／', so the text stays readable
    // in the file name.
    switch (c.unicode()) {
    case u'/': return QChar(0xFF0F);
    case u'\\': return QChar(0xFF3C);
    case u':': return QChar(0xFF1A);
    case u'*': return QChar(0xFF0A);
    case u'?': return QChar(0xFF1F);
    case u'"': return QChar(0xFF02);
    case u'<': return QChar(0xFF1C);
    case u'>': return QChar(0xFF1E);
    case u'|': return QChar(0xFF5C);
    default: return c;
    }
}

// Control characters are dropped and the others made safe; then leading dots (which would hide the
// file, see IsHiddenGroupFile) and ■ marks are removed. "  .■山田/太郎 " becomes "山田／太郎".
QString CleanedBase(const QString& source)
{
    QString base;
    base.reserve(source.size());
    for (const QChar c : source) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        base.append(FileNameSafe(c));
    }
    base = base.trimmed();
    while (base.startsWith(u'.') || base.startsWith(kMark))
        base.remove(0, 1);
    return base.trimmed();
}

// The longest number a free name may need, with its blank and brackets.
const QByteArray kNumberRoom(" (9999999)");

// Room is 255 − 3 (■ in UTF-8) − 10 (" (9999999)") − 4 (".txt") = 238 bytes. A name of 100 kanji
// (300 bytes) is cut to 79 kanji (237 bytes).
QString CutToRoom(QString base)
{
    const qsizetype room = kNameBytes - kMark.toUtf8().size() - kNumberRoom.size() - kExtension.toUtf8().size();
    if (base.toUtf8().size() <= room)
        return base;
    while (base.toUtf8().size() > room) {
        base.chop(1);
        // Chopping one UTF-16 unit may leave the high half of a surrogate pair at the end; that
        // half goes too, so the name never holds half a character.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base;
}

// lstat does not follow links: any entry under the name, even a dangling link, makes the name
// taken.
bool Exists(const QString& folder, const QString& name)
{
    struct stat st;
    return ::lstat(RecordLocalPath(folder, name).constData(), &st) == 0;
}

// After AddressKey's search folding, katakana U+30A1–U+30F6 is shifted by 0x60 to hiragana, so ア
// (U+30A2) matches あ (U+3042) and a search finds either spelling.
QString FoldForSearch(const QString& text)
{
    QString key = AddressKey(text, AddressFolding::Search);
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x30A1 && u <= 0x30F6)
            c = QChar(u - 0x60);   // katakana as hiragana
    }
    return key;
}

} // namespace

QString SearchKeyOf(const QString& text)
{
    return FoldForSearch(text);
}

// The ideographic space counts as a separator like the ASCII space; words that fold to nothing are
// dropped, so they never narrow the search.
QStringList SearchWords(const QString& query)
{
    QStringList words;
    QString q = query;
    q.replace(QChar(0x3000), u' ');
    for (const QString& w : q.split(u' ', Qt::SkipEmptyParts))
        words << FoldForSearch(w);
    words.removeAll(QString());
    return words;
}

// Every word must occur somewhere in the key, in any order; an empty word list matches every
// record.
bool MatchesSearch(const RecordSummary& record, const QStringList& words)
{
    for (const QString& w : words)
        if (!record.SearchKey.contains(w))
            return false;
    return true;
}

RecordSummary SummaryOf(const QString& fileName, const MergeTexts& f)
{
    RecordSummary s;
    s.FileName = fileName;
    s.Marked = IsMarkedRecord(fileName);
    s.Name1 = f[FieldName1];
    s.Company = f[FieldCompany];
    s.PostalCode = f[FieldPostalCode];
    s.Address1 = f[FieldAddress1];
    s.Address2 = f[FieldAddress2];
    s.Index = f[FieldIndex];
    const QString digits = NormalizePostcode(s.PostalCode);
    // The key holds the file name without its mark, the name, company, index and address fields,
    // and the postcode both as typed and normalized, so a search by digits finds it whichever way
    // it was written.
    s.SearchKey = FoldForSearch(UnmarkedName(fileName) + u'\n' + s.Name1 + u'\n' + f[FieldName2] + u'\n' + s.Company
        + u'\n' + s.Index + u'\n' + s.Address1 + u'\n' + s.Address2 + u'\n' + s.PostalCode + u'\n' + digits);
    // Sorting uses name 1, else the company, else the file name, together with the index field.
    const QString name = !s.Name1.trimmed().isEmpty() ? s.Name1
        : !s.Company.trimmed().isEmpty()               ? s.Company
                                                       : UnmarkedName(fileName);
    s.SortKey = ReadingSortKey(s.Index, name);
    return s;
}

namespace {

// Only the first lines matter for the list: the fields, not a long memo.
constexpr qsizetype kSummaryBytes = 4096;

// A file that cannot be read gives a summary with its name, empty fields and a default stamp.
RecordSummary SummaryFromLocal(const QString& name, const QByteArray& local)
{
    FileStamp stamp;
    MergeTexts fields;
    ReadAddressRecordLines(DecodeAddressLines(ReadHead(local, kSummaryBytes, &stamp)), false, fields);
    RecordSummary s = SummaryOf(name, fields);
    s.Stamp = stamp;
    return s;
}

// The head of one file of a listed folder: opened by its name in the folder (no path to look up
// again), one read. Three calls to the system per record: a large group lists in a blink.
RecordSummary SummaryInFolder(int folderFd, const RecordEntry& entry)
{
    MergeTexts fields;
    FileStamp stamp;
    // openat resolves the name against the already open folder, so the folder path is not looked
    // up again for each file.
    const int fd = ::openat(folderFd, entry.Local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QByteArray head;
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            stamp = StampFrom(st);
            // No extra byte here, unlike ReadHead: a summary needs at most the first 4096 bytes
            // and does not care whether more follow.
            head.resize(std::min<qint64>(std::max<qint64>(st.st_size, 0), kSummaryBytes));
            qsizetype used = 0;
            while (used < head.size()) {
                const ssize_t got = ::read(fd, head.data() + used, static_cast<size_t>(head.size() - used));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                used += got;
            }
            head.truncate(used);
        }
        ::close(fd);
    }
    // A file that could not be opened still yields a summary with its name, so the list keeps one
    // entry per listed name.
    ReadAddressRecordLines(DecodeAddressLines(head), false, fields);
    RecordSummary s = SummaryOf(entry.Name, fields);
    s.Stamp = stamp;
    return s;
}

} // namespace

std::vector<RecordSummary> ListGroupRecords(const QString& folder, QStringList* unreadable)
{
    const std::vector<RecordEntry> entries = ListRecordEntries(folder, unreadable);
    // The list is sized up front and each thread fills its own index range, so the threads share
    // no state that needs a lock.
    std::vector<RecordSummary> list(entries.size());
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When the folder cannot be opened the result is empty, even though names were listed.
    if (folderFd < 0)
        return {};
    // A large group is read by every core at once, each a part of it: the time goes to the
    // system calls of opening and reading ten thousand small files.
    const size_t n = entries.size();
    // Fewer than 1000 files are read on this thread alone; otherwise 1 to 4 threads are used
    // (hardware_concurrency may return 0, and the clamp turns that into 1).
    const size_t parts = n < 1000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    const auto read = [&](size_t part) {
        // Part ranges split n evenly: n = 1000 and 4 parts give 0–250, 250–500, 500–750 and
        // 750–1000.
        for (size_t i = part * n / parts; i < (part + 1) * n / parts; ++i)
            list[i] = SummaryInFolder(folderFd, entries[i]);
    };
    std::vector<std::thread> helpers;
    for (size_t part = 1; part < parts; ++part)
        helpers.emplace_back(read, part);
    // This thread reads part 0 itself and then waits for the helpers, so the folder stays open
    // until every part is done.
    read(0);
    for (std::thread& t : helpers)
        t.join();
    ::close(folderFd);
    return list;
}

RecordSummary SummaryOfFile(const QString& folder, const QString& fileName)
{
    const QByteArray local = RecordLocalPath(folder, fileName);
    struct stat st;
    // stat follows links, unlike Exists; a missing or non-regular file gives a default summary.
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return SummaryFromLocal(fileName, local);
}

// A default stamp when the file cannot be stat'ed, which callers can compare against a stored
// stamp.
FileStamp StampOf(const QString& folder, const QString& fileName)
{
    struct stat st;
    if (::stat(RecordLocalPath(folder, fileName).constData(), &st) != 0)
        return {};
    return StampFrom(st);
}

QString RecordBaseName(const QString& name1, const QString& company)
{
    QString base = CleanedBase(name1);
    if (base.isEmpty())
        base = CleanedBase(company);
    // When both name 1 and the company clean to nothing, the record is filed as "無題".
    if (base.isEmpty())
        base = QStringLiteral("無題");
    return CutToRoom(base);
}

// True when the file name cannot show the name as typed. Name 1 "A/B" gives the base "A／B", which
// differs from "A/B". A blank name is never reported as altered.
bool RecordNameAltered(const QString& name1, const QString& company)
{
    const QString& source = name1.trimmed().isEmpty() ? company : name1;
    QString plain = source.trimmed();
    while (plain.startsWith(kMark))
        plain.remove(0, 1);
    return !plain.isEmpty() && RecordBaseName(name1, company) != CutToRoom(plain.trimmed());
}

QString UnmarkedName(const QString& fileName)
{
    // ■ is one UTF-16 unit, so dropping the first character removes exactly the mark.
    return IsMarkedRecord(fileName) ? fileName.mid(1) : fileName;
}

bool IsHiddenGroupFile(const QString& fileName)
{
    return fileName.startsWith(u'.');
}

// Missing (ENOENT or ENOTDIR) gives nullopt with *ok true, meaning absent; any other lstat error,
// a failed read or a file over limit gives *ok false. ok must not be null.
std::optional<QByteArray> ReadGroupFile(const QString& folder, const QString& fileName, bool* ok, qsizetype limit)
{
    const QByteArray local = RecordLocalPath(folder, fileName);
    struct stat st;
    if (::lstat(local.constData(), &st) != 0) {
        *ok = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    bool read = false;
    QByteArray bytes = ReadHead(local, limit, nullptr, &read);
    *ok = read;
    return bytes;
}

RecordLoad LoadRecord(const QString& folder, const QString& fileName)
{
    RecordLoad load;
    bool ok = false;
    const std::optional<QByteArray> bytes = ReadGroupFile(folder, fileName, &ok);
    // An absent file and an unreadable one are reported the same way here.
    if (!ok || !bytes) {
        load.Error = QStringLiteral("%1 を読めません").arg(fileName);
        return load;
    }
    load.Record = ParseAddressRecord(*bytes);
    load.Ok = true;
    return load;
}

// Before and After are swapped, so applying the result undoes the set: a deletion becomes a
// creation of the same bytes and a rewrite goes back to the old bytes.
ChangeSet Reversed(const ChangeSet& changes)
{
    ChangeSet back;
    back.reserve(changes.size());
    for (const FileChange& c : changes)
        back.push_back({c.Folder, c.Name, c.After, c.Before});
    return back;
}

// From "<root>/Add_Data/<group>", the first absolutePath gives the Add_Data folder and the second
// the root; "/" is appended to match the form AddDataFolder expects.
QString RootOfGroupFolder(const QString& folder)
{
    QString data = QFileInfo(folder).absolutePath();
    return QFileInfo(data).absolutePath() + u'/';
}

// ---- DataWrite ----

DataWrite::DataWrite(const QString& root, const QStringList& folders, bool groups)
{
    // Sorting and removing duplicates gives every writer the same lock order over the same
    // folders.
    QStringList sorted = folders;
    sorted.sort();
    sorted.removeDuplicates();
    for (const QString& folder : sorted) {
        // A folder that cannot be created stops the constructor before any lock is taken, leaving
        // only error_ set.
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            error_ = QStringLiteral("%1 を作れません").arg(folder);
            return;
        }
    }
    // The list first, then each folder in one order: two writers never wait for each other.
    const QString data = AddDataFolder(root);
    if (QFileInfo(data).isDir())
        locks_.push_back(std::make_unique<FolderLock>(data, groups ? FolderLock::Kind::Exclusive : FolderLock::Kind::Shared));
    for (const QString& folder : sorted)
        locks_.push_back(std::make_unique<FolderLock>(folder, FolderLock::Kind::Exclusive));
}

DataWrite::~DataWrite() = default;

// Tries "base.txt", "base (2).txt", "base (3).txt" and so on. Both the plain and the ■ form must
// be free, on disk and among names already handed out by this DataWrite; only except, the record's
// own file, may be taken.
QString DataWrite::FreeName(const QString& folder, const QString& base, bool marked, const QString& except)
{
    const QString key = folder + u'\n' + base;
    // next_ resumes the count per folder and base, so several records named alike in one write get
    // 2, 3, 4 without checking again from 1.
    int n = next_.value(key, 1);
    for (;; ++n) {
        const QString unmarked = n == 1 ? base + kExtension : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(kExtension);
        bool free = true;
        for (const QString& candidate : {unmarked, kMark + unmarked}) {
            if (candidate == except)
                continue;
            // With "山田.txt" and "■山田 (2).txt" on disk, 1 and 2 are both taken and the result is
            // "山田 (3).txt" (or "■山田 (3).txt" when marked).
            if (given_.contains(folder + u'/' + candidate) || Exists(folder, candidate)) {
                free = false;
                break;
            }
        }
        if (free) {
            next_.insert(key, n + 1);
            // Both forms are reserved, so a later call in the same write can use neither, even
            // before anything is written.
            given_.insert(folder + u'/' + unmarked);
            given_.insert(folder + u'/' + kMark + unmarked);
            return marked ? kMark + unmarked : unmarked;
        }
    }
}

ChangeResult DataWrite::Apply(const ChangeSet& changes, const WriteProgress& progress)
{
    ChangeResult result;
    if (!Ready()) {
        result.Error = error_;
        return result;
    }
    // Everything as the changer saw it?
    for (const FileChange& c : changes) {
        bool ok = false;
        // The read limit is at least the size of Before, so a large expected file is compared
        // whole rather than cut at the usual limit.
        const std::optional<QByteArray> now = ReadGroupFile(c.Folder, c.Name, &ok, std::max<qsizetype>(kRecordReadLimit,
            c.Before ? c.Before->size() : 0));
        if (!ok) {
            result.Conflict = c.Name;
            result.Error = QStringLiteral("%1 を読めません").arg(c.Name);
            return result;
        }
        // Before none but a file there means it already exists; Before set but no file means
        // deleted elsewhere; anything else means rewritten. Nothing has been written at this
        // point.
        if (now != c.Before) {
            result.Conflict = c.Name;
            result.Error = !c.Before ? QStringLiteral("%1 がすでにあります").arg(c.Name)
                : !now               ? QStringLiteral("%1 はほかで削除されています").arg(c.Name)
                                     : QStringLiteral("%1 はほかで書き換えられています").arg(c.Name);
            return result;
        }
    }
    const int total = static_cast<int>(changes.size());
    // The callback gets (done, total) and returns false to stop; it is asked before each write and
    // once more before the batch is committed, never after.
    const auto stopped = [&](int done) {
        if (!progress || progress(done, total))
            return false;
        result.Stopped = true;
        result.Error = QStringLiteral("中止しました");
        return true;
    };
    // Where each file is now: a file named in CP932 is written back under its name in UTF-8, and
    // the old name removed below.
    std::vector<QByteArray> locals;
    std::vector<bool> elsewhere;
    locals.reserve(changes.size());
    elsewhere.reserve(changes.size());
    for (const FileChange& c : changes) {
        // An existing file is found through RecordLocalPath, which may give a different name on
        // disk; elsewhere marks such files, whose new bytes go under the UTF-8 name and whose old
        // entry is unlinked below.
        locals.push_back(c.Before ? RecordLocalPath(c.Folder, c.Name) : QFile::encodeName(JoinFile(c.Folder, c.Name)));
        elsewhere.push_back(locals.back() != QFile::encodeName(JoinFile(c.Folder, c.Name)));
    }
    // New bytes first, each beside its name until all are there.
    OutputBatch batch;
    std::vector<size_t> written;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FileChange& c = changes[i];
        // Deletions and unchanged files write nothing.
        if (!c.After || c.After == c.Before)
            continue;
        if (stopped(static_cast<int>(i)))
            return result;
        const QString path = JoinFile(c.Folder, c.Name);
        // The last argument is true only for a file that already exists under exactly this UTF-8
        // name.
        if (!batch.Add(path, *c.After, c.Before.has_value() && !elsewhere[i])) {
            result.Error = QStringLiteral("%1 に書き込めません（%2）").arg(c.Folder, batch.Reason());
            return result;
        }
        written.push_back(i);
    }
    if (stopped(total))
        return result;
    // Puts back what was done when a later step fails.
    const auto restore = [&](const std::vector<size_t>& done, bool wasRemoved) {
        OutputBatch back;
        for (const size_t i : done) {
            const FileChange& c = changes[i];
            const QByteArray path = QFile::encodeName(JoinFile(c.Folder, c.Name));
            if (wasRemoved)
                back.Add(JoinFile(c.Folder, c.Name), *c.Before, true);
            else if (c.Before && !elsewhere[i])
                back.Add(JoinFile(c.Folder, c.Name), *c.Before, true);
            else
                ::unlink(path.constData());
        }
        back.Commit();
    };
    if (!batch.Commit()) {
        const int failed = batch.FailedAt();
        // Only the files before FailedAt are put back; the one that failed and those after it are
        // left to the batch.
        restore(std::vector<size_t>(written.begin(), written.begin() + std::max(0, failed)), false);
        const QString name = failed >= 0 && failed < static_cast<int>(written.size()) ? changes[written[failed]].Name : QString();
        result.Error = QStringLiteral("%1 に書き込めません（%2）").arg(name.isEmpty() ? changes.front().Folder : name, batch.Reason());
        return result;
    }
    // Then the names that go, and the CP932 names now written in UTF-8.
    std::vector<size_t> removed;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FileChange& c = changes[i];
        // Unlinked here: deletions, and files under another local name whose bytes changed, since
        // their new bytes now sit under the UTF-8 name. A file under another name with unchanged
        // bytes was not written and stays.
        if (!c.Before || (c.After && !(elsewhere[i] && c.After != c.Before)))
            continue;
        // A name that is already gone counts as removed. Any other failure puts back both the
        // written and the removed files before reporting.
        if (::unlink(locals[i].constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            restore(written, false);
            restore(removed, true);
            result.Error = QStringLiteral("%1 を削除できません（%2）").arg(c.Name, SystemErrorReason(error));
            return result;
        }
        removed.push_back(i);
    }
    result.Ok = true;
    return result;
}

// ---- records ----

ChangeSet PlanRecordSave(DataWrite& write, const QString& folder, const QString& fileName, const AddressRecord& record,
    bool marked, QString* newName)
{
    const bool isNew = fileName.isEmpty();
    // The name follows name 1 (the company when it is empty); a record whose name did not
    // change keeps its file name, with or without the mark.
    const QString base = RecordBaseName(record.Fields[FieldName1], record.Fields[FieldCompany]);
    // The name counts as changed when name 1 changed, or, with name 1 empty, when the company
    // changed, since the company then names the file.
    const bool nameChanged = record.Fields[FieldName1] != record.SourceFields[FieldName1]
        || (record.Fields[FieldName1].isEmpty() && record.Fields[FieldCompany] != record.SourceFields[FieldCompany]);
    QString name;
    if (isNew || nameChanged) {
        // except is the record's own file, so a rename that comes back to the same base can keep
        // it.
        name = write.FreeName(folder, base, marked, fileName);
    } else {
        name = (marked ? kMark : QString()) + UnmarkedName(fileName);
        // An unchanged name only gains or loses the mark: "山田.txt" marked becomes "■山田.txt",
        // unless that name is already taken, in which case a free name is chosen.
        if (name != fileName && Exists(folder, name))
            name = write.FreeName(folder, base, marked, fileName);
    }
    const QByteArray bytes = EncodeAddressRecord(record);
    ChangeSet changes;
    if (isNew) {
        changes.push_back({folder, name, std::nullopt, bytes});
    } else if (name == fileName) {
        changes.push_back({folder, name, record.SourceBytes, bytes});
    } else {
        // A rename is planned as the removal of the old file followed by the creation of the new
        // one; both carry the same check against the bytes on disk.
        changes.push_back({folder, fileName, record.SourceBytes, std::nullopt});
        changes.push_back({folder, name, std::nullopt, bytes});
    }
    *newName = name;
    return changes;
}

RecordSave SaveRecord(const QString& folder, const QString& fileName, AddressRecord& record, bool marked, bool overwrite)
{
    RecordSave save;
    DataWrite write(RootOfGroupFolder(folder), {folder});
    if (!write.Ready()) {
        save.Error = write.Error();
        return save;
    }
    QString name;
    ChangeSet changes = PlanRecordSave(write, folder, fileName, record, marked, &name);
    // With overwrite, Before becomes whatever the file holds now (nullopt if it is gone), so
    // Apply's check passes and the draft replaces the file.
    if (overwrite && !fileName.isEmpty()) {
        // Over whatever is there now.
        bool ok = false;
        for (FileChange& c : changes)
            if (c.Name == fileName)
                c.Before = ReadGroupFile(folder, fileName, &ok);
    }
    const ChangeResult result = write.Apply(changes);
    if (!result.Ok) {
        // ChangedOnDisk only when the conflict is on the record's own file; a conflict on the new
        // name, or any other error, is a plain failure.
        save.Outcome = result.Conflict == fileName && !fileName.isEmpty() ? SaveOutcome::ChangedOnDisk : SaveOutcome::Failed;
        save.Error = result.Error;
        return save;
    }
    // The last change holds the bytes written (the rewrite or the creation), so the record is
    // parsed again from exactly what is on disk.
    record = ParseAddressRecord(changes.back().After.value_or(QByteArray()));
    save.Outcome = SaveOutcome::Saved;
    save.FileName = name;
    save.Changes = changes;
    return save;
}

QString SetRecordMark(const QString& folder, const QString& fileName, bool marked, QString* error)
{
    if (IsMarkedRecord(fileName) == marked)
        return fileName;
    // Marking adds ■ in front; unmarking drops the first character, which the check above shows is
    // the mark.
    const QString target = marked ? kMark + fileName : fileName.mid(1);
    DataWrite write(RootOfGroupFolder(folder), {folder});
    bool ok = false;
    const std::optional<QByteArray> bytes = ReadGroupFile(folder, fileName, &ok);
    if (!ok || !bytes)
        return Fail(error, QStringLiteral("%1 の名前を変えられません").arg(fileName));
    // The rename is a removal plus a creation with the same bytes, so Apply refuses it when the
    // file changed since it was read.
    const ChangeResult result = write.Apply({{folder, fileName, bytes, std::nullopt}, {folder, target, std::nullopt, bytes}});
    if (!result.Ok)
        return Fail(error, result.Error);
    return target;
}

bool DeleteRecord(const QString& folder, const QString& fileName, QByteArray* bytes, QString* error)
{
    DataWrite write(RootOfGroupFolder(folder), {folder});
    bool ok = false;
    const std::optional<QByteArray> contents = ReadGroupFile(folder, fileName, &ok);
    if (!ok || !contents || !write.Apply({{folder, fileName, contents, std::nullopt}}).Ok)
        return FailBool(error, QStringLiteral("%1 を削除できません").arg(fileName));
    // The removed bytes are handed back, for example so that RestoreRecord can put the record
    // back.
    if (bytes)
        *bytes = *contents;
    return true;
}

QString RestoreRecord(const QString& folder, const QString& fileName, const QByteArray& bytes, QString* error)
{
    DataWrite write(RootOfGroupFolder(folder), {folder});
    if (!write.Ready())
        return Fail(error, write.Error());
    QString name = fileName;
    // A taken name gets a free one with the same mark: "■山田.txt" taken becomes "■山田 (2).txt" when
    // that is free.
    if (Exists(folder, name)) {
        QString base = UnmarkedName(fileName);
        if (base.endsWith(kExtension))
            base.chop(kExtension.size());
        name = write.FreeName(folder, base, IsMarkedRecord(fileName));
    }
    const ChangeResult result = write.Apply({{folder, name, std::nullopt, bytes}});
    return result.Ok ? name : Fail(error, result.Error);
}

// ---- groups ----

GroupList ReadGroupList(const QString& root)
{
    GroupList list;
    const QString folder = AddDataFolder(root);
    // With neither addex.ini nor add.ini a regular file, there are no groups and Selected stays at
    // its default.
    if (!IsRegularFile(folder + QStringLiteral("/addex.ini")) && !IsRegularFile(folder + QStringLiteral("/add.ini")))
        return list;
    const AddressGroups groups = LoadAddressGroups(root);
    list.Names = groups.Names;
    list.Selected = std::max(0, groups.Selected);
    return list;
}

std::optional<QByteArray> GroupListBytes(const QString& root)
{
    bool ok = false;
    // Gives nullopt when addex.ini is absent and also when it cannot be read; this is the value
    // GroupsWrite compares against.
    return ReadGroupFile(AddDataFolder(root), QStringLiteral("addex.ini"), &ok);
}

QByteArray EncodeGroupList(const GroupList& groups)
{
    QStringList lines;
    // The first line is the selected position, at least 0; each name follows on a line of its own,
    // with line breaks turned into blanks so every name stays one line.
    lines << QString::number(std::max(0, groups.Selected));
    for (const QString& name : groups.Names)
        lines << ReplaceLineBreaks(name, QStringLiteral(" "));
    return EncodeTextLines(lines);
}

namespace {

bool WriteWhole(const QString& folder, const QString& name, const QByteArray& bytes, QString* error)
{
    QString why;
    if (WriteOutputFile(JoinFile(folder, name), bytes, &why))
        return true;
    return FailBool(error, QStringLiteral("%1 に書き込めません（%2）").arg(folder, why));
}

// Takes no lock: callers hold Add_Data's lock through GroupsWrite, or do without one as
// WriteGroupList does.
bool WriteListUnlocked(const QString& root, const GroupList& groups, QString* error)
{
    const QString folder = AddDataFolder(root);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FailBool(error, QStringLiteral("%1 を作れません").arg(folder));
    return WriteWhole(folder, QStringLiteral("addex.ini"), EncodeGroupList(groups), error);
}

// Renames group folders as a whole: moves[i] = {from, to}. Existing folders go through temporary
// names first, so that a folder never lands on one still in use; on failure what was done is undone.
bool MoveFolders(const QString& root, const std::vector<std::pair<int, int>>& moves, QString* error)
{
    const QString data = AddDataFolder(root);
    std::vector<std::pair<QString, QString>> done;
    const auto undo = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            QDir().rename(it->second, it->first);
    };
    // Phase one moves every existing source to ".Gro<from>-moving" (hidden by its dot); phase two
    // moves each to its target. Swapping 0 and 1 this way never renames onto a folder still in
    // use. A missing source is skipped.
    std::vector<std::pair<QString, int>> parked;
    for (const auto& [from, to] : moves) {
        const QString source = GroupFolder(root, from);
        if (!QFileInfo(source).isDir())
            continue;
        const QString temp = data + QStringLiteral("/.Gro%1-moving").arg(from);
        if (!QDir().rename(source, temp)) {
            undo();
            return FailBool(error, QStringLiteral("%1 の名前を変えられません").arg(source));
        }
        done.push_back({source, temp});
        parked.push_back({temp, to});
    }
    for (const auto& [temp, to] : parked) {
        const QString target = GroupFolder(root, to);
        // A target that already exists is a failure; everything done so far is renamed back in
        // reverse order.
        if (QFileInfo::exists(target) || !QDir().rename(temp, target)) {
            undo();
            return FailBool(error, QStringLiteral("%1 を作れません").arg(target));
        }
        done.push_back({temp, target});
    }
    return true;
}

// Holds the address data's lock for a change of the groups, and checks the list first.
struct GroupsWrite {
    // The exclusive lock on Add_Data is taken before the list is compared, and it is held for the
    // life of this object, even when the comparison fails.
    GroupsWrite(const QString& root, const std::optional<QByteArray>& expected, GroupChange* change)
    {
        const QString data = AddDataFolder(root);
        if (!QFileInfo(data).isDir() && !QDir().mkpath(data)) {
            change->Error = QStringLiteral("%1 を作れません").arg(data);
            return;
        }
        lock = std::make_unique<FolderLock>(data, FolderLock::Kind::Exclusive);
        // A list changed since the caller read it (another program, another session) sets
        // Conflict, and nothing is changed.
        if (GroupListBytes(root) != expected) {
            change->Conflict = true;
            change->Error = QStringLiteral("グループの一覧がほかで変更されています");
            return;
        }
        ok = true;
    }
    std::unique_ptr<FolderLock> lock;
    bool ok = false;
};

bool RemoveFolderFiles(const QString& folder, const GroupFiles& files, QString* error)
{
    for (const auto& [name, bytes] : files) {
        // Only the files listed are unlinked. The folder itself then goes; failing to remove it
        // counts only while it still exists.
        if (::unlink(RecordLocalPath(folder, name).constData()) != 0 && errno != ENOENT)
            return FailBool(error, QStringLiteral("%1 を削除できません（%2）").arg(name, SystemErrorReason(errno)));
    }
    if (!QDir().rmdir(folder) && QFileInfo(folder).isDir())
        return FailBool(error, QStringLiteral("%1 を削除できません").arg(folder));
    return true;
}

bool WriteFolderFiles(const QString& folder, const GroupFiles& files, QString* error)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return FailBool(error, QStringLiteral("%1 を作れません").arg(folder));
    OutputBatch batch;
    for (const auto& [name, bytes] : files)
        if (!batch.Add(JoinFile(folder, name), bytes, false))
            return FailBool(error, QStringLiteral("%1 に書き込めません（%2）").arg(folder, batch.Reason()));
    if (!batch.Commit()) {
        // Files before the one that failed are unlinked, so a failed write leaves no partial group
        // behind.
        for (int i = 0; i < batch.FailedAt(); ++i)
            ::unlink(RecordLocalPath(folder, files[static_cast<size_t>(i)].first).constData());
        return FailBool(error, QStringLiteral("%1 に書き込めません（%2）").arg(folder, batch.Reason()));
    }
    return true;
}

} // namespace

bool ReadGroupFiles(const QString& folder, GroupFiles* files, QString* error)
{
    files->clear();
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return errno == ENOENT ? true : FailBool(error, QStringLiteral("%1 を読めません").arg(folder));
    QStringList names;
    QString other;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        // A name that is not valid UTF-8 is read as CP932.
        const QString name = QByteArrayView(raw).isValidUtf8() ? QString::fromUtf8(raw) : DecodeCp932Lenient(raw);
        struct stat st;
        if (::lstat((QFile::encodeName(folder) + '/' + raw).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            other = name;
            continue;
        }
        names << name;
    }
    ::closedir(dir);
    // Anything that is not a regular file, such as a subfolder or a link, refuses the whole read,
    // naming one such entry.
    if (!other.isEmpty())
        return FailBool(error, QStringLiteral("%1 にデータ以外のもの（%2）があります").arg(folder, other));
    names.sort();
    for (const QString& name : names) {
        bool ok = false;
        // Each file is read whole, up to 256 MiB, and the names are sorted for a stable order.
        const std::optional<QByteArray> bytes = ReadGroupFile(folder, name, &ok, 256 * 1024 * 1024);
        if (!ok || !bytes)
            return FailBool(error, QStringLiteral("%1 を読めません").arg(name));
        files->push_back({name, *bytes});
    }
    return true;
}

bool WriteGroupList(const QString& root, const GroupList& groups, QString* error)
{
    return WriteListUnlocked(root, groups, error);
}

GroupChange InsertGroup(const QString& root, int position, const QString& name, const GroupFiles& files,
    const std::optional<QByteArray>& expected)
{
    GroupChange change;
    GroupsWrite write(root, expected, &change);
    if (!write.ok)
        return change;
    GroupList list = ReadGroupList(root);
    const int n = static_cast<int>(list.Names.size());
    // Folders from position upward move up by one, the last first: with 3 groups and position 1,
    // the moves are 2→3 and then 1→2, which frees folder 1.
    position = std::clamp(position, 0, n);
    std::vector<std::pair<int, int>> moves;
    for (int i = n - 1; i >= position; --i)
        moves.push_back({i, i + 1});
    // When appending, a folder already at the new position is refused only if files must be
    // written into it.
    if (QFileInfo::exists(GroupFolder(root, n)) && position == n && !files.empty()) {
        change.Error = QStringLiteral("%1 がすでにあります").arg(GroupFolder(root, n));
        return change;
    }
    if (!MoveFolders(root, moves, &change.Error))
        return change;
    const QString folder = GroupFolder(root, position);
    const auto back = [&] {
        std::vector<std::pair<int, int>> undo;
        for (const auto& [a, b] : moves)
            undo.push_back({b, a});
        MoveFolders(root, undo, nullptr);
    };
    // After the moves the folder at position must be free; if it is not, the moves are undone.
    if (QFileInfo::exists(folder) && position < n) {
        back();
        change.Error = QStringLiteral("%1 がすでにあります").arg(folder);
        return change;
    }
    if (!WriteFolderFiles(folder, files, &change.Error)) {
        back();
        return change;
    }
    list.Names.insert(position, name);
    // A selection at or after the insertion point moves with its group: selected 2 with an insert
    // at 1 becomes 3. In an empty list the selection stays 0.
    if (list.Selected >= position && n > 0)
        ++list.Selected;
    // If the list cannot be written, the new files are removed and the folders moved back.
    if (!WriteListUnlocked(root, list, &change.Error)) {
        RemoveFolderFiles(folder, files, nullptr);
        back();
        return change;
    }
    change.Ok = true;
    return change;
}

GroupChange RemoveGroup(const QString& root, int position, GroupFiles* files, const std::optional<QByteArray>& expected)
{
    GroupChange change;
    GroupsWrite write(root, expected, &change);
    if (!write.ok)
        return change;
    GroupList list = ReadGroupList(root);
    const int n = static_cast<int>(list.Names.size());
    if (position < 0 || position >= n) {
        change.Error = QStringLiteral("グループがありません");
        return change;
    }
    const QString folder = GroupFolder(root, position);
    GroupFiles held;
    // Every file of the group is read before anything changes; the caller gets them through files
    // on success.
    if (!ReadGroupFiles(folder, &held, &change.Error))
        return change;
    // Out of the way first, so that a failure later puts it back whole.
    const QString trash = AddDataFolder(root) + QStringLiteral("/.Gro%1-deleted").arg(position);
    const bool existed = QFileInfo(folder).isDir();
    if (existed && !QDir().rename(folder, trash)) {
        change.Error = QStringLiteral("%1 を削除できません").arg(folder);
        return change;
    }
    std::vector<std::pair<int, int>> moves;
    for (int i = position + 1; i < n; ++i)
        moves.push_back({i, i - 1});
    list.Names.removeAt(position);
    // With 3 groups, selected 2 and group 1 removed, the selection becomes 1; removing the
    // selected last group moves it to the new last group; with selected 0, it stays 0.
    if (list.Selected > position || list.Selected >= list.Names.size())
        list.Selected = std::max(0, list.Selected - 1);
    if (!MoveFolders(root, moves, &change.Error) || !WriteListUnlocked(root, list, &change.Error)) {
        if (existed)
            QDir().rename(trash, folder);
        return change;
    }
    if (existed)
        QDir(trash).removeRecursively();
    if (files)
        *files = std::move(held);
    change.Ok = true;
    return change;
}

GroupChange RenameGroupAt(const QString& root, int position, const QString& name, const std::optional<QByteArray>& expected)
{
    GroupChange change;
    GroupsWrite write(root, expected, &change);
    if (!write.ok)
        return change;
    GroupList list = ReadGroupList(root);
    if (position < 0 || position >= list.Names.size()) {
        change.Error = QStringLiteral("グループがありません");
        return change;
    }
    // Only the list changes: folders are named by position, not by group name.
    list.Names[position] = name;
    change.Ok = WriteListUnlocked(root, list, &change.Error);
    return change;
}

GroupChange MoveGroupTo(const QString& root, int from, int to, const std::optional<QByteArray>& expected)
{
    GroupChange change;
    GroupsWrite write(root, expected, &change);
    if (!write.ok)
        return change;
    GroupList list = ReadGroupList(root);
    const int n = static_cast<int>(list.Names.size());
    if (from < 0 || from >= n || to < 0 || to >= n) {
        change.Error = QStringLiteral("グループがありません");
        return change;
    }
    if (from == to) {
        change.Ok = true;
        return change;
    }
    // order[i] is the old position of the group that ends at i. From 0 to 2 with 4 groups gives
    // [1,2,0,3] and the moves 1→0, 2→1 and 0→2; MoveFolders' temporary names let them run without
    // collisions.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    std::vector<std::pair<int, int>> moves;
    for (int i = 0; i < n; ++i)
        if (order[static_cast<size_t>(i)] != i)
            moves.push_back({order[static_cast<size_t>(i)], i});
    const QStringList before = list.Names;
    for (int i = 0; i < n; ++i)
        list.Names[i] = before[order[static_cast<size_t>(i)]];
    if (list.Selected == from)
        list.Selected = to;
    if (!MoveFolders(root, moves, &change.Error))
        return change;
    // If the list cannot be written, the folders are moved back by the reversed moves.
    if (!WriteListUnlocked(root, list, &change.Error)) {
        std::vector<std::pair<int, int>> back;
        for (const auto& [a, b] : moves)
            back.push_back({b, a});
        MoveFolders(root, back, nullptr);
        return change;
    }
    change.Ok = true;
    return change;
}

GroupChange RestoreGroupList(const QString& root, const std::optional<QByteArray>& bytes,
    const std::optional<QByteArray>& expected)
{
    GroupChange change;
    GroupsWrite write(root, expected, &change);
    if (!write.ok)
        return change;
    const QString folder = AddDataFolder(root);
    // With bytes, addex.ini is written back as given; without, it is removed, which counts as done
    // when the file is already gone.
    if (bytes) {
        change.Ok = WriteWhole(folder, QStringLiteral("addex.ini"), *bytes, &change.Error);
    } else {
        change.Ok = QFile::remove(folder + QStringLiteral("/addex.ini")) || !QFileInfo::exists(folder + QStringLiteral("/addex.ini"));
        if (!change.Ok)
            change.Error = QStringLiteral("%1/addex.ini を削除できません").arg(folder);
    }
    return change;
}

bool AddGroup(const QString& root, const QString& name, QString* error)
{
    // The expected bytes are read just before the change, so only a change between that read and
    // taking the lock counts as a conflict. The new group goes at the end.
    const GroupChange c = InsertGroup(root, static_cast<int>(ReadGroupList(root).Names.size()), name, {}, GroupListBytes(root));
    return c.Ok || FailBool(error, c.Error);
}

bool RenameGroup(const QString& root, int position, const QString& name, QString* error)
{
    const GroupChange c = RenameGroupAt(root, position, name, GroupListBytes(root));
    return c.Ok || FailBool(error, c.Error);
}

bool DeleteGroup(const QString& root, int position, QString* error)
{
    const GroupChange c = RemoveGroup(root, position, nullptr, GroupListBytes(root));
    return c.Ok || FailBool(error, c.Error);
}

bool MoveGroup(const QString& root, int from, int to, QString* error)
{
    const GroupChange c = MoveGroupTo(root, from, to, GroupListBytes(root));
    return c.Ok || FailBool(error, c.Error);
}

QString AddressBookRoot()
{
    const StartupEnvironment env = CurrentEnvironment();
    const QString root = AddressDataRootFor(env);
    // With no data root for the environment, the home folder is used, ending in "/" like every
    // root.
    return root.isEmpty() ? env.HomeFolder + u'/' : root;
}

} // namespace kavrel
