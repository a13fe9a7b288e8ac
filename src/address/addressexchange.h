#pragma once

#include "address/addressrecord.h"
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

// Reads path and adds every address to the group folder as a new record.
struct GroupImport {
    bool Ok = false;
    QString Error;
    QString Kind;
    int Added = 0;
    QStringList Problems;
};
GroupImport ImportIntoGroup(const QString& folder, const QString& path);

// The group's records as CSV: UTF-8 with a byte-order mark, CR LF, a header row that CSV merge
// printing maps back to the same fields, the mark and the honorific lines.
QByteArray ExportGroupCsv(const QString& folder, int* count = nullptr);

} // namespace kavrel
