/*
 * Reads the postcode index and answers lookups directly from its bytes. Load maps the file on
 * little-endian machines and reads it otherwise through LoadBytes. Both paths end in Attach, which
 * checks the magic and that the header's counts give exactly the file's size. Attach then points
 * at the area, key, condition and office tables and the UTF-16 string pool that follow the header
 * in that order. Code lookups binary-search the code-ordered tables. Address lookups fold the
 * text, find the longest key matching at a boundary, and rank the areas found by their note
 * conditions.
 */
#include "address/postcodedictionary.h"

#include "address/postcodeindex.h"
#include "address/postcodenotes.h"
#include "common/folders.h"
#include "common/regularfile.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace kavrel {

using namespace postcodeindex;

// Owns the index's bytes, either as a mapping kept open through File or as the Bytes copy. Data
// and Size describe whichever one is in use, so neither may be released while the dictionary
// points into it.
struct PostcodeDictionary::Storage {
    QByteArray Bytes;            // a copy, when not mapped
    std::unique_ptr<QFile> File; // the mapped file
    const unsigned char* Data = nullptr;
    qsizetype Size = 0;
};

namespace {

QString Damaged()
{
    return QStringLiteral("郵便番号データの索引が壊れています。読み込み直してください");
}

// Codes are kept as numbers, so the text is padded back to seven digits; e.g. 600000 gives
// "0600000".
QString CodeText(quint32 code)
{
    return QStringLiteral("%1").arg(code, 7, 10, QLatin1Char('0'));
}

// An unknown edition value gives an empty name rather than a failure.
QString EditionName(quint32 edition)
{
    switch (edition) {
    case ShiftJis: return QStringLiteral("Shift_JIS");
    case Utf8: return QStringLiteral("UTF-8");
    default: return {};
    }
}

// How far an address's rest names a building: where its name ends, or -1.
qsizetype BuildingEnd(QStringView rest, QStringView buildingKey)
{
    // Returns the position just after the key's first occurrence; e.g. a key of 4 units found at 2
    // gives 6. An area without a building key never names a building.
    if (buildingKey.isEmpty())
        return -1;
    const qsizetype at = rest.indexOf(buildingKey);
    return at < 0 ? -1 : at + buildingKey.size();
}

} // namespace

// Keeps ASCII and fullwidth digits, and skips dash and long-vowel marks, the postal mark and
// spaces. Any other character, or an eighth digit, gives an empty result. For example, "１２３－４５６７"
// gives "1234567", while "123-456" has six digits and gives nothing.
QString NormalizePostcode(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0xFF10 && u <= 0xFF19)
            digits.append(QChar(u - 0xFF10 + u'0'));
        else if (u == u'-' || u == 0xFF0D || u == 0x30FC || u == 0x2010 || u == 0x2212 || u == 0x2015
            || u == 0xFF70 || u == u'〒' || u == u' ' || u == 0x3000)
            continue;
        else
            return {};
        // Stops at the eighth digit, so a long run of digits is never copied whole.
        if (digits.size() > 7)
            return {};
    }
    return digits.size() == 7 ? digits : QString();
}

QString DefaultPostcodeIndexPath()
{
    return CurrentEnvironment().DataHome + QStringLiteral("/kavrel/postcode.idx");
}

QString PostcodeSourceHint()
{
    return QStringLiteral("日本郵便の「郵便番号データダウンロード」（https://www.post.japanpost.jp/zipcode/download.html）"
                          "から「住所の郵便番号」の全国一括（KEN_ALL.ZIP または utf_ken_all.zip）を取得し、"
                          "「kavrel postcode import ファイル」で読み込んでください");
}

