#pragma once

#include "address/addresskey.h"
#include "document/frametable.h"

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

// Japan Post's customer barcode: splitting an address at the end of its postcode's town, taking
// the address number out of the rest, and the 20 positions with their check digit.
namespace kavrel {

// The address number of what follows the town ("1丁目3番2号 郵便プラザ503室" -> "1-3-2-503"):
// digits, hyphens and lone letters, upper case; kanji numerals before 丁(目), 番(地), 号, 地割,
// 線, の and ノ as digits; every other run before them one hyphen; a floor's "F" after a digit
// counts as such a run; no hyphen first or beside a letter.
QString ExtractAddressNumber(QStringView rest);

// The 20 positions for the postal code's seven digits and the address number: a letter takes a
// control code and a digit (A-J CC1, K-T CC2, U-Z CC3); the first 20 are kept, a letter cut in
// half keeping its control code; CC4 fills the rest.
std::vector<int> BarcodePositions(QStringView postcodeDigits, QStringView addressNumber);

// The symbol that makes the sum of the check values a multiple of 19.
int BarcodeCheckDigit(std::span<const int> symbols);

// "0".."9", "-", "CC1".."CC8".
QString BarcodeSymbolText(int symbol);

// The names an address of a postcode begins with, as the dictionary holds them.
struct AreaName {
    QString Prefecture;
    QString City;
    QString Town;   // empty where the city has no town names
};

// How many characters at the start of the address name the area: prefecture (which may be left
// out), city (which may be left out where the town is named, or written without its county),
// "大字" or "字", and the town, compared without blanks, widths, ケ/ヶ/が, の/ノ, old kanji
// forms and kanji numerals against digits; -1 when the address does not begin with it.
int AreaNameLength(QStringView address, const AreaName& area);

// A postcode's entries in the dictionary, as far as the barcode needs them.
struct BarcodeAreas {
    bool Found = false;            // the code is in the dictionary
    bool Representative = false;   // the code stands for the rest of a city
    bool Office = false;           // a large office's or a post-office box's own code
    std::vector<AreaName> Areas;
};

struct CustomerBarcode {
    QString Error;          // why there is none; empty when there is a barcode
    QString Postcode;       // seven digits
    QString AddressNumber;  // as taken from the address, before the cut
    std::vector<int> Symbols;   // the 20 positions and the check digit
    bool NoDictionary = false;  // the reason is that the dictionary is empty

    bool Ok() const { return Error.isEmpty(); }
};

// The barcode for a postal code and an address, the code's entries given. An office's own code
// gives the code alone, padded with CC4, whatever the address.
CustomerBarcode MakeCustomerBarcode(QStringView postcode, QStringView address, const BarcodeAreas& areas);

class PostcodeDictionary;

// The entries of a postcode (seven digits) in the dictionary.
BarcodeAreas BarcodeAreasOf(const PostcodeDictionary& dictionary, QStringView postcode);

// The barcode for a postal code and an address by the dictionary; an empty dictionary is the
// reason when the postcode and address themselves are sound.
CustomerBarcode MakeCustomerBarcode(QStringView postcode, QStringView address, const PostcodeDictionary& dictionary);

// What a page's barcode encodes: the postal code frame's text, and the two address lines joined
// by a blank, line breaks as blanks. A frame still showing its caption counts as empty.
struct PageAddress {
    QString Postcode;
    QString Address;
};
PageAddress PageBarcodeAddress(const FrameTable& frames);

} // namespace kavrel
