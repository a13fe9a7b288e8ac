#pragma once

#include "address/addressrecord.h"

#include <QString>
#include <QStringList>

#include <vector>

// The address data tree as the address book changes it: record files in group folders and the
// group list. Every write replaces a file whole or leaves it as it was.
namespace kavrel {

// The record list's view of a file: enough to show and search it without opening it again.
struct RecordSummary {
    QString FileName;
    bool Marked = false;
    QString Name1, Company, PostalCode, Address1, Address2, Index;
    QString SearchKey;    // SearchKeyOf the texts above
};

// Folded text for searching as you type: blanks dropped, widths and kana kinds alike, the
// postcode also without its hyphen.
QString SearchKeyOf(const QString& text);

// Every blank-separated word of query (as typed) appears in the summary's key.
bool MatchesSearch(const RecordSummary& record, const QStringList& words);
QStringList SearchWords(const QString& query);

// The summaries of a group folder's records, in the record list's order (file names ascending).
std::vector<RecordSummary> ListGroupRecords(const QString& folder);
RecordSummary SummaryOf(const QString& fileName, const MergeTexts& fields);

// The file name a record with this name 1 gets: the mark, the name without path separators,
// control characters or a leading dot, ".txt", within the length a file name may have, and
// not the name of another file of the folder (except). Company, then "無題", when name 1 is empty.
QString RecordFileName(const QString& folder, const QString& name1, const QString& company, bool marked,
    const QString& except = QString());

struct RecordLoad {
    bool Ok = false;
    QString Error;
    AddressRecord Record;
};
RecordLoad LoadRecord(const QString& folder, const QString& fileName);

enum class SaveOutcome { Saved, ChangedOnDisk, Failed };

struct RecordSave {
    SaveOutcome Outcome = SaveOutcome::Failed;
    QString Error;
    QString FileName;     // the name the record now has
};

// Writes record into folder. fileName is its current name (empty for a new record); the name
// follows name 1 and the mark. Unless overwrite is set, a file changed on disk since it was read
// (or removed) is left alone and ChangedOnDisk returned. On success the record is as read again.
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
bool WriteGroupList(const QString& root, const GroupList& groups, QString* error);

// Group changes, each on the list as it is on disk now. Folders follow their groups.
bool AddGroup(const QString& root, const QString& name, QString* error);
bool RenameGroup(const QString& root, int position, const QString& name, QString* error);
bool DeleteGroup(const QString& root, int position, QString* error);
bool MoveGroup(const QString& root, int from, int to, QString* error);

// AddressDataRoot, or the home folder when there is no address data yet (created on first write).
QString AddressBookRoot();

} // namespace kavrel
