#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Making the postcode index (read by address/postcodedictionary.h) from Japan Post's published
// files: the areas (KEN_ALL.CSV in Shift_JIS, or utf_ken_all.csv), the large offices' own codes
// (JIGYOSYO.CSV), plain or zipped, and the monthly files of additions and deletions of either.
namespace kavrel {

enum class PostcodeFileKind {
    Addresses,          // KEN_ALL.CSV, utf_ken_all.csv (or a prefecture's file)
    Offices,            // JIGYOSYO.CSV
    AddressAdditions,   // ADD_YYMM.CSV, utf_add_YYMM.csv
    AddressDeletions,   // DEL_YYMM.CSV, utf_del_YYMM.csv
    OfficeAdditions,    // JADDYYMM.CSV
    OfficeDeletions,    // JDELYYMM.CSV
};

struct PostcodeImportResult {
    bool Ok = false;
    QString Error;             // one line, when nothing was imported
    PostcodeFileKind Kind = PostcodeFileKind::Addresses;
    QString Format;            // "KEN_ALL.CSV (Shift_JIS)", "UTF-8", "JIGYOSYO.CSV (Shift_JIS)"
    QString Member;            // the file taken from a zip archive, if any
    int Month = 0;             // YYYYMM of a change file, or the month a whole file is current to (0: unknown)
    int Rows = 0;              // rows read, continuations included
    int Areas = 0;             // areas in the index
    int Codes = 0;             // distinct postcodes of the areas
    int Offices = 0;           // offices in the index
    int Changed = 0;           // rows a change file added or deleted
    int Unchanged = 0;         // rows of a change file already added, or not there to delete
    QStringList Skipped;       // "n行目: reason" for the first rows that did not parse
    int SkippedCount = 0;      // all of them
};

// How many unreadable rows a result lists; the rest are only counted.
constexpr int kListedSkippedRows = 20;

// Builds an index of the areas alone from the contents of KEN_ALL.CSV, the UTF-8 edition or
// either zip.
QByteArray BuildPostcodeIndex(const QByteArray& published, PostcodeImportResult& result);

// Reads source (a published file, plain or zipped, of any kind above) into the index at
// indexPath: a whole file replaces its list and keeps the other; a change file updates the
// list it belongs to, in month order. The index is written whole or not at all: on failure the
// one before stays. month (YYYYMM), when given, is the month a whole file is current to;
// otherwise the file's date tells.
PostcodeImportResult ImportPostcodeFile(const QString& source, const QString& indexPath, int month = 0);

// What an import did, in a sentence for the user: "郵便番号データを読み込みました（…）".
QString PostcodeImportOutcome(const PostcodeImportResult& result);

// "2024年1月".
QString PostcodeMonthText(int yyyymm);

// A month typed as "2024-01", "202401" or "2401"; 0 when it is none.
int ParsePostcodeMonth(const QString& text);

} // namespace kavrel
