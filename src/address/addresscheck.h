#pragma once

#include "address/addressrecord.h"

#include <QString>
#include <QStringList>

#include <vector>

// An address book checked against the postcode data: records whose postcode is unknown, whose
// address does not begin with their postcode's area (a municipal merger, a typing slip), or
// whose address has a code of its own other than the one written; and records that look like
// the same person twice. Nothing here writes: the book changes only when the user applies a
// suggestion or merges.
namespace kavrel {

class PostcodeDictionary;

enum class AddressProblemKind {
    NoCode,          // the record has an address but no postcode
    UnknownCode,     // the postcode is not seven digits, or not in the data
    AreaMismatch,    // the address does not begin with the postcode's area
    OtherCode,       // the address has a code of its own, not the one written
};

struct AddressProblem {
    QString FileName;            // in the group folder
    QString Name;                // name 1, or the company, for the list
    QString Postcode;            // as written
    QString Address;             // address lines 1 and 2 as checked
    AddressProblemKind Kind = AddressProblemKind::UnknownCode;
    QString Reason;              // one sentence for the user
    QString SuggestedCode;       // seven digits, or empty
    // For a merged or renamed municipality: the address with its beginning replaced by the
    // postcode's area today (line 1 only), or empty.
    QString SuggestedAddress;
};

struct DuplicateSet {
    QStringList FileNames;   // two or more, in file order
    QString Reason;          // "氏名と住所が同じ" or "氏名と郵便番号が同じ"
};

struct AddressCheck {
    int Checked = 0;                      // records read
    std::vector<AddressProblem> Problems;  // in file order
    std::vector<DuplicateSet> Duplicates;
    QStringList Unreadable;               // "NAME: reason"
};

// The check of one record's postcode and address (lines 1 and 2); false when nothing is wrong.
bool CheckRecordAddress(const PostcodeDictionary& dictionary, const QString& postcode, const QString& address1,
    const QString& address2, AddressProblem* problem);

// Every record of a group folder, and its duplicates. An empty dictionary checks duplicates only.
AddressCheck CheckAddressGroup(const QString& folder, const PostcodeDictionary& dictionary);

// One record made of several: the first's fields, each empty one filled from the others; where
// another has a different value, the value goes into the memo as "label: value"; the others'
// memos and second memos are added to the memo unless it holds them already.
AddressRecord MergeAddressRecords(const AddressRecord& first, const std::vector<AddressRecord>& others);

// A suggestion put into the record it was made for: the postcode (as "123-4567") or line 1 of
// the address. False with error when the record no longer has the postcode and address that
// were checked (it was edited since), or when the problem suggests nothing.
bool ApplyAddressSuggestion(const AddressProblem& problem, AddressRecord* record, QString* error);

} // namespace kavrel
