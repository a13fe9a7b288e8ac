#pragma once

#include "address/addressreader.h"
#include "address/addressrecord.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The address data tree as the address book changes it: record files in group folders and the
// group list. Every change is checked against what the changer last saw, written whole under the
// folders' locks, and all or nothing.
namespace kavrel {

class FolderLock;

// When a file was last written, to notice changes made by other programs without reading it.
struct FileStamp {
    qint64 Modified = 0;   // nanoseconds
    qint64 Size = -1;
    quint64 Inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// The record list's view of a file: enough to show, search and sort it without opening it again.
struct RecordSummary {
    QString FileName;
    bool Marked = false;
    QString Name1, Company, PostalCode, Address1, Address2, Index;
    QString SearchKey;    // SearchKeyOf the texts above
    QByteArray SortKey;   // the reading order (ReadingSortKey)
    FileStamp Stamp;
};

// Folded text for searching as you type: blanks dropped, widths and kana kinds alike, the
// postcode also without its hyphen.
QString SearchKeyOf(const QString& text);

// Every blank-separated word of query (as typed) appears in the summary's key.
bool MatchesSearch(const RecordSummary& record, const QStringList& words);
QStringList SearchWords(const QString& query);

// The summaries of a group folder's records, in file name order; unreadable receives the names
// that are no known encoding (see ListAddressRecords).
std::vector<RecordSummary> ListGroupRecords(const QString& folder, QStringList* unreadable = nullptr);
RecordSummary SummaryOf(const QString& fileName, const MergeTexts& fields);
// The summary of one record file as it is on disk now (empty FileName when there is none).
RecordSummary SummaryOfFile(const QString& folder, const QString& fileName);
FileStamp StampOf(const QString& folder, const QString& fileName);

// The file name a record gets: name 1 (the company when it is empty, "無題" when both are), with
// what a file name cannot hold written in full width ("/" as "／") or left out (controls, a
// leading dot), cut to the length a file name may have, with the mark and ".txt".
QString RecordBaseName(const QString& name1, const QString& company);
// True when the base name had to differ from name 1 (or the company) beyond cutting blanks.
bool RecordNameAltered(const QString& name1, const QString& company);
QString UnmarkedName(const QString& fileName);

// The name of a file in a group folder that holds what the record files do not: hidden from the
// listings, which skip names that start with a dot.
bool IsHiddenGroupFile(const QString& fileName);

// A file of a group folder, read whole: nothing when it does not exist. ok is false when it
// exists but cannot be read as a file (no right, a folder, a FIFO, more than limit bytes).
std::optional<QByteArray> ReadGroupFile(const QString& folder, const QString& fileName, bool* ok,
    qsizetype limit = kRecordReadLimit);

struct RecordLoad {
    bool Ok = false;
    QString Error;
    AddressRecord Record;
};
RecordLoad LoadRecord(const QString& folder, const QString& fileName);

// One file of a group folder before and after a change: absent, or these bytes.
struct FileChange {
    QString Folder;
    QString Name;
    std::optional<QByteArray> Before;
    std::optional<QByteArray> After;
};
using ChangeSet = std::vector<FileChange>;
// The change that undoes changes.
ChangeSet Reversed(const ChangeSet& changes);

struct ChangeResult {
    bool Ok = false;
    QString Error;      // one line: what and why
    QString Conflict;   // the file that was not as expected, when that was the reason
    bool Stopped = false;
};

// Says how far a long write is (done of total files); false stops it, and then nothing is written.
using WriteProgress = std::function<bool(int done, int total)>;

// A change of the address data in progress: holds the locks of the folders it writes into (the
// address data's list shared, each group folder exclusive; the list exclusive for changes of
// the groups themselves) for as long as it lives, and the names it has given out.
class DataWrite {
public:
    // root ends in "/"; folders are the group folders written into (created when missing).
    DataWrite(const QString& root, const QStringList& folders, bool groups = false);
    ~DataWrite();
    DataWrite(const DataWrite&) = delete;
    DataWrite& operator=(const DataWrite&) = delete;

    // False with Error() when a folder could not be made.
    bool Ready() const { return error_.isEmpty(); }
    QString Error() const { return error_; }

    // A name for a new record of base, taken in folder neither as it is nor with the mark
    // toggled, and not given out before by this write; except is the record's own name.
    // Names taken by one base are remembered, so that many of one name cost no more each.
    QString FreeName(const QString& folder, const QString& base, bool marked, const QString& except = QString());