bool PostcodeDictionary::Load(const QString& path, QString* error)
{
    *this = PostcodeDictionary();
    auto file = std::make_unique<QFile>(path);
    // Only a regular file is opened, so a device or pipe named as the index gets the same
    // missing-data error.
    if (!IsRegularFile(path) || !file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("郵便番号データがありません");
        return false;
    }
    // The size and the header first: a file far beyond any index, or one whose header does
    // not describe it, is refused before anything else of it is read.
    const qint64 size = file->size();
    if (size > kMostBytes) {
        if (error)
            *error = QStringLiteral("%1 は郵便番号データの索引にしては大きすぎます").arg(path);
        return false;
    }
    auto storage = std::make_shared<Storage>();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // A file shorter than a header, or a failed map, falls through to reading. Attach then rejects
    // whatever is too short.
    if (size >= kHeaderBytes) {
        if (uchar* mapped = file->map(0, size)) {
            storage->Data = mapped;
            storage->Size = size;
            // The QFile moves into storage, because the mapping lasts only as long as the file
            // object does.
            storage->File = std::move(file);
            return Attach(std::move(storage), error);
        }
    }
#endif
    // A short read is caught by Attach, since its size check compares the bytes actually held with
    // the header's counts.
    return LoadBytes(file->read(size), error);
}

// On failure the result is an empty dictionary, and the caller learns why only through error.
PostcodeDictionary PostcodeDictionary::Open(const QString& path, QString* error)
{
    PostcodeDictionary d;
    d.Load(path, error);
    return d;
}

bool PostcodeDictionary::LoadBytes(QByteArray bytes, QString* error)
{
    *this = PostcodeDictionary();
    auto storage = std::make_shared<Storage>();
    storage->Bytes = std::move(bytes);
    storage->Size = storage->Bytes.size();
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    // The pool is read as UTF-16 in place: turned to this machine's order once.
    if (storage->Size >= kHeaderBytes) {
        const auto* h = reinterpret_cast<const unsigned char*>(storage->Bytes.constData());
        const quint64 units = ReadU32(h + HPoolUnits);
        // The pool is the last units*2 bytes. The check keeps the swap inside the buffer even when
        // the header is damaged, and Attach rejects a size mismatch afterwards.
        if (units * 2 <= static_cast<quint64>(storage->Size)) {
            char* p = storage->Bytes.data() + (storage->Size - units * 2);
            for (quint64 i = 0; i < units; ++i)
                std::swap(p[2 * i], p[2 * i + 1]);
        }
    }
#endif
    // Data points into Bytes, which storage owns, so it stays valid for as long as storage does.
    storage->Data = reinterpret_cast<const unsigned char*>(storage->Bytes.constData());
    return Attach(std::move(storage), error);
}

bool PostcodeDictionary::Attach(std::shared_ptr<Storage> storage, QString* error)
{
    // Every failure resets the dictionary, so no pointer into a rejected file survives.
    const auto fail = [&] {
        *this = PostcodeDictionary();
        if (error)
            *error = Damaged();
        return false;
    };
    const unsigned char* h = storage->Data;
    // Every table position below is derived from the counts, so the file must be exactly as long
    // as they say before any of them is used.
    if (storage->Size < kHeaderBytes || std::memcmp(h, kMagic, 8) != 0)
        return fail();
    const quint32 areas = ReadU32(h + HAreas);
    const quint32 keys = ReadU32(h + HKeys);
    const quint32 conditions = ReadU32(h + HConditions);
    const quint32 offices = ReadU32(h + HOffices);
    const quint32 units = ReadU32(h + HPoolUnits);
    if (IndexBytes(areas, keys, conditions, offices, units) != static_cast<quint64>(storage->Size))
        return fail();
    base_ = h;
    size_ = storage->Size;
    areas_ = areas;
    keys_ = keys;
    conditions_ = conditions;
    offices_ = offices;
    poolUnits_ = units;
    longestKey_ = ReadU32(h + HLongestKey);
    // Capped at the area count, so a damaged header cannot report more places than there are
    // areas.
    places_ = std::min(ReadU32(h + HPlaces), areas);
    // The tables lie back to back after the header, and the pool starts right after the last
    // office record.
    areaTable_ = h + kHeaderBytes;
    keyTable_ = areaTable_ + static_cast<qsizetype>(areas) * kAreaBytes;
    conditionTable_ = keyTable_ + static_cast<qsizetype>(keys) * kKeyBytes;
    officeTable_ = conditionTable_ + static_cast<qsizetype>(conditions) * kConditionBytes;
    pool_ = reinterpret_cast<const char16_t*>(officeTable_ + static_cast<qsizetype>(offices) * kOfficeBytes);
    // storage_ keeps the mapping or buffer alive for the raw pointers set above.
    storage_ = std::move(storage);
    return true;
}

