/*
 * Reads the bracketed notes after a town into NoteCondition lists, and scores how well the numbers
 * of an address fit them. ParseTownNote folds a note, splits it at top-level "、", and parses each
 * item with ParseItem and ReadRange. A backward pass then gives bare numbers the unit written
 * after them, and a forward pass turns items into conditions, tying bare 番地 to a single 丁目 before
 * them. ReadAddressNumbers uses the same ReadNumber and ReadUnit to tag the numbers of an address.
 * NoteScore checks each condition through Match, which answers Yes, No, or Open when the address
 * lacks the number asked for.
 */
#include "address/postcodenotes.h"

#include "address/addresskey.h"

#include <QList>

#include <algorithm>

namespace kavrel {

namespace {

// The notes are read folded (AddressKey): digits in ASCII, kanji numerals as digits, "-" for
// the dashes, "~" for the wave dash, hiragana as katakana.
constexpr char16_t kExcept[] = u"ヲ除ク";      // を除く
// Two characters long: ParseItem skips it with a literal 2 in two places, so the length and those
// skips go together.
constexpr char16_t kOtherThan[] = u"以外";
constexpr char16_t kBuildings[] = u"次ノビルヲ除ク";
constexpr char16_t kBasement[] = u"地階・階層不明";
constexpr char16_t kRest[] = u"ソノ他";         // その他
constexpr char16_t kWhole[] = u"全域";

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number at at; false when there is none. Numbers beyond any address are cut to nine digits.
bool ReadNumber(QStringView s, qsizetype& at, std::int32_t* value)
{
    if (at >= s.size() || !IsDigit(s[at]))
        return false;
    std::int64_t v = 0;
    while (at < s.size() && IsDigit(s[at])) {
        // From nine digits on, further digits are passed over but not added: "1234567890" gives
        // 123456789, and at still ends after all ten, so the value always fits in 32 bits.
        if (v < 100000000)
            v = v * 10 + (s[at].unicode() - u'0');
        ++at;
    }
    *value = static_cast<std::int32_t>(v);
    return true;
}

enum class Word { None, Chome, Banchi, Go, Chiwari, Floor };

// The unit word at at, if any, and past it.
Word ReadUnit(QStringView s, qsizetype& at)
{
    const auto take = [&](QStringView word) {
        if (s.mid(at).startsWith(word)) {
            at += word.size();
            return true;
        }
        return false;
    };
    // The longer word is tried first in each pair, so "丁目" is never read as 丁 with 目 left over.
    if (take(u"丁目") || take(u"丁"))
        return Word::Chome;
    if (take(u"番地") || take(u"番"))
        return Word::Banchi;
    if (take(u"号"))
        return Word::Go;
    if (take(u"地割"))
        return Word::Chiwari;
    if (take(u"階"))
        return Word::Floor;
    return Word::None;
}

NoteUnit UnitOf(Word w)
{
    switch (w) {
    case Word::Chome: return NoteUnit::Chome;
    // Notes have no unit of their own for 号, so it counts as a 番地.
    case Word::Banchi: case Word::Go: return NoteUnit::Banchi;
    case Word::Chiwari: return NoteUnit::Chiwari;
    case Word::Floor: return NoteUnit::Floor;
    case Word::None: break;
    }
    return NoteUnit::Unknown;
}

struct Range {
    // -1 means no number was read; a High of kNoLimit comes from 以上.
    std::int32_t Low = -1, High = -1;
    std::int32_t Branch = -1;   // "１３－４": 13, branch 4
};

// One item of a note between "、": a number or a range of them with its unit, perhaps a list
// of 番地 in 「」 after a 丁目, perhaps a number straight after a 丁目 ("３丁目５").
struct Item {
    enum class Kind { Numbers, Special, Name, Unknown } What = Kind::Unknown;
    NoteCondition Special;
    QString Name;
    bool Exclude = false;
    Word Unit = Word::None;
    bool UnitGiven = false;
    Range Numbers;
    std::vector<Range> Subs;   // the 「」 list
    bool SubsExcluded = false;
    bool Trailing = false;     // a number after the 丁目
    Range Trail;
    Word TrailUnit = Word::None;
};

// "[第]12[unit][~[第]19[unit]]"; false when s does not start so.
bool ReadRange(QStringView s, qsizetype& at, Range* range, Word* unit)
{
    qsizetype p = at;
    if (s.mid(p).startsWith(u"第"))
        ++p;
    if (!ReadNumber(s, p, &range->Low))
        return false;
    range->High = range->Low;
    // A "-" is read as a branch only when a digit follows it. In "12-" the dash stays unread, and
    // ParseItem later finds text left over and marks the item Unknown.
    if (p + 1 < s.size() && s[p] == u'-' && IsDigit(s[p + 1])) {
        ++p;
        ReadNumber(s, p, &range->Branch);
    }
    *unit = ReadUnit(s, p);
    if (p < s.size() && s[p] == u'~') {
        qsizetype q = p + 1;
        if (s.mid(q).startsWith(u"第"))
            ++q;
        std::int32_t high = 0;
        if (ReadNumber(s, q, &high)) {
            // A branch at the end of a range ("１～３－５") says nothing the range does not.
            if (q + 1 < s.size() && s[q] == u'-' && IsDigit(s[q + 1])) {
                ++q;
                std::int32_t ignored = 0;
                ReadNumber(s, q, &ignored);
            }
            const Word second = ReadUnit(s, q);
            // A unit written only after the end of a range serves the whole range: "１～３丁目" is 丁目
            // 1..3.
            if (*unit == Word::None)
                *unit = second;
            // A reversed range collapses to its start: "５～３" gives 5..5.
            range->High = std::max(high, range->Low);
            range->Branch = -1;
            p = q;
        }
    }
    at = p;
    return true;
}

Item ParseItem(QStringView s)
{
    Item item;
    // Compared before the 除ク suffix is chopped, because this text itself ends with kExcept.
    if (s == kBuildings) {
        item.What = Item::Kind::Special;
        item.Special.Unit = NoteUnit::Buildings;
        item.Special.Exclude = true;
        return item;
    }
    if (s.endsWith(kExcept)) {
        item.Exclude = true;
        // The array's size counts its terminating null, hence the - 1.
        s.chop(std::size(kExcept) - 1);
    }
    // An 以外 right after 「」 belongs to the list, so it is left here for the list handling below to
    // mark as SubsExcluded.
    if (s.endsWith(kOtherThan) && !s.chopped(2).endsWith(u'」')) {
        item.Exclude = true;
        s.chop(2);
    }
    const auto special = [&](NoteUnit unit) {
        item.What = Item::Kind::Special;
        item.Special.Unit = unit;
        item.Special.Exclude = item.Exclude;
        return item;
    };
    if (s == kBasement)
        return special(NoteUnit::Basement);
    if (s == kRest)
        return special(NoteUnit::Other);
    if (s == kWhole)
        return special(NoteUnit::Any);
    if (s == u"丁目")
        return special(NoteUnit::Chome);
    if (s == u"番地")
        return special(NoteUnit::Banchi);
    if (s == u"地割")
        return special(NoteUnit::Chiwari);
    // Text without any digit is a part of the town by name; when chopping left nothing, it is
    // Unknown.
    if (!std::any_of(s.begin(), s.end(), IsDigit)) {
        item.What = s.isEmpty() ? Item::Kind::Unknown : Item::Kind::Name;
        item.Name = s.toString();
        return item;
    }
    qsizetype at = 0;
    if (!ReadRange(s, at, &item.Numbers, &item.Unit))
        return item;   // Unknown
    item.UnitGiven = item.Unit != Word::None;
    if (at < s.size() && s[at] == u'「') {
        const qsizetype close = s.indexOf(u'」', at);
        if (close < 0)
            return item;
        const QStringView list = s.mid(at + 1, close - at - 1);
        Word listUnit = Word::None;
        for (QStringView part : list.split(u'、')) {
            qsizetype p = 0;
            Range r;
            Word w = Word::None;
            // Every list entry must be one whole range; otherwise the item stays Unknown.
            if (!ReadRange(part, p, &r, &w) || p != part.size())
                return item;
            if (w != Word::None)
                listUnit = w;
            item.Subs.push_back(r);
        }
        // A list after a 丁目 may only give 番地, 番 or 号; any other unit leaves the item Unknown.
        if (listUnit != Word::None && listUnit != Word::Banchi && listUnit != Word::Go)
            return item;
        at = close + 1;
        if (s.mid(at).startsWith(kOtherThan)) {
            item.SubsExcluded = true;
            at += 2;
        }
    } else if (item.Unit == Word::Chome && at < s.size() && IsDigit(s[at])) {
        if (!ReadRange(s, at, &item.Trail, &item.TrailUnit))
            return item;
        item.Trailing = true;
    }
    // 以上 opens the range upward to kNoLimit; 以下 makes it 0..n, so "１０番地以下" becomes 0..10.
    if (s.mid(at) == u"以上") {
        item.Numbers.High = kNoLimit;
        at += 2;
    } else if (s.mid(at) == u"以下") {
        item.Numbers.High = item.Numbers.Low;
        item.Numbers.Low = 0;
        at += 2;
    }
    if (at != s.size())
        return item;   // something this reader does not know: Unknown
    item.What = Item::Kind::Numbers;
    return item;
}

// The items of a folded note: split at "、" outside 「」 and brackets.
std::vector<QStringView> SplitItems(QStringView key)
{
    std::vector<QStringView> items;
    // Brackets may nest; a closer with no opener does not drive depth below zero.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        if (c == u'「' || c == u'(')
            ++depth;
        else if ((c == u'」' || c == u')') && depth > 0)
            --depth;
        else if (c == u'、' && depth == 0) {
            items.push_back(key.mid(start, i - start));
            start = i + 1;
        }
    }
    items.push_back(key.mid(start));
    return items;
}

enum class Fit { Yes, No, Open };

Fit InRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    // A negative low asks only that a number of the unit exists, so any value fits.
    if (low < 0)
        return Fit::Yes;
    return value >= low && value <= high ? Fit::Yes : Fit::No;
}

