#include "address/customerbarcode.h"

#include "address/addresskey.h"
#include "address/postcodedictionary.h"
#include "common/widthkana.h"
#include "render/barcodelayout.h"

#include <QSet>

#include <algorithm>

namespace kavrel {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsUpperLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\u3000' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Full-width letters, digits and symbols to ASCII, letters upper case.
QChar NarrowUpper(QChar c)
{
    if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
        c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
    if (c >= u'a' && c <= u'z')
        c = QChar(static_cast<char16_t>(c.unicode() - u'a' + u'A'));
    return c;
}

bool IsDash(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case u'\u2010':   // hyphen
    case u'\u2011':   // non-breaking hyphen
    case u'\u2012':   // figure dash
    case u'\u2013':   // en dash
    case u'\u2014':   // em dash
    case u'\u2015':   // horizontal bar
    case u'\u2212':   // minus sign
    case u'\uFE63':   // small hyphen-minus
        return true;
    default:
        return false;
    }
}

// The long vowel mark, also in half width: a dash only beside a digit ("1ー3"), otherwise kana.
bool IsLongVowelMark(QChar c)
{
    return c == u'\u30FC' || c == u'\uFF70';
}

// A dictionary town as addresses write it: without a note in brackets, and nothing for the rows
// that stand for an area without town names.
QString TownAsWritten(const QString& town)
{
    QString t = town.trimmed();
    for (const QChar open : {u'（', u'('}) {
        const qsizetype at = t.indexOf(open);
        if (at > 0)
            t.truncate(at);
    }
    if (t == QStringLiteral("以下に掲載がない場合") || (t.contains(QStringLiteral("の次に")) && t.endsWith(QStringLiteral("がくる場合"))))
        return {};
    return t;
}

// A part ending inside a number ("北一" in "北十一条") names something else.
bool StartsWithAt(const FoldedAddress& f, qsizetype at, const QString& part)
{
    return AddressStartsWith(f, at, part);
}

// Kyoto addresses may name the street and the way to turn before the town
// ("河原町通三条上る恵比須町"): where the town is found after such a run.
qsizetype KyotoTownAt(const FoldedAddress& f, qsizetype from, const QString& town)
{
    // A street and its turn take a few dozen characters at most: no further search.
    constexpr qsizetype kStreetLength = 64;
    const QStringView near = QStringView(f.Key).left(from + kStreetLength + town.size());
    qsizetype at = near.indexOf(town, from);
    while (at > from) {
        const QStringView street = QStringView(f.Key).mid(from, at - from);
        const QChar turn = street.back();
        if (street.contains(u'通') && (turn == u'ル' || turn == u'る' || turn == u'入' || turn == u'上' || turn == u'下')
            && StartsWithAt(f, at, town))
            return at;
        at = near.indexOf(town, at + 1);
    }
    return -1;
}

// Before the number in "十一丁目", "二十一地割", "七線", "三の": kanji numerals there are digits.
bool NumberMarkerAt(QStringView s, qsizetype at)
{
    if (at >= s.size())
        return false;
    switch (s[at].unicode()) {
    case u'丁':
    case u'番':
    case u'号':
    case u'線':
    case u'の':
    case u'ノ':
        return true;
    case u'地':
        return at + 1 < s.size() && s[at + 1] == u'割';
    default:
        return false;
    }
}

