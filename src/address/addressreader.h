#pragma once

#include "address/mergefields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The data of the companion address book, read only: the group list under
// AddressDataRoot + "Add_Data", one folder "Gro" + n per group, one text file per address.
namespace kavrel {

// The layout header on line 13 of a current record file.
inline constexpr char16_t kRecordHeader[] = u"VandrelAdd_Data File Ver4.0";

// Record files are never read beyond this: a stray binary or huge file costs no more.
constexpr qsizetype kRecordReadLimit = 1 << 20;

struct AddressGroups {
    QStringList Names;
    int Selected = -1;   // the preselected position, -1 when none
};

// addex.ini, else add.ini with its fallbacks. root ends in "/" (AddressDataRoot).
AddressGroups LoadAddressGroups(const QString& root);

// root + "Add_Data/Gro" + position, without leading zeros.
QString GroupFolder(const QString& root, int position);

// The ordinary files of a group folder (not hidden), by ascending name. A missing folder has none.
// Only files inside the address data folder (the group folder's parent) count: a symbolic link
// is followed only when its target lies inside too. Names are UTF-8, or CP932 as files copied
// from Windows are named; a name that is neither cannot be listed and goes into unreadable,
// written with escapes ("\x83\xff.txt").
QStringList ListAddressRecords(const QString& folder, QStringList* unreadable = nullptr);

// The same with each name's bytes as they are on disk, for opening the files without looking
// their names up again.
struct RecordEntry {
    QString Name;
    QByteArray Local;   // the name's bytes in the folder
};
std::vector<RecordEntry> ListRecordEntries(const QString& folder, QStringList* unreadable = nullptr);

// The path of a listed record as the system knows it: its name in UTF-8, or in CP932 where the
// file is named so.
QByteArray RecordLocalPath(const QString& folder, const QString& fileName);
QByteArray RecordLocalPath(const QString& path);

// A record name starting with "■" is marked: the all-records run prints only those.
bool IsMarkedRecord(const QString& fileName);

// The lines of a file written by the address book: CP932 or UTF-8 with a byte-order mark, CR LF or
// LF; at most kRecordReadLimit bytes; bytes without a mapping read as U+FFFD. A file that cannot
// be opened reads as no lines.
QStringList ReadAddressLines(const QString& path);
QStringList DecodeAddressLines(const QByteArray& bytes);

// Sets texts (fields of slots 31..52) from the record at path. Never fails: missing lines read as
// empty, an unreadable file as an empty one. An older-layout record leaves data 3..10 and the index
// as they were. honorific is the state of the "氏名に敬称を付加する" box.
void ReadAddressRecord(const QString& path, bool honorific, MergeTexts& texts);
void ReadAddressRecordLines(const QStringList& lines, bool honorific, MergeTexts& texts);

} // namespace kavrel
