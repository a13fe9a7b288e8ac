#pragma once

#include "address/addressrecord.h"
#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/csvaddress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Addresses into and out of a group: CSV files (the same columns as CSV merge printing) and vCard
// files (3.0 and 4.0, and the 2.1 of older Japanese phones: Shift_JIS, quoted-printable).
namespace kavrel {

struct ImportedAddress {
    AddressRecord Record;
    bool Marked = true;
    std::vector<std::pair<int, int>> CardMarks;   // {year, marks} of its New Year card history
};

struct AddressImport {
    bool Ok = false;
    QString Error;          // one line, when nothing could be read
    QString Kind;           // "CSV" or "vCard"
    std::vector<ImportedAddress> Addresses;
    QStringList Problems;   // fields that could not be read, one line each
};

// True when the bytes are vCards rather than CSV.
bool LooksLikeVCard(const QByteArray& bytes);

AddressImport ImportCsvAddresses(const QByteArray& bytes);
AddressImport ImportVCards(const QByteArray& bytes);
// Either, by content.
AddressImport ImportAddresses(const QByteArray& bytes);

// Reads path and adds every address to the group folder as a new record: all of them or none
// (a full disk, say, or a stop asked for by progress), under the group's lock, each under a
// name of its own that no other writer can take meanwhile, forced to disk with one sync.
struct GroupImport {
    bool Ok = false;
    QString Error;
    QString Kind;
    int Added = 0;
    int Read = 0;          // addresses the file gave
    bool Stopped = false;
    QStringList Problems;
    ChangeSet Written;     // the records added, to take them away again
    std::vector<HistoryEdit> Edits;   // and their history
};
GroupImport ImportIntoGroup(const QString& folder, const QString& path, const WriteProgress& progress = {});
// The same for addresses already read.
GroupImport AddAddresses(const QString& folder, AddressImport read, const WriteProgress& progress = {});
// Reads an address file (CSV or vCard) as an import does; Error says why nothing was read.
AddressImport ReadAddressFile(const QString& path);

// The group's records as CSV: UTF-8 with a byte-order mark, CR LF, a header row that CSV merge
// printing maps back to the same fields, the mark and the honorific lines.
QByteArray ExportGroupCsv(const QString& folder, int* count = nullptr, QStringList* unreadable = nullptr);

} // namespace kavrel
