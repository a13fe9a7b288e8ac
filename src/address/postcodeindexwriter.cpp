/*
 * Builds the index file that the dictionary reads in place, from the published area rows and
 * office rows. Area rows are put in code order and each is classified by its published town
 * (representative, number after the city, whole city, or a town with notes and perhaps a
 * building's floor). Each area becomes a fixed record, its note conditions, and up to three
 * address-key entries. Key entries are then sorted, offices get their fixed records, and every
 * string goes once into a shared pool whose offsets all the records hold. The header gets its
 * counts and states last, and the sections are appended in the layout postcodeindex.h sets out.
 */
#include "address/postcodeindexwriter.h"

#include "address/addresskey.h"
#include "address/postcodeindex.h"
#include "address/postcodenotes.h"
#include "address/postcoderows.h"

#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kavrel {

using namespace postcodeindex;

namespace {

// A note of more conditions than this is no note of the published files.
constexpr size_t kMostConditions = 1000;

// The pool of the index. Strings that repeat are kept once; the rest are appended as they come.
class Pool {
public:
    // Only a capacity hint; the pool still grows past it.
    explicit Pool(size_t units) { units_.reserve(units); }

    // Returns the offset of the string's length unit, which the records store. With shared, an
    // equal string added before returns its earlier offset: Add("東京都", true) on an empty pool
    // gives 0 and units [3,東,京,都], a second call gives 0 again, and the next string starts at 4.
    // Without shared, the string is appended anew each time.
    quint32 Add(const QString& s, bool shared)
    {
        // Every empty string, shared or not, points at one zero-length entry.
        if (s.isEmpty())
            return Empty();
        if (shared) {
            const auto found = offsets_.constFind(s);
            if (found != offsets_.constEnd())
                return *found;
        }
        const quint32 offset = static_cast<quint32>(units_.size());
        // The length must fit in one 16-bit unit, so longer strings are cut to 65535 units.
        const QStringView v = QStringView(s).left(0xFFFF);
        units_.push_back(static_cast<char16_t>(v.size()));
        units_.insert(units_.end(), v.utf16(), v.utf16() + v.size());
        if (shared)
            offsets_.insert(s, offset);
        return offset;
    }
    const std::vector<char16_t>& Units() const { return units_; }

private:
    // The zero-length entry is made lazily, at the pool's end when first asked for; -1 in empty_
    // means not yet made.
    quint32 Empty()
    {
        if (empty_ < 0) {
            empty_ = static_cast<qint64>(units_.size());
            units_.push_back(0);
        }
        return static_cast<quint32>(empty_);
    }
    QHash<QString, quint32> offsets_;
    std::vector<char16_t> units_;
    qint64 empty_ = -1;
};

// Words collected in memory and copied into the file once, in its byte order.
void AppendWords(QByteArray& out, const std::vector<quint32>& words)
{
    // Grows out by four bytes per word and writes each word little-endian at the old end.
    const qsizetype at = out.size();
    out.resize(at + static_cast<qsizetype>(words.size()) * 4);
    char* p = out.data() + at;
    for (quint32 w : words) {
        const quint32 v = qToLittleEndian(w);
        std::memcpy(p, &v, 4);
        p += 4;
    }
}

// Overwrites four bytes in place, so out must already reach at + 4; the header is preallocated as
// 128 zero bytes for this.
void PutU32(QByteArray& out, qsizetype at, quint32 v)
{
    v = qToLittleEndian(v);
    std::memcpy(out.data() + at, &v, 4);
}

struct Derived {
    QString TownName, BaseTown, Building, Note, BuildingKey, TownKana;
    quint32 Flags = 0;
    std::vector<NoteCondition> Conditions;
};

// A representative, number-after-city or whole-city row leaves TownName, BaseTown and TownKana
// empty. Only the last case splits the kana as well, and only a floor note marks Building.
Derived Derive(const PostcodeAddressRow& row)
{
    Derived d;
    const QStringView town = row.Town;
    QStringView numbers;
    if (town == u"以下に掲載がない場合") {
        d.Flags = Representative;
    } else if (IsNumberAfterCity(town, &numbers)) {
        d.Flags = NoTown;
        d.Note = row.Town;
        d.Conditions = ParseTownNote(numbers);
    } else if (IsWholeCity(town, row.City)) {
        d.Flags = WholeCity;
        d.Note = row.Town;
    } else {
        SplitTownNotes(town, &d.TownName, &d.Note);
        d.Conditions = ParseTownNote(d.Note);
        QString kanaName, kanaNote;
        SplitTownNotes(row.TownKana, &kanaName, &kanaNote);
        d.TownKana = kanaName;
        d.BaseTown = d.TownName;
        if (IsFloorNote(d.Conditions))
            d.Flags = Building;
    }
    // Such an area keeps its note text but writes no conditions, so its count always fits the 16
    // low bits of AConditionCountFlags.
    if (d.Conditions.size() > kMostConditions)
        d.Conditions.clear();
    return d;
}

} // namespace