// A run of kanji numerals that stands alone as a number ("霞が関三", "一－三－二"), not inside a
// word ("第一ビル") nor before a number marker; the rules drop it.
bool HasBareKanjiNumber(QStringView rest)
{
    const auto bound = [](QStringView s, qsizetype at) {
        if (at < 0 || at >= s.size())
            return true;
        const QChar c = NarrowUpper(s[at]);
        return IsBlank(c) || IsAsciiDigit(c) || IsDash(c) || IsLongVowelMark(c);
    };
    for (qsizetype i = 0; i < rest.size();) {
        if (!IsKanjiNumeral(rest[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < rest.size() && IsKanjiNumeral(rest[j]))
            ++j;
        if (!NumberMarkerAt(rest, j) && bound(rest, i - 1) && bound(rest, j))
            return true;
        i = j;
    }
    return false;
}

// A character the extraction turns into a hyphen when a kept character follows.
constexpr QChar kSeparator = u'\u3000';

} // namespace

QString ExtractAddressNumber(QStringView rest)
{
    // Widths, letter case and the dashes people type for hyphens; & / ・ . go.
    QString s;
    s.reserve(rest.size());
    for (QChar c : rest) {
        if (c == u'\uFF65')
            c = u'・';
        c = NarrowUpper(c);
        if (c == u'&' || c == u'/' || c == u'・' || c == u'.')
            continue;
        s.append(IsDash(c) ? QChar(u'-') : c);
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (IsLongVowelMark(s[i])
            && ((i > 0 && IsAsciiDigit(s[i - 1])) || (i + 1 < s.size() && IsAsciiDigit(s[i + 1]))))
            s[i] = u'-';
    }

    // Kanji numerals before the number markers are digits; other kanji numerals stay kanji.
    QString t;
    t.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        if (!IsKanjiNumeral(s[i])) {
            t.append(s[i++]);
            continue;
        }
        qsizetype j = i;
        while (j < s.size() && IsKanjiNumeral(s[j]))
            ++j;
        const QStringView run = QStringView(s).mid(i, j - i);
        t.append(NumberMarkerAt(s, j) ? KanjiNumeralDigits(run) : QString(kSeparator).repeated(run.size()));
        i = j;
    }

    // A floor's F ("2F", "1F1号") reads as 階 would.
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (t[i] == u'F' && IsAsciiDigit(t[i - 1]) && !(i + 1 < t.size() && IsUpperLetter(t[i + 1])))
            t[i] = kSeparator;
    }

    // Digits, hyphens and lone letters are kept; any other run before a kept character is one
    // hyphen, runs of two or more letters included.
    QString kept;
    bool separated = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (IsAsciiDigit(c) || c == u'-') {
            if (separated)
                kept.append(u'-');
            separated = false;
            kept.append(c);
        } else if (IsUpperLetter(c)) {
            qsizetype j = i;
            while (j < t.size() && IsUpperLetter(t[j]))
                ++j;
            if (j - i == 1) {
                if (separated)
                    kept.append(u'-');
                separated = false;
                kept.append(c);
            } else {
                separated = true;
                i = j - 1;
            }
        } else {
            separated = true;
        }
    }

    // One hyphen for several, none first, none beside a letter.
    QString single;
    for (QChar c : kept)
        if (!(c == u'-' && !single.isEmpty() && single.back() == u'-'))
            single.append(c);
    if (single.startsWith(u'-'))
        single.remove(0, 1);
    QString number;
    for (qsizetype i = 0; i < single.size(); ++i) {
        const bool besideLetter = (i > 0 && IsUpperLetter(single[i - 1]))
            || (i + 1 < single.size() && IsUpperLetter(single[i + 1]));
        if (!(single[i] == u'-' && besideLetter))
            number.append(single[i]);
    }
    return number;
}

std::vector<int> BarcodePositions(QStringView postcodeDigits, QStringView addressNumber)
{
    std::vector<int> positions;
    const auto full = [&] { return positions.size() >= static_cast<size_t>(kBarcodePositions); };
    for (QChar c : postcodeDigits)
        if (!full() && IsAsciiDigit(c))
            positions.push_back(c.unicode() - u'0');
    for (QChar c : addressNumber) {
        if (full())
            break;
        if (IsAsciiDigit(c)) {
            positions.push_back(c.unicode() - u'0');
        } else if (c == u'-') {
            positions.push_back(kBarcodeHyphen);
        } else if (IsUpperLetter(c)) {
            const int letter = c.unicode() - u'A';
            positions.push_back(kBarcodeCC1 + letter / 10);
            if (!full())
                positions.push_back(letter % 10);
        }
    }
    positions.resize(kBarcodePositions, kBarcodeCC4);
    return positions;
}

int BarcodeCheckDigit(std::span<const int> symbols)
{
    int sum = 0;
    for (int s : symbols)
        sum += s;
    return (19 - sum % 19) % 19;
}

QString BarcodeSymbolText(int symbol)
{
    if (symbol >= 0 && symbol <= 9)
        return QString::number(symbol);
    if (symbol == kBarcodeHyphen)
        return QStringLiteral("-");
    if (symbol >= kBarcodeCC1 && symbol <= kBarcodeCC8)
        return QStringLiteral("CC") + QString::number(symbol - kBarcodeHyphen);
    return {};
}

namespace {

// Where the area's name ends in the folded address, -1 when the address does not begin with it.
int AreaNameEnd(const FoldedAddress& a, const AreaName& area)
{
    const QString prefecture = AddressKey(area.Prefecture);
    const QString city = AddressKey(area.City);
    const QString town = AddressKey(TownAsWritten(area.Town));

    qsizetype at = 0;
    if (StartsWithAt(a, at, prefecture))
        at += prefecture.size();
    bool cityNamed = false;
    QStringList cities{city};
    // "北佐久郡立科町" is often written "立科町".
    if (const qsizetype county = city.indexOf(u'郡'); county > 0 && county + 1 < city.size())
        cities.append(city.mid(county + 1));
    for (const QString& c : cities) {
        if (StartsWithAt(a, at, c)) {
            at += c.size();
            cityNamed = true;
            break;
        }
    }
    if (town.isEmpty())
        return cityNamed ? static_cast<int>(a.SourceLength(at)) : -1;

    qsizetype townAt = -1;
    for (const QString& prefix : {QString(), QStringLiteral("大字"), QStringLiteral("字")}) {
        if (prefix.isEmpty() || StartsWithAt(a, at, prefix)) {
            if (StartsWithAt(a, at + prefix.size(), town)) {
                townAt = at + prefix.size();
                break;
            }
        }
    }
    if (townAt < 0 && cityNamed && city.startsWith(AddressKey(u"京都市")))
        townAt = KyotoTownAt(a, at, town);
    if (townAt < 0)
        return -1;
    return static_cast<int>(a.SourceLength(townAt + town.size()));
}

} // namespace

