#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The notes Japan Post writes in brackets after a town ("（１～１９丁目）", "（１２階）",
// "（次のビルを除く）", "（１丁目、２丁目「６５１番地」以外）"), read as conditions on the rest of an
// address, so that a reverse lookup can choose the code the address needs.
namespace kavrel {

enum class NoteUnit : std::uint8_t {
    Any,        // 全域, or a note that says nothing about numbers
    Chome,      // 丁目; Low..High, a 番地 range within it in SubLow..SubHigh
    Banchi,     // 番地 or 番; Low..High, a branch number in SubLow..SubHigh
    Chiwari,    // 地割 (Iwate)
    Floor,      // a building's floor: Low
    Basement,   // 地階・階層不明: the building's basement, or no floor given
    Buildings,  // 次のビルを除く: always with Exclude, the town but its buildings with their own codes
    Name,       // a part of the town by name (小字, 通称)
    Other,      // その他: what the other codes of the town leave
    Unknown,    // a note this reader does not understand: the town as a whole
};

constexpr std::int32_t kNoLimit = 0x7FFFFFFF;

struct NoteCondition {
    NoteUnit Unit = NoteUnit::Any;
    bool Exclude = false;             // the address is not in this area when it matches
    std::int32_t Low = -1, High = -1;         // -1: any number of the unit, as long as there is one
    std::int32_t SubLow = -1, SubHigh = -1;   // -1: no condition
    QString Name;                     // folded (AddressKey), for NoteUnit::Name

    bool operator==(const NoteCondition&) const = default;
};

// The conditions of a note (the text inside a town's brackets, several brackets joined by "、").
// An area is meant for an address that meets one of its positive conditions (any, when it has
// none) and none of its exclusions.
std::vector<NoteCondition> ParseTownNote(QStringView note);

// True for a note that names a floor of a building or its basement: such a row's town is the
// town and the building together ("霞が関霞が関ビル（１２階）").
bool IsFloorNote(const std::vector<NoteCondition>& conditions);

// The numbers of an address after its town, as the notes count them.
struct AddressNumbers {
    enum class Unit : std::uint8_t { None, Chome, Banchi, Go, Chiwari, Floor };
    struct Number {
        std::int32_t Value = 0;
        Unit Of = Unit::None;
    };
    std::vector<Number> Items;   // in the order of the address
    bool Basement = false;       // 地下, B1 and the like, after a building
};

// Reads the numbers of the rest of an address (folded, AddressKey): "25丁目1番3号", "25-1-3",
// "第2地割", "12階", "12F". Stops after a few dozen numbers: an address has no more.
AddressNumbers ReadAddressNumbers(QStringView restKey);

// How well an area fits an address, from its conditions: below 0 it does not; higher is more
// specific. building, when the address names the area's building, is where the name ends in
// restKey (-1 when it does not, or the area is no building's). otherBuilding: the address names
// a building that has codes of its own in the same town.
double NoteScore(const std::vector<NoteCondition>& conditions, QStringView restKey, const AddressNumbers& numbers,
    bool isBuilding, qsizetype buildingEnd, bool otherBuilding);

} // namespace kavrel