    // Checks that every file is as its Before says, then puts every After in place (a new file
    // never replaces one that appeared meanwhile) and removes those whose After is absent: all of
    // it, or nothing and the reason.
    ChangeResult Apply(const ChangeSet& changes, const WriteProgress& progress = {});

private:
    std::vector<std::unique_ptr<FolderLock>> locks_;
    QSet<QString> given_;
    QHash<QString, int> next_;
    QString error_;
};

// Root of the address data for a group folder (its parent's parent, ending in "/").
QString RootOfGroupFolder(const QString& folder);

enum class SaveOutcome { Saved, ChangedOnDisk, Failed };

struct RecordSave {
    SaveOutcome Outcome = SaveOutcome::Failed;
    QString Error;
    QString FileName;     // the name the record now has
    ChangeSet Changes;    // what was written, to undo it
};

// The change that writes record into folder: fileName is its current name (empty for a new
// record); the name follows name 1 and the mark. Empty with error when it cannot be planned.
ChangeSet PlanRecordSave(DataWrite& write, const QString& folder, const QString& fileName, const AddressRecord& record,
    bool marked, QString* newName);

// Writes record into folder (see PlanRecordSave). Unless overwrite is set, a file changed on disk
// since it was read (or removed) is left alone and ChangedOnDisk returned. On success the record
// is as read again.
RecordSave SaveRecord(const QString& folder, const QString& fileName, AddressRecord& record, bool marked,
    bool overwrite = false);

// Renames the file with or without the leading "■"; returns the new name, or empty with error.
QString SetRecordMark(const QString& folder, const QString& fileName, bool marked, QString* error);

// Removes a record; bytes receives its contents so that it can be put back.
bool DeleteRecord(const QString& folder, const QString& fileName, QByteArray* bytes, QString* error);

// Puts removed bytes back under fileName, or a free name like it; returns the name used.
QString RestoreRecord(const QString& folder, const QString& fileName, const QByteArray& bytes, QString* error);

// The group list: read as merge printing reads it, written as addex.ini.
struct GroupList {
    QStringList Names;
    int Selected = 0;
};
GroupList ReadGroupList(const QString& root);
// The bytes of addex.ini as they are now; nothing when there is none.
std::optional<QByteArray> GroupListBytes(const QString& root);
QByteArray EncodeGroupList(const GroupList& groups);
bool WriteGroupList(const QString& root, const GroupList& groups, QString* error);

// The regular files of a group folder, hidden ones included, for taking a group away and
// putting it back; false with error when it holds anything else (a folder, say).
using GroupFiles = std::vector<std::pair<QString, QByteArray>>;
bool ReadGroupFiles(const QString& folder, GroupFiles* files, QString* error);

// Group changes. Each holds the address data's lock, checks that the group list is still
// `expected` (the bytes of addex.ini as the caller last saw them; pass GroupListBytes(root) when
// the caller saw nothing), and is all or nothing. Folders follow their groups.
struct GroupChange {
    bool Ok = false;
    QString Error;
    bool Conflict = false;   // the group list was changed by someone else
};
GroupChange InsertGroup(const QString& root, int position, const QString& name, const GroupFiles& files,
    const std::optional<QByteArray>& expected);
GroupChange RemoveGroup(const QString& root, int position, GroupFiles* files, const std::optional<QByteArray>& expected);
GroupChange RenameGroupAt(const QString& root, int position, const QString& name, const std::optional<QByteArray>& expected);
GroupChange MoveGroupTo(const QString& root, int from, int to, const std::optional<QByteArray>& expected);
// The group list file put back as it was (after the folders were).
GroupChange RestoreGroupList(const QString& root, const std::optional<QByteArray>& bytes,
    const std::optional<QByteArray>& expected);

// The same, without the check, for the command line and tests.
bool AddGroup(const QString& root, const QString& name, QString* error);
bool RenameGroup(const QString& root, int position, const QString& name, QString* error);
bool DeleteGroup(const QString& root, int position, QString* error);
bool MoveGroup(const QString& root, int from, int to, QString* error);

// AddressDataRoot, or the home folder when there is no address data yet (created on first write).
QString AddressBookRoot();

} // namespace kavrel
