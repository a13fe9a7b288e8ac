#pragma once

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

// The postcode index file, as its builder writes it and the dictionary reads it in place.
//
// A header of 128 bytes, then in this order: the areas (fixed records, in code order), the
// address keys (area and where its key is cut, in key order), the note conditions, the offices
// (fixed records, in code order) and a pool of strings, each a 16-bit length followed by its
// UTF-16 code units. Little-endian throughout; every count is in the header and the sections
// together fill the file exactly, so that the size and the header alone tell a damaged file.
namespace kavrel::postcodeindex {

constexpr char kMagic[8] = {'K', 'V', 'P', 'O', 'S', 'T', 'C', '2'};
constexpr qsizetype kHeaderBytes = 128;

// Header fields: 32-bit words at these byte offsets.
enum Header : int {
    HAreas = 8,
    HKeys = 12,
    HConditions = 16,
    HOffices = 20,
    HPoolUnits = 24,
    HLongestKey = 28,        // the longest address key, in units
    HAddressEdition = 32,    // Edition
    HAddressAdd = 36,        // the last month (YYYYMM) of additions applied, 0 when unknown
    HAddressDelete = 40,     // the same for deletions
    HAddressFlags = 44,      // MonthFlags
    HAddressCodes = 48,      // distinct postcodes
    HOfficeEdition = 52,
    HOfficeAdd = 56,
    HOfficeDelete = 60,
    HOfficeFlags = 64,
    HOfficeCodes = 68,
    HPlaces = 72,            // areas as a lookup shows them: rows of one code and place are one
};

enum Edition : quint32 { NoData = 0, ShiftJis = 1, Utf8 = 2 };

// Where the month came from.
enum MonthFlags : quint32 {
    AddExact = 1,      // from a change file or given: the additions of HAddressAdd are in
    DeleteExact = 2,
    FromFileDate = 4,  // the base month is the published file's date
};

// An area: 32-bit words.
enum AreaWord : int {
    ACode,
    APref, ACity, ATown, APrefKana, ACityKana, ATownKana, ANote,
    ARawTown, ARawTownKana,   // as published (continuations joined), for the monthly changes
    AKey,                     // prefecture + city + town (without the building), folded
    ABaseTown, ABuilding, ABuildingKey,
    AConditions,              // first condition
    AConditionCountFlags,     // count (low 16 bits), AreaFlags (high 16 bits)
    AKeyLengths,              // the prefecture's key length (low 16 bits), with the county (high 16)
    AreaWords
};
constexpr qsizetype kAreaBytes = 4 * AreaWords;

enum AreaFlags : quint32 {
    Representative = 1,   // 以下に掲載がない場合
    NoTown = 2,           // …の次に番地がくる場合: the number follows the city
    WholeCity = 4,        // …一円
    Building = 8,         // a building's floor or its basement
};

// A key entry: the area, and how many units of its key are left out (the prefecture, or the
// prefecture and the county).
constexpr qsizetype kKeyBytes = 8;

// A condition: unit and exclusion (bytes 0 and 1), Low, High, SubLow, SubHigh, name.
constexpr qsizetype kConditionBytes = 24;

enum OfficeWord : int {
    OCode,
    OName, ONameKana, OPref, OCity, OTown, OBlock, OBranch,
    ONameKey, OAddressKey, OJis, OOldCode,
    OFlags,   // kind (low byte: 0 office, 1 post-office box), several codes (second byte)
    OfficeWords
};
constexpr qsizetype kOfficeBytes = 4 * OfficeWords;

// An index larger than this is no index of ours: the full data makes about 20 MB.
constexpr qint64 kMostBytes = 512LL * 1024 * 1024;

inline quint32 ReadU32(const unsigned char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

inline quint16 ReadU16(const unsigned char* p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return qFromLittleEndian(v);
}

inline qint32 ReadI32(const unsigned char* p)
{
    return static_cast<qint32>(ReadU32(p));
}

// The size a file with these counts has.
inline quint64 IndexBytes(quint64 areas, quint64 keys, quint64 conditions, quint64 offices, quint64 poolUnits)
{
    return kHeaderBytes + areas * kAreaBytes + keys * kKeyBytes + conditions * kConditionBytes
        + offices * kOfficeBytes + poolUnits * 2;
}

} // namespace kavrel::postcodeindex
