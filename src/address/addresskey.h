#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Comparing Japanese addresses: the one folded form in which the postcode dictionary, the
// barcode's address split and the address book's search compare place names, whatever width,
// kana kind, variant or numeral the text was typed in.
namespace kavrel {

// The digits of a run of kanji numerals, counted ("二十一" -> "21") or written digit by digit
// ("一〇五" -> "105"); empty when the run holds anything else or counts beyond any address.
QString KanjiNumeralDigits(QStringView run);
bool IsKanjiNumeral(QChar c);

// Text folded for comparing, with where each folded character ends in the source.
struct FoldedAddress {
    QString Key;
    std::vector<qsizetype> End;   // End[i]: the source index just after what gave Key[i]

    // How many source characters the first length characters of the key cover.
    qsizetype SourceLength(qsizetype length) const
    {
        return length <= 0 ? 0 : End[static_cast<size_t>(length - 1)];
    }
    // True when the key may be cut before at: not between two digits of one number.
    bool BoundaryAt(qsizetype at) const;
};

enum class AddressFolding {
    // Place names: numerals as digits too ("北六条" and "北6条" alike).
    Compare,
    // Searching as you type: numerals stay, so a half-typed "二十" still finds "二十一".
    Search,
};

// The folded form: blanks (of any width) dropped; letters, digits and signs in half width,
// letters upper case; half-width katakana in full width with their voiced marks; hiragana as
// katakana; ケ for ヶ, ヵ, ガ and が; ノ for の and 之; one hyphen for the dashes and the long
// vowel mark, one "~" for the wave dashes; old and variant kanji in their common forms (邊 辺,
// 澤 沢, 髙 高, 﨑 崎, …); loose voiced marks dropped; with Compare, kanji numerals as digits.
FoldedAddress FoldAddress(QStringView text, AddressFolding folding = AddressFolding::Compare);

// FoldAddress(text).Key.
QString AddressKey(QStringView text, AddressFolding folding = AddressFolding::Compare);

// True when the folded address begins with the folded place, cut at a boundary.
bool AddressStartsWith(const FoldedAddress& address, qsizetype at, QStringView placeKey);

} // namespace kavrel
