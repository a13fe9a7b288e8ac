/*
 * Folds Japanese address text into a comparison key. Blanks are dropped, full-width ASCII is
 * narrowed, lowercase is raised, hiragana and half-width katakana become full-width katakana, and
 * dash, wave and listed old kanji variants become one character; with Compare folding, kanji
 * numeral runs become decimal digits. FoldAddress records in End, for each key character, the text
 * offset just past what produced it, so a match in Key maps back to the text. AddressStartsWith
 * matches a place key at a key position, and BoundaryAt refuses a match that ends between two
 * digits.
 */
#include "address/addresskey.h"

#include "common/widthkana.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace kavrel {

namespace {

// 0-9 for the digits, 10, 100, 1000 and 10000 for the units, -1 for anything else.
int KanjiNumeralValue(QChar c)
{
    switch (c.unicode()) {
    case u'〇': case u'零': return 0;
    case u'一': case u'壱': return 1;
    case u'二': case u'弐': return 2;
    case u'三': case u'参': return 3;
    case u'四': return 4;
    case u'五': return 5;
    case u'六': return 6;
    case u'七': return 7;
    case u'八': return 8;
    case u'九': return 9;
    case u'十': case u'拾': return 10;
    case u'百': return 100;
    case u'千': return 1000;
    case u'万': return 10000;
    default: return -1;
    }
}

// ASCII space, tab, CR and LF and the ideographic space, plus any non-ASCII character that ICU
// counts as white space.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == 0x3000 || c == u'\t' || c == u'\r' || c == u'\n' || (c > 0x7F && u_isUWhiteSpace(c));
}

bool IsHalfWidthKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

// One character after widths and kana kinds: the variants a place is written in, as one.
char16_t FoldOne(char16_t c)
{
    // Full-width ASCII shifts by 0xFEE0, so 0xFF21 becomes 'A'; a full-width 'a' then falls into
    // the uppercase step and also ends as 'A'.
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = static_cast<char16_t>(c - 0xFEE0);
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - u'a' + u'A');
    // Adding 0x60 gives the matching katakana, so 'が' becomes 'ガ' and the switch below then folds
    // it to 'ケ', like 'ヶ'.
    if (c >= 0x3041 && c <= 0x3096)
        c = static_cast<char16_t>(c + 0x60);   // hiragana as katakana
    switch (c) {
    case u'ヶ': case u'ヵ': case u'ガ':
        return u'ケ';
    case u'之':
        return u'ノ';
    case u'－': case u'ー': case 0xFF70: case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014:
    case 0x2015: case 0x2212: case 0x2500: case 0xFE63:
        return u'-';
    case 0x301C: case 0x3030:
        return u'~';
    case 0xFA11: case u'嵜': case u'碕':
        return u'崎';
    case u'髙':
        return u'高';
    case u'邊': case u'邉':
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
    case u'瀨':
        return u'瀬';
    case u'龍':
        return u'竜';
    case u'嶋': case u'嶌':
        return u'島';
    case u'舘':
        return u'館';
    case u'峯':
        return u'峰';
    case u'檜':
        return u'桧';
    case u'藪':
        return u'薮';
    case 0xFA10:
        return u'塚';
    default:
        return c;
    }
}

// Combining, spacing and half-width voiced and semi-voiced marks; where one does not join a
// half-width kana, it is dropped.
bool IsLooseMark(char16_t c)
{
    return c == 0x3099 || c == 0x309A || c == 0x309B || c == 0x309C || c == 0xFF9E || c == 0xFF9F;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsKanjiNumeral(QChar c)
{
    return KanjiNumeralValue(c) >= 0;
}

// Empty for an empty run or one holding any non-numeral. Without unit characters each kanji is a
// digit, so 二〇二 gives "202", for at most 18 characters.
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
        if (run.size() > 18)
            return {};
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
        // Checked before each character, so that no later multiply or add can pass the long long
        // range.
        if (digit >= kLargest || section >= kLargest || total >= kLargest)
            return {};
        // Trace of 一万二千三: 万 makes total 10000, 千 makes section 2000, and 三 is left in digit,
        // giving 12003; 十 alone gives 10.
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

bool FoldedAddress::BoundaryAt(qsizetype at) const
{
    // The key's ends always count as a boundary; inside it, only two adjacent ASCII digits are not
    // one, so a key "1" cannot match the start of "12".
    if (at <= 0 || at >= Key.size())
        return true;
    return !(IsDigit(Key[at - 1]) && IsDigit(Key[at]));
}

FoldedAddress FoldAddress(QStringView text, AddressFolding folding)
{
    FoldedAddress f;
    const qsizetype n = text.size();
    f.Key.reserve(n);
    f.End.reserve(static_cast<size_t>(n));
    const auto push = [&f](char16_t c, qsizetype end) {
        f.Key.append(QChar(c));
        f.End.push_back(end);
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        // The longest run of numerals is read at once, and every digit produced maps to the end of
        // the whole run.
        if (folding == AddressFolding::Compare && KanjiNumeralValue(c) >= 0) {
            qsizetype j = i;
            while (j < n && KanjiNumeralValue(text[j]) >= 0)
                ++j;
            const QString digits = KanjiNumeralDigits(text.mid(i, j - i));
            if (!digits.isEmpty()) {
                for (QChar d : digits)
                    push(d.unicode(), j);
            } else {
                // No number (too long to be one): the kanji as they are, the run read once.
                for (qsizetype k = i; k < j; ++k)
                    push(FoldOne(text[k].unicode()), k + 1);
            }
            i = j;
            continue;
        }
        if (IsHalfWidthKana(c) && !IsLooseMark(c)) {
            // Half-width katakana in full width, a voiced mark joining the kana before it.
            const bool marked = i + 1 < n && (text[i + 1] == u'\uFF9E' || text[i + 1] == u'\uFF9F');
            QString wide = ToFullWidth(text.mid(i, marked ? 2 : 1).toString());
            qsizetype used = marked && wide.size() == 1 ? 2 : 1;
            if (used == 1 && marked)
                wide = ToFullWidth(QString(QChar(c)));
            push(FoldOne(wide.isEmpty() ? c : wide[0].unicode()), i + used);
            i += used;
            continue;
        }
        ++i;
        if (IsLooseMark(c))
            continue;
        push(FoldOne(c), i);
    }
    return f;
}

QString AddressKey(QStringView text, AddressFolding folding)
{
    return FoldAddress(text, folding).Key;
}

bool AddressStartsWith(const FoldedAddress& address, qsizetype at, QStringView placeKey)
{
    // False for an empty place key, a negative position or a key that would run past the end; a
    // match must also end on a boundary.
    if (placeKey.isEmpty() || at < 0 || at + placeKey.size() > address.Key.size())
        return false;
    if (QStringView(address.Key).mid(at, placeKey.size()) != placeKey)
        return false;
    return address.BoundaryAt(at + placeKey.size());
}

} // namespace kavrel