using Num = AddressNumbers::Number;
using NUnit = AddressNumbers::Unit;

// The first number of the unit, or failing that the first without a unit, from start on.
const Num* NumberOf(const AddressNumbers& n, NUnit unit, size_t start, size_t* at)
{
    // Numbers tagged with the unit are preferred; only when none exists does the first untagged
    // one ("25-1-3") stand in.
    for (size_t i = start; i < n.Items.size(); ++i)
        if (n.Items[i].Of == unit) {
            *at = i;
            return &n.Items[i];
        }
    for (size_t i = start; i < n.Items.size(); ++i)
        if (n.Items[i].Of == NUnit::None) {
            *at = i;
            return &n.Items[i];
        }
    return nullptr;
}

// A number of one unit from `start` on within the condition's range and, where the condition
// also ranges over the next unit (丁目 then 番地, 番地 then 号), that number after it.
Fit MatchNumberAndNext(const NoteCondition& c, const AddressNumbers& n, NUnit unit, NUnit next, size_t start)
{
    size_t at = 0;
    const Num* number = NumberOf(n, unit, start, &at);
    if (!number)
        return Fit::Open;
    if (InRange(number->Value, c.Low, c.High) == Fit::No)
        return Fit::No;
    if (c.SubLow < 0)
        return Fit::Yes;
    size_t subAt = 0;
    // The second number is looked for only after the first one, so in "3丁目5番" the 番地 is 5 and
    // never a number before the 丁目.
    const Num* sub = NumberOf(n, next, at + 1, &subAt);
    if (!sub)
        return Fit::Open;
    return InRange(sub->Value, c.SubLow, c.SubHigh);
}

