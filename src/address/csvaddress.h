#pragma once

#include "address/mergefields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

#include <vector>

// Addresses kept in a spreadsheet or exported by another program, as a CSV file with a header row.
namespace kavrel {

// Files beyond this are refused: an address list is far smaller, and anything bigger is a mistake.
constexpr qsizetype kCsvSizeLimit = 64 * 1024 * 1024;

// What a column of the header feeds.
enum class CsvColumnRole {
    Unknown,
    Field,           // one of the 22 merge fields
    FamilyName,      // 姓: joined with 名 into name 1
    GivenName,       // 名
    Honorific1,      // 敬称 of name 1
    Honorific2,      // 敬称 of name 2
    PrintMark,       // 印刷 / 宛名印刷
    MoreName,        // 氏名3 ... : the joint names after name 2 (Field: 0 for name 3)
    MoreHonorific,   // 敬称3 ...
    CardMark,        // "2027出", "2027受", "2027喪": a year of the New Year card history
};

// Joint names a CSV row may carry after name 2 (氏名3 .. 氏名8); those beyond name 4 are kept in
// the memo on import.
constexpr int kCsvMoreNames = 6;

struct CsvColumn {
    QString Header;
    CsvColumnRole Role = CsvColumnRole::Unknown;
    int Field = -1;          // for CsvColumnRole::Field
    int Year = 0;            // for CsvColumnRole::CardMark: the card year
    int Mark = 0;            // and the mark (CardMark of cardhistory.h)
    bool Used = true;        // false when another column already feeds the same thing
};

// A value of a row: a piece of CsvAddressBook::Store. Rows hold no strings of their own, so a
// large file costs little more than its text.
struct CsvSpan {
    quint32 Start = 0;
    quint32 Length = 0;
};

struct CsvAddress {
    std::array<CsvSpan, kMergeFieldCount> Fields;
    CsvSpan FamilyName;      // name 1 is built from these when there is no name column
    CsvSpan GivenName;
    CsvSpan Honorific1;      // honorific lines as the address book keeps them
    CsvSpan Honorific2;
    std::array<CsvSpan, kCsvMoreNames> MoreNames;
    std::array<CsvSpan, kCsvMoreNames> MoreHonorifics;
    bool Marked = true;
    int FileLine = 0;        // line of the file where the row starts (1 = the header)
    std::vector<std::pair<int, int>> CardMarks;   // {year, marks} of the history columns, when any
};

struct CsvAddressBook {
    bool Ok = false;
    QString Error;                 // one line for the user
    QString Encoding;              // "UTF-8" or "CP932"
    QChar Separator = u',';
    std::vector<CsvColumn> Columns;
    QStringList UnknownColumns;    // ignored, in header order
    bool HasMarkColumn = false;
    std::vector<CsvAddress> Rows;  // the addresses, 1 = Rows[0]
    QString Store;                 // every value of every row, one after another
};

// The role of one header name, with the field for CsvColumnRole::Field.
CsvColumnRole CsvHeaderRole(const QString& header, int* field);

// The whole file, every value as it is.
CsvAddressBook ParseCsvAddresses(const QByteArray& bytes);
CsvAddressBook ReadCsvAddresses(const QString& path);
// For merging: each value (the header's names too) cut to fieldLimit characters (LimitMergeText),
// so that a huge field costs neither the time nor the memory of its whole text. Negative: no limit.
CsvAddressBook ParseCsvAddresses(QByteArrayView bytes, qsizetype fieldLimit);
CsvAddressBook ReadCsvAddresses(const QString& path, qsizetype fieldLimit);

// One field of row (0-based) without honorific; name 1 joins 姓 and 名 with a blank when the
// file has no name column.
QString CsvFieldText(const CsvAddressBook& book, size_t row, int field);

// Names 3 and 4 of row; the names after them, with their honorifics, into beyond.
ExtraNames CsvExtraNames(const CsvAddressBook& book, size_t row, QStringList* beyond = nullptr);

// The row's 22 texts, with honorifics on the names when honorific is set.
MergeTexts CsvMergeTexts(const CsvAddressBook& book, size_t row, bool honorific);

// Name shown for a row in lists and progress: name 1, else the company, else "n行目" (n from 1).
QString CsvDisplayName(const CsvAddressBook& book, size_t row);

// True for the marks of a print column: ○, ●, ■, 1, true, yes (any width and letter case).
bool IsPrintMark(QStringView value);

} // namespace kavrel