// Every offset read from the file is checked where it is used, so that a damaged index gives
// empty texts, never a read outside it.
QStringView PostcodeDictionary::StringAt(quint32 offset) const
{
    // Each pool string is one length unit followed by that many UTF-16 units. For example, offset
    // 10 with length 3 needs poolUnits_ of at least 14.
    if (offset >= poolUnits_)
        return {};
    const quint32 length = pool_[offset];
    if (static_cast<quint64>(offset) + 1 + length > poolUnits_)
        return {};
    return QStringView(pool_ + offset + 1, length);
}

// Reads the word-th 32-bit field of an area record. The area number is not checked here, so
// callers keep it below areas_.
quint32 PostcodeDictionary::AreaWord(quint32 area, int word) const
{
    return ReadU32(areaTable_ + static_cast<qsizetype>(area) * kAreaBytes + 4 * word);
}

quint32 PostcodeDictionary::OfficeWord(quint32 office, int word) const
{
    return ReadU32(officeTable_ + static_cast<qsizetype>(office) * kOfficeBytes + 4 * word);
}

// A key entry holds an area number and a skip count, and its text is that area's key from position
// skip on. An out-of-range area or skip gives an empty view.
QStringView PostcodeDictionary::KeyOf(quint32 entry) const
{
    const unsigned char* e = keyTable_ + static_cast<qsizetype>(entry) * kKeyBytes;
    const quint32 area = ReadU32(e);
    if (area >= areas_)
        return {};
    const QStringView key = StringAt(AreaWord(area, AKey));
    const quint32 skip = ReadU32(e + 4);
    return skip <= key.size() ? key.mid(skip) : QStringView();
}

// The Representative flag sits in the upper 16 bits of the condition word, whose lower half counts
// the area's conditions.
PostcodeArea PostcodeDictionary::AreaAt(quint32 index) const
{
    const auto str = [&](int word) { return StringAt(AreaWord(index, word)).toString(); };
    PostcodeArea area;
    area.Code = CodeText(AreaWord(index, ACode));
    area.Prefecture = str(APref);
    area.City = str(ACity);
    area.Town = str(ATown);
    area.PrefectureKana = str(APrefKana);
    area.CityKana = str(ACityKana);
    area.TownKana = str(ATownKana);
    area.Note = str(ANote);
    area.BaseTown = str(ABaseTown);
    area.Building = str(ABuilding);
    area.Representative = ((AreaWord(index, AConditionCountFlags) >> 16) & Representative) != 0;
    return area;
}

// The low byte of the flags word is the office's kind, and only kind 1 counts as a post office
// box.
PostcodeOffice PostcodeDictionary::OfficeAt(quint32 index) const
{
    const auto str = [&](int word) { return StringAt(OfficeWord(index, word)).toString(); };
    PostcodeOffice office;
    office.Code = CodeText(OfficeWord(index, OCode));
    office.Name = str(OName);
    office.NameKana = str(ONameKana);
    office.Prefecture = str(OPref);
    office.City = str(OCity);
    office.Town = str(OTown);
    office.Block = str(OBlock);
    office.Branch = str(OBranch);
    office.PostOfficeBox = (OfficeWord(index, OFlags) & 0xFF) == 1;
    return office;
}

