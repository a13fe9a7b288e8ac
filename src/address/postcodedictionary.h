#pragma once

#include "address/addresskey.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// The postcode dictionary: Japan Post's lists of postcodes (the areas, and the large offices'
// own codes), imported from the published files into a compact index in the app-data folder
// (address/postcodebuilder.h) and read here where it lies.
namespace kavrel {

struct PostcodeArea {
    QString Code;              // seven digits
    QString Prefecture, City, Town;
    QString PrefectureKana, CityKana, TownKana;   // full-width katakana
    QString Note;              // the parenthesised parts of the published town name, without the brackets
    bool Representative = false;   // the row was "以下に掲載がない場合": Town is empty
    // A building with codes of its own: Town is the town and the building together as published
    // ("西新宿新宿ＮＳビル"); BaseTown the town the address names before its number ("西新宿").
    QString BaseTown;
    QString Building;

    // Prefecture + city + town: what goes into an address line.
    QString Address() const { return Prefecture + City + Town; }
};

// An area an address belongs to, with how well the address meets the area's notes: higher is
// better; below 0 it does not meet them (such areas come only when the address meets none).
struct PostcodeMatch {
    PostcodeArea Area;
    double Score = 0;
};

// A large office's or a post-office box's own code.
struct PostcodeOffice {
    QString Code;
    QString Name, NameKana;
    QString Prefecture, City, Town, Block;   // Block: 小字名、丁目、番地等
    QString Branch;                          // the post office that delivers it (取扱局)
    bool PostOfficeBox = false;

    QString Address() const { return Prefecture + City + Town + Block; }
};

// A published row of the address file, as the index keeps it for the monthly changes.
struct PostcodeAddressRow {
    quint32 Code = 0;
    QString PrefectureKana, CityKana, TownKana;   // continuations joined, half-width kana widened
    QString Prefecture, City, Town;               // Town with its notes, as published
};

// A row of the offices' file.
struct PostcodeOfficeRow {
    quint32 Code = 0;
    QString Jis, NameKana, Name, Prefecture, City, Town, Block, OldCode, Branch;
    int Kind = 0;       // 0 office, 1 post-office box
    int Several = 0;    // 0, or which of the office's several codes
};

// What one of the two lists in the index is, and how current.
struct PostcodeDataStatus {
    bool Present = false;
    QString Edition;           // "Shift_JIS" or "UTF-8"
    int Codes = 0;             // distinct postcodes
    int Entries = 0;           // areas or offices
    int AddMonth = 0;          // YYYYMM of the last additions applied; 0 unknown
    int DeleteMonth = 0;
    bool AddExact = false;     // known from a change file (or given), not from a file's date
    bool DeleteExact = false;
    bool FromFileDate = false;

    // The month the list is complete to: the earlier of the two.
    int Month() const { return AddMonth < DeleteMonth ? AddMonth : DeleteMonth; }
};

struct PostcodeIndexStatus {
    PostcodeDataStatus Addresses;
    PostcodeDataStatus Offices;
};

// The seven digits of a typed postcode: ASCII or full-width digits, with or without a hyphen,
// "〒" and blanks; empty when it is not seven digits.
QString NormalizePostcode(QStringView text);

// AppDataFolder + "/postcode.idx".
QString DefaultPostcodeIndexPath();

// Where the published files are to be had, for messages.
QString PostcodeSourceHint();

class PostcodeDictionary {
public:
    // Opens an index file written by the builder: its size and header are checked, and it is
    // read where it lies (mapped), not copied. A missing file gives an empty dictionary and
    // false; so does a damaged one, with error set.
    bool Load(const QString& path, QString* error = nullptr);
    bool LoadBytes(QByteArray bytes, QString* error = nullptr);
    static PostcodeDictionary Open(const QString& path, QString* error = nullptr);

    // No areas and no offices.
    bool IsEmpty() const { return areas_ == 0 && offices_ == 0; }
    // Areas as Lookup shows them.
    int AreaCount() const { return static_cast<int>(places_); }
    int OfficeCount() const { return static_cast<int>(offices_); }
    // The size of the index the dictionary reads from.
    qsizetype MemoryBytes() const { return size_; }
    PostcodeIndexStatus Status() const;

    // The areas of a postcode (seven digits, hyphen allowed), in the published order; rows of
    // one place that differ only in their notes are one area with both notes.
    std::vector<PostcodeArea> Lookup(QStringView code) const;

    // The areas an address belongs to, the best first: those whose prefecture + city + town is
    // the longest prefix of the address (the prefecture, "大字" and a county may be left out),
    // ranked by how the rest of the address meets their notes (丁目 and 番地 ranges, a
    // building's floor, the buildings a town's code leaves out); a city's representative code
    // comes only when no town of it matches. matched, when given, receives the number of
    // characters of address that the areas cover (0 when none).
    std::vector<PostcodeArea> LookupAddress(QStringView address, qsizetype* matched = nullptr) const;
    // The same with each area's score.
    std::vector<PostcodeMatch> MatchAddress(QStringView address, qsizetype* matched = nullptr) const;

    // The offices with this code.
    std::vector<PostcodeOffice> Offices(QStringView code) const;
    // Offices whose name holds the query, or at the address it names (compared as AddressKey):
    // those named so first. broader: also every office whose address lies in what the query
    // names ("東京都千代田区"). At most limit; total receives how many there are.
    std::vector<PostcodeOffice> FindOffices(QStringView query, int limit, int* total = nullptr, bool broader = true) const;

    // The published rows, for rebuilding the index with the monthly changes.
    std::vector<PostcodeAddressRow> AddressRows() const;
    std::vector<PostcodeOfficeRow> OfficeRows() const;

private:
    struct Storage;
    QStringView StringAt(quint32 offset) const;
    quint32 AreaWord(quint32 area, int word) const;
    quint32 OfficeWord(quint32 office, int word) const;
    QStringView KeyOf(quint32 entry) const;
    PostcodeArea AreaAt(quint32 index) const;
    PostcodeOffice OfficeAt(quint32 index) const;
    std::vector<quint32> LongestMatch(const FoldedAddress& address, qsizetype* length) const;
    quint32 FirstAreaOf(quint32 code) const;
    quint32 FirstOfficeOf(quint32 code) const;
    bool Attach(std::shared_ptr<Storage> storage, QString* error);

    std::shared_ptr<const Storage> storage_;
    qsizetype size_ = 0;
    const unsigned char* base_ = nullptr;
    const unsigned char* areaTable_ = nullptr;
    const unsigned char* keyTable_ = nullptr;
    const unsigned char* conditionTable_ = nullptr;
    const unsigned char* officeTable_ = nullptr;
    const char16_t* pool_ = nullptr;
    quint32 areas_ = 0, places_ = 0, keys_ = 0, conditions_ = 0, offices_ = 0, poolUnits_ = 0, longestKey_ = 0;
};

} // namespace kavrel
