#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The postcode dictionary: Japan Post's list of postcodes and their areas, imported once from the
// published file into a compact index in the app-data folder and looked up in place.
namespace kavrel {

struct PostcodeArea {
    QString Code;              // seven digits
    QString Prefecture, City, Town;
    QString PrefectureKana, CityKana, TownKana;   // full-width katakana
    QString Note;              // the parenthesised parts of the published town name, without the brackets
    bool Representative = false;   // the row was "以下に掲載がない場合": Town is empty

    // Prefecture + city + town: what goes into an address line.
    QString Address() const { return Prefecture + City + Town; }
};

// The seven digits of a typed postcode: ASCII or full-width digits, with or without a hyphen,
// "〒" and blanks; empty when it is not seven digits.
QString NormalizePostcode(QStringView text);

// The form in which addresses are compared: blanks dropped, letters and digits of either width
// alike, the variants people type for one place (ケ/ヶ/が, ノ/の, the dashes, voiced marks) folded.
// Each character of text gives at most one character; positions, when given, receives for each
// character of the result the index of the character of text it came from.
QString AddressKey(QStringView text, std::vector<qsizetype>* positions = nullptr);

struct PostcodeImportResult {
    bool Ok = false;
    QString Error;             // one line, when nothing was imported
    QString Format;            // "KEN_ALL.CSV (Shift_JIS)" or "UTF-8"
    QString Member;            // the file taken from a zip archive, if any
    int Rows = 0;              // rows read, continuations included
    int Areas = 0;             // areas in the index
    int Codes = 0;             // distinct postcodes
    QStringList Skipped;       // "n行目: reason" for each row that did not parse
};

// Builds the index from the contents of KEN_ALL.CSV, the UTF-8 edition or either zip.
QByteArray BuildPostcodeIndex(const QByteArray& published, PostcodeImportResult& result);

// Reads source (a published file, plain or zipped) and writes the index to indexPath whole or not
// at all.
PostcodeImportResult ImportPostcodeFile(const QString& source, const QString& indexPath);

// AppDataFolder + "/postcode.idx".
QString DefaultPostcodeIndexPath();

// Where the published file is to be had, for messages.
QString PostcodeSourceHint();

class PostcodeDictionary {
public:
    // Reads an index file written by ImportPostcodeFile. A missing file gives an empty dictionary
    // and false; so does a damaged one, with error set.
    bool Load(const QString& path, QString* error = nullptr);
    bool LoadBytes(QByteArray bytes, QString* error = nullptr);
    static PostcodeDictionary Open(const QString& path, QString* error = nullptr);

    bool IsEmpty() const { return count_ == 0; }
    int AreaCount() const { return static_cast<int>(count_); }
    qsizetype MemoryBytes() const { return bytes_.size(); }

    // The areas of a postcode (seven digits, hyphen allowed), in the published order.
    std::vector<PostcodeArea> Lookup(QStringView code) const;

    // The areas whose prefecture + city + town is the longest prefix of address (compared as
    // AddressKey); the prefecture may be left out of the address. matched, when given, receives
    // the number of characters of address that the areas cover (0 when none).
    std::vector<PostcodeArea> LookupAddress(QStringView address, qsizetype* matched = nullptr) const;

private:
    struct Header;
    PostcodeArea AreaAt(quint32 index) const;
    QStringView StringAt(quint32 offset) const;
    QStringView KeyOf(quint32 area, bool withoutPrefecture) const;
    std::vector<PostcodeArea> LongestPrefix(const QString& key, const quint32* order, bool withoutPrefecture,
        qsizetype* keyLength) const;

    QByteArray bytes_;
    quint32 count_ = 0;
    const unsigned char* areas_ = nullptr;
    const quint32* byKey_ = nullptr;
    const quint32* byShortKey_ = nullptr;
    const char16_t* pool_ = nullptr;
    quint32 poolUnits_ = 0;
};

} // namespace kavrel