// An unloaded dictionary gives the default status. Each list is present unless its edition word
// holds NoData, and the address entries count places, not area rows.
PostcodeIndexStatus PostcodeDictionary::Status() const
{
    PostcodeIndexStatus status;
    if (!base_)
        return status;
    const auto read = [&](PostcodeDataStatus& s, int edition, int add, int del, int flags, int codes, quint32 entries) {
        s.Present = ReadU32(base_ + edition) != NoData;
        s.Edition = EditionName(ReadU32(base_ + edition));
        s.AddMonth = static_cast<int>(ReadU32(base_ + add));
        s.DeleteMonth = static_cast<int>(ReadU32(base_ + del));
        const quint32 f = ReadU32(base_ + flags);
        s.AddExact = (f & AddExact) != 0;
        s.DeleteExact = (f & DeleteExact) != 0;
        s.FromFileDate = (f & FromFileDate) != 0;
        s.Codes = static_cast<int>(ReadU32(base_ + codes));
        s.Entries = static_cast<int>(entries);
    };
    read(status.Addresses, HAddressEdition, HAddressAdd, HAddressDelete, HAddressFlags, HAddressCodes, places_);
    read(status.Offices, HOfficeEdition, HOfficeAdd, HOfficeDelete, HOfficeFlags, HOfficeCodes, offices_);
    return status;
}

