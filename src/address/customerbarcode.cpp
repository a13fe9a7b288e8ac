#include "address/customerbarcode.h"

#include "address/postcodedictionary.h"
#include "common/widthkana.h"
#include "render/barcodelayout.h"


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

// The value of a kanji numeral: 0-9 for the digits, 10, 100, 1000 and 10000 for the units,
// -1 for anything else.
int KanjiNumeralValue(QChar c)
{
    switch (c.unicode()) {
    case u'〇':
    case u'零':
        return 0;
    case u'一':
    case u'壱':
        return 1;
    case u'二':
    case u'弐':
        return 2;
    case u'三':
    case u'参':
        return 3;
    case u'四':
        return 4;
    case u'五':
        return 5;
    case u'六':
        return 6;
    case u'七':
        return 7;
    case u'八':
        return 8;
    case u'九':
        return 9;
    case u'十':
    case u'拾':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    default:
        return -1;
    }
}

bool IsKanjiNumeral(QChar c)
{
    return KanjiNumeralValue(c) >= 0;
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

// Hiragana as katakana.
QChar Katakana(QChar c)
{
    if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096)
        return QChar(static_cast<char16_t>(c.unicode() + 0x60));
    return c;
}

// One spelling for the characters addresses write in several ways: ケ for ヶ ヵ ガ (and が as
// katakana), the common forms of old kanji.
QChar FoldVariant(QChar c)
{
    switch (c.unicode()) {
    case u'ヶ':
    case u'ヵ':
    case u'ガ':
        return u'ケ';
    case u'\uFA11':   // 﨑
    case u'嵜':
        return u'崎';
    case u'髙':
        return u'高';
    case u'邊':
    case u'邉':
        return u'辺';
    case u'澤':
        return u'沢';
    case u'濱':
        return u'浜';
    case u'櫻':
        return u'桜';
    case u'廣':
        return u'広';
    case u'國':
        return u'国';
    case u'關':
        return u'関';
    case u'德':
        return u'徳';
    case u'槇':
        return u'槙';
    case u'冨':
        return u'富';
    default:
        return c;
    }
}

// Text folded for comparing place names, with where each folded character ends in the source.
struct Folded {
    QString Text;
    std::vector<qsizetype> End;

    void Push(QChar c, qsizetype end)
    {
        Text.append(c);
        End.push_back(end);
    }
};

Folded FoldForMatch(QStringView s)
{
    Folded f;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (IsKanjiNumeral(c)) {
            qsizetype j = i;
            while (j < n && IsKanjiNumeral(s[j]))
                ++j;
            const QString digits = KanjiNumeralDigits(s.mid(i, j - i));
            for (QChar d : digits)
                f.Push(d, j);
            i = j;
            continue;
        }
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) {
            // Half-width katakana, a voiced mark joining the kana before it.
            const bool marked = i + 1 < n && (s[i + 1] == u'\uFF9E' || s[i + 1] == u'\uFF9F');
            QString wide = ToFullWidth(s.mid(i, marked ? 2 : 1).toString());
            const qsizetype used = marked && wide.size() == 1 ? 2 : 1;
            if (used == 1)
                wide = ToFullWidth(QString(c));
            f.Push(FoldVariant(wide.isEmpty() ? c : wide[0]), i + used);
            i += used;
            continue;
        }
        f.Push(FoldVariant(Katakana(NarrowUpper(c))), i + 1);
        ++i;
    }
    return f;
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
    if (t == QStringLiteral("以下に掲載がない場合") || t.endsWith(QStringLiteral("の次に番地がくる場合")))
        return {};
    return t;
}

bool StartsWithAt(const Folded& f, qsizetype at, const QString& part)
{
    if (part.isEmpty() || at + part.size() > f.Text.size())
        return false;
    if (QStringView(f.Text).mid(at, part.size()) != part)
        return false;
    // A part ending inside a run of kanji numerals ("北一" in "北十一条") names something else.
    const qsizetype last = at + part.size() - 1;
    return last + 1 >= f.Text.size() || f.End[static_cast<size_t>(last)] != f.End[static_cast<size_t>(last + 1)];
}