Fit MatchChome(const NoteCondition& c, const AddressNumbers& n)
{
    return MatchNumberAndNext(c, n, NUnit::Chome, NUnit::Banchi, 0);
}

Fit MatchBanchi(const NoteCondition& c, const AddressNumbers& n)
{
    size_t start = 0;
    // The search begins after the last 丁目-tagged number, so a 丁目 value is never taken as a 番地.
    for (size_t i = 0; i < n.Items.size(); ++i)
        if (n.Items[i].Of == NUnit::Chome)
            start = i + 1;
    return MatchNumberAndNext(c, n, NUnit::Banchi, NUnit::Go, start);
}

Fit MatchChiwari(const NoteCondition& c, const AddressNumbers& n)
{
    for (const Num& num : n.Items)
        if (num.Of == NUnit::Chiwari)
            return InRange(num.Value, c.Low, c.High);
    return Fit::Open;
}

Fit MatchName(const NoteCondition& c, QStringView rest)
{
    // The empty prefix comes first, so a name written plainly matches, as well as after 大字 or 字.
    for (QStringView prefix : {QStringView(), QStringView(u"大字"), QStringView(u"字")})
        if (rest.startsWith(prefix) && rest.mid(prefix.size()).startsWith(c.Name))
            return Fit::Yes;
    return Fit::No;
}

Fit Match(const NoteCondition& c, QStringView rest, const AddressNumbers& n)
{
    switch (c.Unit) {
    case NoteUnit::Chome: return MatchChome(c, n);
    case NoteUnit::Banchi: return MatchBanchi(c, n);
    case NoteUnit::Chiwari: return MatchChiwari(c, n);
    case NoteUnit::Name: return MatchName(c, rest);
    case NoteUnit::Any: case NoteUnit::Unknown: return Fit::Yes;
    // These units are not decided from the numbers: NoteScore handles Other, Floor and Basement
    // itself, and Buildings only through otherBuilding.
    case NoteUnit::Other: case NoteUnit::Floor: case NoteUnit::Basement: case NoteUnit::Buildings: break;
    }
    return Fit::Open;
}

} // namespace