// codes and placeCount are written unconditionally and must not be null. The row vectors are taken
// by value so they can be freed part way through.
QByteArray WritePostcodeIndex(std::vector<PostcodeAddressRow> areas, const PostcodeListState& areaState,
    std::vector<PostcodeOfficeRow> offices, const PostcodeListState& officeState, int* codes, int* placeCount)
{
    // Code order, the published order within a code.
    std::vector<quint32> order(areas.size());
    // Areas are sorted through indices, and stable, so rows of one code keep their published
    // order; the position in order becomes the area's index in the file.
    for (quint32 i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](quint32 x, quint32 y) { return areas[x].Code < areas[y].Code; });
    std::stable_sort(offices.begin(), offices.end(),
        [](const PostcodeOfficeRow& x, const PostcodeOfficeRow& y) { return x.Code < y.Code; });

    // A building's rows name the town and the building together ("西新宿新宿ＮＳビル（１２階）"); the
    // town is the longest town of the city that the name begins with. Only the cities that have
    // such rows need their towns at hand.
    const auto cityOf = [](const PostcodeAddressRow& row) { return row.Prefecture + u'\n' + row.City + u'\n'; };
    // The cheap check for 階 runs before Derive, so most rows are never derived twice.
    QSet<QString> buildingCities;
    for (const PostcodeAddressRow& row : areas)
        if (row.Town.contains(u'階') && (Derive(row).Flags & Building))
            buildingCities.insert(cityOf(row));
    // Holds prefecture, city and town name of the non-building rows, for only the cities that have
    // building rows.
    QSet<QString> places;
    if (!buildingCities.isEmpty()) {
        for (const PostcodeAddressRow& row : areas) {
            const QString city = cityOf(row);
            if (!buildingCities.contains(city))
                continue;
            const Derived d = Derive(row);
            if (!(d.Flags & Building) && !d.TownName.isEmpty())
                places.insert(city + d.TownName);
        }
    }

    Pool pool(areas.size() * 40 + offices.size() * 64);
    std::vector<quint32> areaWords;
    areaWords.reserve(areas.size() * AreaWords);
    std::vector<quint32> conditionWords;
    conditionWords.reserve(areas.size() / 4 * (kConditionBytes / 4));
    quint32 conditionCount = 0;
    // The key entries: the key's place in the pool, how much of it is left out, the area.
    struct KeyEntry {
        // The four units are packed with the first highest, so comparing heads compares the keys'
        // first four units; a shorter key is padded with 0.
        quint64 Head;   // the first four units packed, for sorting
        quint32 Key, Skip, Area;
    };
    std::vector<KeyEntry> keys;
    keys.reserve(areas.size() * 2);
    quint32 longestKey = 0;
    QHash<QString, quint16> prefKeys;
    *codes = 0;
    *placeCount = 0;
    // Holds no real code, so the first row always starts a new code.
    quint32 lastCode = 0xFFFFFFFF;
    struct Place {
        const PostcodeAddressRow* Row;
        QString Town;
    };
    // Place identity is prefecture, city and TownName; notes do not count. Up to 16 places are
    // scanned linearly; after that a set seeded from those 16 takes over.
    std::vector<Place> codePlaces;   // the places of the code so far
    QSet<QString> manyPlaces;        // the same, for a code of many rows
    constexpr size_t kFewPlaces = 16;
    for (quint32 at = 0; at < order.size(); ++at) {
        const PostcodeAddressRow& row = areas[order[at]];
        Derived d = Derive(row);
        // Tries the longest proper prefix first. With "西新宿" known in the city, "西新宿新宿ＮＳビル" gives n
        // = 3, BaseTown "西新宿" and Building "新宿ＮＳビル". When no prefix is known, Building stays
        // empty.
        if (d.Flags & Building) {
            const QString city = cityOf(row);
            for (qsizetype n = d.TownName.size() - 1; n > 0; --n) {
                if (places.contains(city + d.TownName.left(n))) {
                    d.BaseTown = d.TownName.left(n);
                    d.Building = d.TownName.mid(n);
                    break;
                }
            }
            // An empty building key, from no known prefix or a name that folds to nothing, drops
            // the Building flag, so the area is matched as a plain town.
            d.BuildingKey = AddressKey(d.Building);
            if (d.BuildingKey.isEmpty())
                d.Flags &= ~static_cast<quint32>(Building);
        }
        const QString key = AddressKey(row.Prefecture + row.City + d.BaseTown);
        auto pk = prefKeys.constFind(row.Prefecture);
        if (pk == prefKeys.constEnd())
            pk = prefKeys.insert(row.Prefecture, static_cast<quint16>(std::min<qsizetype>(AddressKey(row.Prefecture).size(), 0xFFFF)));
        // Clamped to the key's own length, so a skip never runs past the key.
        const quint16 prefKey = std::min<quint16>(*pk, static_cast<quint16>(std::min<qsizetype>(key.size(), 0xFFFF)));
        quint16 countyKey = 0;
        // The county counts only when 郡 is neither first nor last in City. Its folded prefix must
        // lie strictly between the prefecture's length and the whole key, so leaving it out still
        // leaves a town to match.
        if (const qsizetype county = row.City.indexOf(u'郡'); county > 0 && county + 1 < row.City.size()) {
            const qsizetype length = AddressKey(row.Prefecture + row.City.left(county + 1)).size();
            if (length > prefKey && length < key.size())
                countyKey = static_cast<quint16>(std::min<qsizetype>(length, 0xFFFF));
        }
        longestKey = std::max<quint32>(longestKey, static_cast<quint32>(std::min<qsizetype>(key.size(), 0xFFFF)));

        // Because rows are in code order, each change of code is a new distinct code, and the
        // places seen so far are forgotten.
        if (row.Code != lastCode) {
            ++*codes;
            lastCode = row.Code;
            codePlaces.clear();
            manyPlaces.clear();
        }
        // Rows of one code and place are one area to a lookup.
        bool known = false;
        // Row pointers into areas stay valid because areas is not changed during this loop.
        if (codePlaces.size() < kFewPlaces) {
            for (const Place& other : codePlaces)
                known = known
                    || (other.Town == d.TownName && other.Row->City == row.City && other.Row->Prefecture == row.Prefecture);
            if (!known)
                codePlaces.push_back({&row, d.TownName});
        } else {
            const auto placeOf = [](const PostcodeAddressRow& r, const QString& town) {
                return r.Prefecture + u'\n' + r.City + u'\n' + town;
            };
            if (manyPlaces.isEmpty())
                for (const Place& other : codePlaces)
                    manyPlaces.insert(placeOf(*other.Row, other.Town));
            const QString place = placeOf(row, d.TownName);
            known = manyPlaces.contains(place);
            if (!known)
                manyPlaces.insert(place);
        }
        if (!known)
            ++*placeCount;

        // The published town is mostly the town itself, without notes or a building: kept once.
        const quint32 town = pool.Add(d.TownName, false);
        const quint32 townKana = pool.Add(d.TownKana, false);
        const quint32 keyAt = pool.Add(key, false);
        // The 16 words must follow the AreaWord order, ACode to AKeyLengths.
        areaWords.push_back(row.Code);
        areaWords.push_back(pool.Add(row.Prefecture, true));
        areaWords.push_back(pool.Add(row.City, true));
        areaWords.push_back(town);
        areaWords.push_back(pool.Add(row.PrefectureKana, true));
        areaWords.push_back(pool.Add(row.CityKana, true));
        areaWords.push_back(townKana);
        areaWords.push_back(pool.Add(d.Note, false));
        // The raw town and raw kana reuse the name's offset when nothing was split off.
        areaWords.push_back(row.Town == d.TownName ? town : pool.Add(row.Town, false));
        areaWords.push_back(row.TownKana == d.TownKana ? townKana : pool.Add(row.TownKana, false));
        areaWords.push_back(keyAt);
        areaWords.push_back(d.BaseTown == d.TownName ? town : pool.Add(d.BaseTown, false));
        areaWords.push_back(pool.Add(d.Building, true));
        areaWords.push_back(pool.Add(d.BuildingKey, true));
        // The running count before this area's conditions is the index of its first condition.
        areaWords.push_back(conditionCount);
        areaWords.push_back(static_cast<quint32>(d.Conditions.size()) | (d.Flags << 16));
        areaWords.push_back(prefKey | (static_cast<quint32>(countyKey) << 16));
        // Each condition is six words, the 24 bytes of kConditionBytes; little-endian puts the
        // unit in byte 0 and the exclusion in byte 1.
        for (const NoteCondition& c : d.Conditions) {
            // Unit and exclusion in the first two bytes as the file holds them.
            conditionWords.push_back(static_cast<quint32>(c.Unit) | (c.Exclude ? 0x100u : 0u));
            for (qint32 v : {c.Low, c.High, c.SubLow, c.SubHigh})
                conditionWords.push_back(static_cast<quint32>(v));
            conditionWords.push_back(pool.Add(c.Name, true));
            ++conditionCount;
        }
        // The key whole, without the prefecture, and without the prefecture and the county.
        for (const quint16 skip : {quint16(0), prefKey, countyKey}) {
            // Only the first pass adds the whole key, since the previous entry then belongs to
            // another area. A later zero skip means there is no prefecture or county to leave out,
            // which would only duplicate the whole key.
            if (skip == 0 && keys.size() > 0 && keys.back().Area == at)
                continue;   // no prefecture or no county to leave out
            // Key "東京都千代田区" with skip 3 packs 千, 代, 田, 区.
            quint64 head = 0;
            for (qsizetype i = 0; i < 4; ++i)
                head = (head << 16) | (skip + i < key.size() ? key[skip + i].unicode() : 0u);
            keys.push_back({head, keyAt, skip, at});
        }
    }
    codePlaces.clear();
    areas = {};
    order = {};
    places.clear();

    // Key order: the packed heads, the rest of the keys only on a tie.
    const std::vector<char16_t>& units = pool.Units();
    // Reads a key back from the pool by its length unit and drops the skipped units. It is safe to
    // hold units here because the key loop below adds nothing to the pool.
    const auto keyOf = [&](const KeyEntry& e) {
        const quint32 length = units[e.Key];
        return QStringView(units.data() + e.Key + 1, length).mid(std::min(e.Skip, length));
    };
    // Equal heads mean the first four units are equal, so the tie compares from unit 4 on; a key
    // that is a prefix of another sorts first. The stable sort keeps equal keys in area order.
    std::stable_sort(keys.begin(), keys.end(), [&](const KeyEntry& x, const KeyEntry& y) {
        if (x.Head != y.Head)
            return x.Head < y.Head;
        const QStringView a = keyOf(x), b = keyOf(y);
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 4; i < n; ++i)
            if (a[i] != b[i])
                return a[i].unicode() < b[i].unicode();
        return a.size() < b.size();
    });
    // Two words per entry, the 8 bytes of kKeyBytes: the area's index, then the units left out.
    std::vector<quint32> keyWords;
    keyWords.reserve(keys.size() * 2);
    for (const KeyEntry& e : keys) {
        keyWords.push_back(e.Area);
        keyWords.push_back(e.Skip);
    }
    const size_t keyCount = keys.size();
    keys = {};

    std::vector<quint32> officeWords;
    officeWords.reserve(offices.size() * OfficeWords);
    quint32 officeCodes = 0;
    // Offices are already sorted, so a code differing from the previous row's is a new distinct
    // code. The words follow the OfficeWord order.
    for (size_t i = 0; i < offices.size(); ++i) {
        const PostcodeOfficeRow& o = offices[i];
        if (i == 0 || offices[i - 1].Code != o.Code)
            ++officeCodes;
        officeWords.push_back(o.Code);
        officeWords.push_back(pool.Add(o.Name, false));
        officeWords.push_back(pool.Add(o.NameKana, false));
        officeWords.push_back(pool.Add(o.Prefecture, true));
        officeWords.push_back(pool.Add(o.City, true));
        officeWords.push_back(pool.Add(o.Town, true));
        officeWords.push_back(pool.Add(o.Block, false));
        officeWords.push_back(pool.Add(o.Branch, true));
        officeWords.push_back(pool.Add(AddressKey(o.Name), false));
        officeWords.push_back(pool.Add(AddressKey(o.Prefecture + o.City + o.Town + o.Block), false));
        officeWords.push_back(pool.Add(o.Jis, true));
        officeWords.push_back(pool.Add(o.OldCode, true));
        // Kind and Several are each masked to one byte.
        officeWords.push_back(static_cast<quint32>(o.Kind & 0xFF) | (static_cast<quint32>(o.Several & 0xFF) << 8));
    }
    const size_t officeCount = offices.size();
    offices = {};

    QByteArray out(kHeaderBytes, '\0');
    std::memcpy(out.data(), kMagic, 8);
    PutU32(out, HAreas, static_cast<quint32>(areaWords.size() / AreaWords));
    PutU32(out, HKeys, static_cast<quint32>(keyCount));
    PutU32(out, HConditions, conditionCount);
    PutU32(out, HOffices, static_cast<quint32>(officeCount));
    // Taken after the office loop, when the pool has stopped growing.
    PutU32(out, HPoolUnits, static_cast<quint32>(units.size()));
    PutU32(out, HLongestKey, longestKey);
    PutU32(out, HAddressEdition, areaState.Edition);
    PutU32(out, HAddressAdd, areaState.AddMonth);
    PutU32(out, HAddressDelete, areaState.DeleteMonth);
    PutU32(out, HAddressFlags, areaState.Flags);
    PutU32(out, HAddressCodes, static_cast<quint32>(*codes));
    PutU32(out, HOfficeEdition, officeState.Edition);
    PutU32(out, HOfficeAdd, officeState.AddMonth);
    PutU32(out, HOfficeDelete, officeState.DeleteMonth);
    PutU32(out, HOfficeFlags, officeState.Flags);
    PutU32(out, HOfficeCodes, officeCodes);
    PutU32(out, HPlaces, static_cast<quint32>(*placeCount));
    // Reserves the exact final size, the same sum the reader checks against the file size, so the
    // appends do not reallocate.
    out.reserve(static_cast<qsizetype>(
        IndexBytes(areaWords.size() / AreaWords, keyCount, conditionCount, officeCount, units.size())));
    AppendWords(out, areaWords);
    areaWords = {};
    AppendWords(out, keyWords);
    keyWords = {};
    AppendWords(out, conditionWords);
    conditionWords = {};
    AppendWords(out, officeWords);
    officeWords = {};
    // The pool goes last, as 16-bit little-endian units.
    const qsizetype at = out.size();
    out.resize(at + static_cast<qsizetype>(units.size()) * 2);
    char* p = out.data() + at;
    for (char16_t u : units) {
        const quint16 v = qToLittleEndian(static_cast<quint16>(u));
        std::memcpy(p, &v, 2);
        p += 2;
    }
    return out;
}

} // namespace kavrel