// Kyoto addresses may name the street and the way to turn before the town
// ("河原町通三条上る恵比須町"): where the town is found after such a run.
qsizetype KyotoTownAt(const Folded& f, qsizetype from, const QString& town)
{
    qsizetype at = f.Text.indexOf(town, from);
    while (at > from) {
        const QStringView street = QStringView(f.Text).mid(from, at - from);
        const QChar turn = street.back();
        if (street.contains(u'通') && (turn == u'ル' || turn == u'る' || turn == u'入' || turn == u'上' || turn == u'下')
            && StartsWithAt(f, at, town))
            return at;
        at = f.Text.indexOf(town, at + 1);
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

QString KanjiNumeralDigits(QStringView run)
{
    if (run.isEmpty())
        return {};
    bool counted = false;
    for (QChar c : run) {
        const int v = KanjiNumeralValue(c);
        if (v < 0)
            return {};
        counted = counted || v >= 10;
    }
    if (!counted) {
        QString digits;
        for (QChar c : run)
            digits.append(QChar(u'0' + KanjiNumeralValue(c)));
        return digits;
    }
    // 二十一, 百五, 千二百, 一万二千: digits multiply the unit after them.
    long long total = 0;
    long long section = 0;
    long long digit = -1;
    constexpr long long kLargest = 1'000'000'000'000;   // no address counts that far
    for (QChar c : run) {
        const int v = KanjiNumeralValue(c);
        if (digit >= kLargest || section >= kLargest || total >= kLargest)
            return {};
        if (v < 10) {
            digit = digit < 0 ? v : digit * 10 + v;
        } else if (v == 10000) {
            const long long part = section + std::max(digit, 0LL);
            total += (part == 0 ? 1 : part) * 10000;   // 万 alone is ten thousand
            section = 0;
            digit = -1;
        } else {
            section += (digit < 0 ? 1 : digit) * v;
            digit = -1;
        }
    }
    total += section + std::max(digit, 0LL);
    return QString::number(total);
}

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

int AreaNameLength(QStringView address, const AreaName& area)
{
    const Folded a = FoldForMatch(address);
    const QString prefecture = FoldForMatch(area.Prefecture).Text;
    const QString city = FoldForMatch(area.City).Text;
    const QString town = FoldForMatch(TownAsWritten(area.Town)).Text;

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
        return cityNamed ? static_cast<int>(a.End[static_cast<size_t>(at - 1)]) : -1;

    qsizetype townAt = -1;
    for (const QString& prefix : {QString(), QStringLiteral("大字"), QStringLiteral("字")}) {
        if (prefix.isEmpty() || StartsWithAt(a, at, prefix)) {
            if (StartsWithAt(a, at + prefix.size(), town)) {
                townAt = at + prefix.size();
                break;
            }
        }
    }
    if (townAt < 0 && cityNamed && city.startsWith(QStringLiteral("京都市")))
        townAt = KyotoTownAt(a, at, town);
    if (townAt < 0)
        return -1;
    return static_cast<int>(a.End[static_cast<size_t>(townAt + town.size() - 1)]);
}

CustomerBarcode MakeCustomerBarcode(QStringView postcode, QStringView address, const BarcodeAreas& areas)
{
    CustomerBarcode barcode;
    barcode.Postcode = NormalizePostcode(postcode);
    if (barcode.Postcode.isEmpty()) {
        barcode.Error = QStringLiteral("郵便番号が7桁の数字ではありません");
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
    int townEnd = -1;
    for (const AreaName& area : areas.Areas)
        townEnd = std::max(townEnd, AreaNameLength(address, area));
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
        areas.Areas.push_back({area.Prefecture, area.City, area.Town});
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