std::vector<NoteCondition> ParseTownNote(QStringView note)
{
    std::vector<NoteCondition> out;
    const QString key = AddressKey(note);
    if (key.isEmpty())
        return out;
    std::vector<Item> items;
    for (QStringView part : SplitItems(key))
        items.push_back(ParseItem(part));

    // A list shares the unit written after its last number ("１、３、５番地").
    Word next = Word::None;
    // Walks backward so that the unit of a later item reaches the earlier ones. In "１、３、５番地", 5
    // sets next to 番地, and 3 and 1 take it. Any item that is not Numbers breaks the chain.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->What != Item::Kind::Numbers) {
            next = Word::None;
            continue;
        }
        if (it->Trailing && it->TrailUnit == Word::None)
            it->TrailUnit = next == Word::Go ? Word::Go : Word::Banchi;
        if (it->UnitGiven)
            next = it->Trailing ? it->TrailUnit : it->Unit;
        else
            it->Unit = next;
    }

    // After "３丁目５", bare 番地 belong to that 丁目 until the next 丁目 or word.
    std::int32_t chome = -1;
    for (const Item& item : items) {
        if (item.What == Item::Kind::Special) {
            out.push_back(item.Special);
            chome = -1;
            continue;
        }
        if (item.What == Item::Kind::Name) {
            NoteCondition c;
            c.Unit = NoteUnit::Name;
            c.Name = item.Name;
            c.Exclude = item.Exclude;
            out.push_back(c);
            chome = -1;
            continue;
        }
        NoteCondition c;
        c.Exclude = item.Exclude;
        if (item.What == Item::Kind::Unknown || item.Unit == Word::None) {
            c.Unit = NoteUnit::Unknown;
            out.push_back(c);
            chome = -1;
            continue;
        }
        c.Unit = UnitOf(item.Unit);
        c.Low = item.Numbers.Low;
        c.High = item.Numbers.High;
        if (c.Unit == NoteUnit::Chome) {
            // Only a single 丁目 is remembered for the bare 番地 that follow; a range of 丁目 remembers
            // none.
            chome = item.Numbers.Low == item.Numbers.High ? item.Numbers.Low : -1;
            if (item.Trailing) {
                c.SubLow = item.Trail.Low;
                c.SubHigh = item.Trail.High;
                out.push_back(c);
                // A trailing number of some other unit, such as 地割, cannot be matched as a 番地, so
                // the condition falls back to the whole town.
                if (c.SubLow >= 0 && item.TrailUnit != Word::Banchi && item.TrailUnit != Word::Go)
                    out.back().Unit = NoteUnit::Unknown;
                continue;
            }
            if (item.Subs.empty()) {
                out.push_back(c);
                continue;
            }
            // "２丁目「６５１番地」以外" gives a positive 丁目 2, plus an excluded 丁目 2 with 番地 651. When the
            // whole item is excluded too, the list's sense flips back.
            if (item.SubsExcluded)
                out.push_back(c);
            for (const Range& r : item.Subs) {
                NoteCondition sub = c;
                sub.SubLow = r.Low;
                sub.SubHigh = r.High;
                sub.Exclude = item.SubsExcluded != item.Exclude;
                out.push_back(sub);
            }
            continue;
        }
        // In "３丁目５、７番地", the second item becomes 丁目 3 with 番地 7..7. An excluded 番地 is kept as a
        // plain 番地.
        if (c.Unit == NoteUnit::Banchi && chome >= 0 && !item.Exclude) {
            c.Unit = NoteUnit::Chome;
            c.SubLow = c.Low;
            c.SubHigh = c.High;
            c.Low = c.High = chome;
            out.push_back(c);
            continue;
        }
        // "１３－４番地" becomes 番地 13 with branch 4..4 in SubLow..SubHigh.
        if (c.Unit == NoteUnit::Banchi && item.Numbers.Branch >= 0) {
            c.SubLow = c.SubHigh = item.Numbers.Branch;
        }
        // Only a 番地 keeps the remembered 丁目 for the items after it.
        if (c.Unit != NoteUnit::Banchi)
            chome = -1;
        out.push_back(c);
    }
    return out;
}

bool IsFloorNote(const std::vector<NoteCondition>& conditions)
{
    return conditions.size() == 1
        && (conditions[0].Unit == NoteUnit::Floor || conditions[0].Unit == NoteUnit::Basement)
        && !conditions[0].Exclude;
}

