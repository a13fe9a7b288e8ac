#pragma once

#include <QString>

// Character width and kana conversions, as used for template names, searching, postal codes
// and typed numbers. Characters without a counterpart are left as they are.
namespace kavrel {

// Half-width letters, digits, symbols, the blank (to U+3000) and half-width katakana to their
// full-width forms. A voiced or semi-voiced mark joins the kana before it where a composed
// character exists ("ｶﾞ" -> "ガ", "ﾊﾟ" -> "パ"); a mark left over becomes the spacing "゛" or "゜".
// "~" gives "～" (U+FF5E) and "-" gives "－" (U+FF0D), the forms the program's code page holds.
QString ToFullWidth(const QString& text);

// The reverse: full-width letters, digits, symbols, U+3000 and katakana to half-width
// ("ガ" -> "ｶﾞ", "＜メモ２＞" -> "<ﾒﾓ2>"). Hiragana has no half-width form and stays, voiced
// marks included. U+301C and U+2212, the other mappings of the code page's wave dash and
// full-width minus, count as "～" and "－". "￠￡￢￣￤￥￦" stay: their half-width forms are
// not in the code page.
QString ToHalfWidth(const QString& text);

// Full-width hiragana to katakana ("ゕ" and "ゖ" to "ヵ" and "ヶ"). Half-width katakana is untouched.
QString ToKatakana(const QString& text);

// Full-width katakana to hiragana ("ヵ" and "ヶ" to "ゕ" and "ゖ"). "ヷ" to "ヺ", which have no
// hiragana form, and half-width katakana are untouched.
QString ToHiragana(const QString& text);

// The first letter of each word upper case, the rest lower case. Words are separated by blanks
// (also U+3000), tabs, line breaks, vertical tabs, form feeds and NUL, nothing else:
// "o'neil mcdONALD-smith" -> "O'neil Mcdonald-smith".
QString ToProperCase(const QString& text);

} // namespace kavrel