namespace {

// The first of count records (in code order) whose code is not below code.
template <typename CodeAt>
quint32 FirstWithCode(quint32 count, quint32 code, CodeAt codeAt)
{
    // Lower-bound search: e.g. codes 1, 3, 3, 5 with code 3 give 1, and a code above all of them
    // gives count.
    quint32 lo = 0, hi = count;
    while (lo < hi) {
        const quint32 mid = lo + (hi - lo) / 2;
        if (codeAt(mid) < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

quint32 PostcodeDictionary::FirstAreaOf(quint32 code) const
{
    return FirstWithCode(areas_, code, [this](quint32 i) { return AreaWord(i, ACode); });
}

quint32 PostcodeDictionary::FirstOfficeOf(quint32 code) const
{
    return FirstWithCode(offices_, code, [this](quint32 i) { return OfficeWord(i, OCode); });
}

// Rows with the same code and the same prefecture, city and town merge into the first such row's
// area. Later rows add only notes not yet seen, and they set Representative if any of them has it.
std::vector<PostcodeArea> PostcodeDictionary::Lookup(QStringView code) const
{
    std::vector<PostcodeArea> found;
    const QString digits = NormalizePostcode(code);
    if (digits.isEmpty() || areas_ == 0)
        return found;
    const quint32 wanted = digits.toUInt();
    // One area per place; the notes of its rows joined, each once, up to a length worth reading.
    constexpr qsizetype kNoteLength = 2000;
    // Prefecture, city and town joined by newlines, so different splits of the same text cannot
    // collide.
    QHash<QString, size_t> places;
    std::vector<QSet<QString>> notes;
    for (quint32 i = FirstAreaOf(wanted); i < areas_ && AreaWord(i, ACode) == wanted; ++i) {
        QString place = StringAt(AreaWord(i, APref)).toString();
        place += u'\n';
        place += StringAt(AreaWord(i, ACity));
        place += u'\n';
        place += StringAt(AreaWord(i, ATown));
        const auto it = places.constFind(place);
        if (it == places.constEnd()) {
            places.insert(place, found.size());
            found.push_back(AreaAt(i));
            notes.emplace_back();
            if (!found.back().Note.isEmpty())
                notes.back().insert(found.back().Note);
            continue;
        }
        PostcodeArea& into = found[*it];
        const QString note = StringAt(AreaWord(i, ANote)).toString();
        into.Representative = into.Representative || ((AreaWord(i, AConditionCountFlags) >> 16) & Representative);
        // Once the joined note passes kNoteLength, further notes are ignored. The note that
        // crosses the limit is cut and marked with an ellipsis.
        if (note.isEmpty() || notes[*it].contains(note) || into.Note.size() > kNoteLength)
            continue;
        notes[*it].insert(note);
        into.Note += (into.Note.isEmpty() ? QString() : QStringLiteral("、")) + note;
        if (into.Note.size() > kNoteLength)
            into.Note = into.Note.left(kNoteLength) + QStringLiteral("…");
    }
    return found;
}

// Tries prefixes of the folded key from the longest possible down, only where BoundaryAt allows a
// cut. Each prefix is binary-searched in the key table, which is sorted by key text. The first
// length with any entry wins: its areas come back sorted and unique, and length is set to it. No
// match leaves length 0 and the result empty.
std::vector<quint32> PostcodeDictionary::LongestMatch(const FoldedAddress& address, qsizetype* length) const
{
    std::vector<quint32> hits;
    *length = 0;
    // No place's name is longer than this, whatever a damaged index says.
    constexpr qsizetype kLongestPlace = 256;
    const qsizetype longest = std::min<qsizetype>({address.Key.size(), longestKey_, kLongestPlace});
    for (qsizetype n = longest; n > 0; --n) {
        if (!address.BoundaryAt(n))
            continue;
        const QStringView prefix = QStringView(address.Key).left(n);
        quint32 lo = 0, hi = keys_;
        while (lo < hi) {
            const quint32 mid = lo + (hi - lo) / 2;
            if (KeyOf(mid) < prefix)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (quint32 e = lo; e < keys_ && KeyOf(e) == prefix; ++e)
            hits.push_back(ReadU32(keyTable_ + static_cast<qsizetype>(e) * kKeyBytes));
        if (hits.empty())
            continue;
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        *length = n;
        break;
    }
    return hits;
}

std::vector<PostcodeArea> PostcodeDictionary::LookupAddress(QStringView address, qsizetype* matched) const
{
    std::vector<PostcodeArea> areas;
    for (PostcodeMatch& m : MatchAddress(address, matched))
        areas.push_back(std::move(m.Area));
    return areas;
}

std::vector<PostcodeMatch> PostcodeDictionary::MatchAddress(QStringView address, qsizetype* matched) const
{
    if (matched)
        *matched = 0;
    if (areas_ == 0)
        return {};
    FoldedAddress folded = FoldAddress(address);
    qsizetype length = 0;
    std::vector<quint32> hits = LongestMatch(folded, &length);
    // A set of areas is at town level when any of them has a base town.
    const auto townLevel = [&](const std::vector<quint32>& areas) {
        return std::any_of(areas.begin(), areas.end(), [&](quint32 a) { return !StringAt(AreaWord(a, ABaseTown)).isEmpty(); });
    };
    // "大字" or "字" between the city and the town: the town is found without it.
    if (!townLevel(hits)) {
        for (QStringView word : {QStringView(u"大字"), QStringView(u"字")}) {
            // The word is looked for only from the matched length on, and no further than
            // longestKey_ units beyond it.
            const qsizetype at = QStringView(folded.Key).indexOf(word, length);
            if (at < 0 || at > length + longestKey_)
                continue;
            FoldedAddress without = folded;
            without.Key.remove(at, word.size());
            // End loses the same positions as Key, so boundaries and source lengths stay aligned
            // with the shortened key.
            without.End.erase(without.End.begin() + at, without.End.begin() + at + word.size());
            qsizetype longer = 0;
            std::vector<quint32> towns = LongestMatch(without, &longer);
            // The retry is kept only when it matches past where the word stood and finds
            // town-level areas. Otherwise the first match stands.
            if (longer > at && townLevel(towns)) {
                folded = std::move(without);
                hits = std::move(towns);
                length = longer;
                break;
            }
        }
    }
    if (hits.empty())
        return {};
    if (matched)
        *matched = folded.SourceLength(length);

    // What decides among the areas (numbers, a building and its floor) comes soon after the
    // town; the rest of a long address line is not read.
    constexpr qsizetype kDecidingLength = 256;
    const QStringView rest = QStringView(folded.Key).mid(length).left(kDecidingLength);
    const AddressNumbers numbers = ReadAddressNumbers(rest);
    // Each building's end is worked out once per pool offset, since several areas may share one
    // building key.
    QHash<quint32, qsizetype> buildingEnds;   // by the building's key in the pool
    const auto buildingEnd = [&](quint32 area) {
        const quint32 key = AreaWord(area, ABuildingKey);
        auto it = buildingEnds.constFind(key);
        if (it == buildingEnds.constEnd())
            it = buildingEnds.insert(key, BuildingEnd(rest, StringAt(key)));
        return *it;
    };
    // Set when some building-flagged area's building is named in the rest. NoteScore gets it for
    // every area, so it can weigh a building named by another area.
    bool otherBuilding = false;
    for (quint32 a : hits)
        if (((AreaWord(a, AConditionCountFlags) >> 16) & Building) && buildingEnd(a) >= 0)
            otherBuilding = true;

    struct Ranked {
        quint32 Area;
        double Score;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(hits.size());
    std::vector<NoteCondition> conditions;
    for (quint32 a : hits) {
        const quint32 word = AreaWord(a, AConditionCountFlags);
        const quint32 flags = word >> 16;
        const quint32 first = AreaWord(a, AConditions);
        const quint32 count = word & 0xFFFF;
        conditions.clear();
        // A condition range outside the table is dropped, and the area is then scored with no
        // conditions.
        if (static_cast<quint64>(first) + count <= conditions_) {
            for (quint32 c = first; c < first + count; ++c) {
                const unsigned char* p = conditionTable_ + static_cast<qsizetype>(c) * kConditionBytes;
                NoteCondition n;
                // Unit bytes beyond Unknown are read as Unknown.
                n.Unit = static_cast<NoteUnit>(std::min<int>(p[0], static_cast<int>(NoteUnit::Unknown)));
                n.Exclude = p[1] != 0;
                n.Low = ReadI32(p + 4);
                n.High = ReadI32(p + 8);
                n.SubLow = ReadI32(p + 12);
                n.SubHigh = ReadI32(p + 16);
                n.Name = StringAt(ReadU32(p + 20)).toString();
                conditions.push_back(std::move(n));
            }
        }
        double score = 0;
        if (flags & Representative) {
            score = 0.5;   // the city's code for what the others leave
        } else {
            const bool building = (flags & Building) != 0;
            score = NoteScore(conditions, rest, numbers, building, building ? buildingEnd(a) : -1, otherBuilding);
        }
        ranked.push_back({a, score});
    }
    // The areas the address fits, best first; when it fits none, all of them, in code order.
    const bool anyFits = std::any_of(ranked.begin(), ranked.end(), [](const Ranked& r) { return r.Score >= 0; });
    if (anyFits)
        ranked.erase(std::remove_if(ranked.begin(), ranked.end(), [](const Ranked& r) { return r.Score < 0; }), ranked.end());
    // hits are in index order, which is code order, and the stable sort keeps that order among
    // equal scores.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) { return x.Score > y.Score; });

    std::vector<PostcodeMatch> found;
    QSet<QString> seen;
    for (const Ranked& r : ranked) {
        PostcodeArea area = AreaAt(r.Area);
        // Only the best-scored area of each code and place is kept, since ranked comes best first.
        const QString place = area.Code + u'\n' + area.Prefecture + u'\n' + area.City + u'\n' + area.Town;
        if (seen.contains(place))
            continue;
        seen.insert(place);
        found.push_back({std::move(area), r.Score});
    }
    return found;
}

std::vector<PostcodeOffice> PostcodeDictionary::Offices(QStringView code) const
{
    std::vector<PostcodeOffice> found;
    const QString digits = NormalizePostcode(code);
    if (digits.isEmpty() || offices_ == 0)
        return found;
    const quint32 wanted = digits.toUInt();
    // Starts at the first office with the code and takes the run of equal codes that follows.
    for (quint32 i = FirstOfficeOf(wanted); i < offices_ && OfficeWord(i, OCode) == wanted; ++i)
        found.push_back(OfficeAt(i));
    return found;
}

// Scans every office, comparing the folded query first with the office's name key and then with
// its address key. Rank 3 means the query begins with the office's address. Rank 4, allowed only
// when broader is set, means the office's address lies under the query. total counts all hits,
// while at most limit offices are built: best rank first, then index order.
std::vector<PostcodeOffice> PostcodeDictionary::FindOffices(QStringView query, int limit, int* total, bool broader) const
{
    if (total)
        *total = 0;
    const QString key = AddressKey(query);
    if (key.isEmpty() || offices_ == 0)
        return {};
    // 0 the name itself, 1 a name that begins with it, 2 one that holds it, 3 at the address,
    // 4 within it.
    std::vector<std::pair<int, quint32>> hits;
    for (quint32 i = 0; i < offices_; ++i) {
        const QStringView name = StringAt(OfficeWord(i, ONameKey));
        int rank = -1;
        if (name == key)
            rank = 0;
        else if (name.startsWith(key))
            rank = 1;
        else if (name.contains(key))
            rank = 2;
        else if (const QStringView where = StringAt(OfficeWord(i, OAddressKey)); !where.isEmpty()) {
            if (QStringView(key).startsWith(where))
                rank = 3;
            else if (broader && where.startsWith(key))
                rank = 4;
        }
        if (rank >= 0)
            hits.emplace_back(rank, i);
    }
    if (total)
        *total = static_cast<int>(hits.size());
    std::stable_sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<PostcodeOffice> found;
    for (const auto& hit : hits) {
        if (static_cast<int>(found.size()) >= limit)
            break;
        found.push_back(OfficeAt(hit.second));
    }
    return found;
}

std::vector<PostcodeAddressRow> PostcodeDictionary::AddressRows() const
{
    std::vector<PostcodeAddressRow> rows;
    rows.reserve(areas_);
    // The texts every row of a city repeats are one string each, as the pool keeps them.
    QHash<quint32, QString> shared;
    // Rows that point at the same offset share one QString. The raw town texts differ per row, so
    // they are read fresh each time.
    const auto sharedAt = [&](quint32 offset) {
        auto it = shared.constFind(offset);
        if (it == shared.constEnd())
            it = shared.insert(offset, StringAt(offset).toString());
        return *it;
    };
    for (quint32 i = 0; i < areas_; ++i) {
        PostcodeAddressRow row;
        row.Code = AreaWord(i, ACode);
        row.PrefectureKana = sharedAt(AreaWord(i, APrefKana));
        row.CityKana = sharedAt(AreaWord(i, ACityKana));
        row.TownKana = StringAt(AreaWord(i, ARawTownKana)).toString();
        row.Prefecture = sharedAt(AreaWord(i, APref));
        row.City = sharedAt(AreaWord(i, ACity));
        row.Town = StringAt(AreaWord(i, ARawTown)).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PostcodeOfficeRow> PostcodeDictionary::OfficeRows() const
{
    std::vector<PostcodeOfficeRow> rows;
    rows.reserve(offices_);
    for (quint32 i = 0; i < offices_; ++i) {
        const auto str = [&](int word) { return StringAt(OfficeWord(i, word)).toString(); };
        PostcodeOfficeRow row;
        row.Code = OfficeWord(i, OCode);
        row.Jis = str(OJis);
        row.NameKana = str(ONameKana);
        row.Name = str(OName);
        row.Prefecture = str(OPref);
        row.City = str(OCity);
        row.Town = str(OTown);
        row.Block = str(OBlock);
        row.OldCode = str(OOldCode);
        row.Branch = str(OBranch);
        // The low byte of the flags word gives Kind and the next byte gives Several.
        const quint32 flags = OfficeWord(i, OFlags);
        row.Kind = static_cast<int>(flags & 0xFF);
        row.Several = static_cast<int>((flags >> 8) & 0xFF);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kavrel