int AreaNameLength(QStringView address, const AreaName& area)
{
    return AreaNameEnd(FoldAddress(address), area);
}

CustomerBarcode MakeCustomerBarcode(QStringView postcode, QStringView address, const BarcodeAreas& areas)
{
    CustomerBarcode barcode;
    barcode.Postcode = NormalizePostcode(postcode);
    if (barcode.Postcode.isEmpty()) {
        barcode.Error = QStringLiteral("郵便番号が7桁の数字ではありません");
        return barcode;
    }
    if (areas.Office) {
        // A large office's own code stands for its address: the code alone, CC4 after it.
        barcode.Symbols = BarcodePositions(barcode.Postcode, QString());
        barcode.Symbols.push_back(BarcodeCheckDigit(barcode.Symbols));
        return barcode;
    }
    if (address.trimmed().isEmpty()) {
        barcode.Error = QStringLiteral("住所がありません");
        return barcode;
    }
    if (!areas.Found) {
        barcode.Error = QStringLiteral("郵便番号が辞書にありません");
        return barcode;
    }
    if (areas.Representative) {
        barcode.Error = QStringLiteral("代表番号のためバーコードは付きません");
        return barcode;
    }
    // The address is folded once, whatever the number of areas; each place is tried once.
    const FoldedAddress folded = FoldAddress(address);
    int townEnd = -1;
    QSet<QString> tried;
    for (const AreaName& area : areas.Areas) {
        const QString place = area.Prefecture + u'\n' + area.City + u'\n' + area.Town;
        if (tried.contains(place))
            continue;
        tried.insert(place);
        townEnd = std::max(townEnd, AreaNameEnd(folded, area));
    }
    if (townEnd < 0) {
        barcode.Error = QStringLiteral("住所が郵便番号の地域名で始まっていません");
        return barcode;
    }
    const QStringView rest = address.mid(townEnd);
    barcode.AddressNumber = ExtractAddressNumber(rest);
    const bool kept = std::any_of(barcode.AddressNumber.begin(), barcode.AddressNumber.end(),
        [](QChar c) { return IsAsciiDigit(c) || IsUpperLetter(c); });
    if (!kept && HasBareKanjiNumber(rest)) {
        barcode.Error = QStringLiteral("番地の漢数字を読み取れません（丁目・番地・号などを付けて下さい）");
        barcode.AddressNumber.clear();
        return barcode;
    }
    barcode.Symbols = BarcodePositions(barcode.Postcode, barcode.AddressNumber);
    barcode.Symbols.push_back(BarcodeCheckDigit(barcode.Symbols));
    return barcode;
}

BarcodeAreas BarcodeAreasOf(const PostcodeDictionary& dictionary, QStringView postcode)
{
    BarcodeAreas areas;
    for (const PostcodeArea& area : dictionary.Lookup(postcode)) {
        areas.Found = true;
        areas.Representative = areas.Representative || area.Representative;
        // A building's address names the town, its number, then the building.
        areas.Areas.push_back({area.Prefecture, area.City, area.Building.isEmpty() ? area.Town : area.BaseTown});
    }
    if (!areas.Found && !dictionary.Offices(postcode).empty()) {
        areas.Found = true;
        areas.Office = true;
    }
    return areas;
}

CustomerBarcode MakeCustomerBarcode(QStringView postcode, QStringView address, const PostcodeDictionary& dictionary)
{
    const QString digits = NormalizePostcode(postcode);
    if (!digits.isEmpty() && !address.trimmed().isEmpty() && dictionary.IsEmpty()) {
        CustomerBarcode barcode;
        barcode.Postcode = digits;
        barcode.Error = QStringLiteral("郵便番号データがありません");
        barcode.NoDictionary = true;
        return barcode;
    }
    return MakeCustomerBarcode(postcode, address, BarcodeAreasOf(dictionary, digits));
}

PageAddress PageBarcodeAddress(const FrameTable& frames)
{
    const auto typed = [&frames](int slot) {
        QString text = frames[slot].Text;
        if (text == MergeFieldCaptions().value(slot - kFirstMergeSlot))
            return QString();
        text.replace(u'\r', u' ').replace(u'\n', u' ');
        return text;
    };
    PageAddress page;
    page.Postcode = typed(kBarcodePostcodeSlot);
    page.Address = typed(kBarcodeAddressSlot1) + u' ' + typed(kBarcodeAddressSlot2);
    return page;
}

} // namespace kavrel