AddressNumbers ReadAddressNumbers(QStringView rest)
{
    // Bounds the work on a long or damaged text; numbers past this are not read.
    constexpr size_t kMostNumbers = 32;
    AddressNumbers n;
    qsizetype i = 0;
    while (i < rest.size() && n.Items.size() < kMostNumbers) {
        // A "B" counts only when a digit follows and no letter comes before it, so a "B" inside a
        // word is not a basement.
        if (rest.mid(i).startsWith(u"地下") || (rest[i] == u'B' && i + 1 < rest.size() && IsDigit(rest[i + 1])
                && (i == 0 || !rest[i - 1].isLetter()))) {
            // 地下1階, B1F, B2: below the ground floor.
            i += rest[i] == u'B' ? 1 : 2;
            std::int32_t ignored = 0;
            // A 地下 or B not followed by a number is skipped without setting Basement.
            if (ReadNumber(rest, i, &ignored)) {
                n.Basement = true;
                if (i < rest.size() && (rest[i] == u'階' || rest[i] == u'F'))
                    ++i;
            }
            continue;
        }
        const bool ordinal = rest[i] == u'第';
        qsizetype p = ordinal ? i + 1 : i;
        std::int32_t value = 0;
        if (!ReadNumber(rest, p, &value)) {
            // Any character that starts no number is passed over one at a time.
            ++i;
            continue;
        }
        Num num;
        num.Value = value;
        switch (ReadUnit(rest, p)) {
        case Word::Chome: num.Of = NUnit::Chome; break;
        case Word::Banchi: num.Of = NUnit::Banchi; break;
        case Word::Go: num.Of = NUnit::Go; break;
        case Word::Chiwari: num.Of = NUnit::Chiwari; break;
        case Word::Floor: num.Of = NUnit::Floor; break;
        case Word::None:
            // "12F" is a floor, but an F followed by a letter is left alone as the start of a
            // word.
            if (p < rest.size() && rest[p] == u'F' && !(p + 1 < rest.size() && rest[p + 1].isLetter())) {
                num.Of = NUnit::Floor;
                ++p;
            }
            break;
        }
        n.Items.push_back(num);
        i = p;
    }
    return n;
}

double NoteScore(const std::vector<NoteCondition>& conditions, QStringView rest, const AddressNumbers& numbers,
    bool isBuilding, qsizetype buildingEnd, bool otherBuilding)
{
    // For a building, the first Floor or Basement condition decides: 5 for the exact floor above
    // ground, 4.5 for a basement or no floor at all, 4 when the note names no floor.
    if (isBuilding) {
        if (buildingEnd < 0)
            return -1;
        // The floor is what follows the building's name.
        const AddressNumbers after = ReadAddressNumbers(rest.mid(buildingEnd));
        const Num* floor = nullptr;
        for (const Num& num : after.Items)
            if (num.Of == NUnit::Floor && !floor)
                floor = &num;
        for (const NoteCondition& c : conditions) {
            if (c.Unit == NoteUnit::Floor)
                return floor && !after.Basement && floor->Value == c.Low ? 5 : -1;
            if (c.Unit == NoteUnit::Basement)
                return after.Basement || !floor ? 4.5 : -1;
        }
        return 4;
    }
    // An exclusion rejects only on Fit::Yes; Open leaves the address in. Positive scores rank 3.5
    // with a second range, 3 for one unit, 2 for Any or Unknown, 1.5 for Other, and 1 for Open. A
    // note with no positive conditions scores 2.
    bool anyPositive = false;
    double best = -1;
    for (const NoteCondition& c : conditions) {
        if (c.Unit == NoteUnit::Buildings) {
            if (otherBuilding)
                return -1;
            continue;
        }
        if (c.Exclude) {
            if (Match(c, rest, numbers) == Fit::Yes)
                return -1;
            continue;
        }
        anyPositive = true;
        double score = -1;
        if (c.Unit == NoteUnit::Other) {
            score = 1.5;
        } else if (c.Unit == NoteUnit::Floor || c.Unit == NoteUnit::Basement) {
            // Floor and Basement conditions never fit an address that does not name the area's
            // building.
            score = -1;   // a floor without its building
        } else {
            switch (Match(c, rest, numbers)) {
            case Fit::Yes:
                score = c.Unit == NoteUnit::Any || c.Unit == NoteUnit::Unknown ? 2 : (c.SubLow >= 0 ? 3.5 : 3);
                break;
            case Fit::Open: score = 1; break;
            case Fit::No: score = -1; break;
            }
        }
        best = std::max(best, score);
    }
    return anyPositive ? best : 2;
}

} // namespace kavrel
