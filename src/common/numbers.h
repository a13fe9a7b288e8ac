#pragma once

#include <QString>

#include <cstdint>

// Number conventions shared by every part of the program: one helper each, used everywhere.
namespace kavrel {

// Nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0).
double RoundHalfEven(double value);

// RoundHalfEven, then clamped into the range of the target type (never wrapped).
int RoundToInt(double value);
std::int16_t RoundToInt16(double value);
std::int16_t ClampToInt16(double wholeValue);

// The leading decimal number of a text: an optional sign, digits and one decimal point;
// blanks, tabs and line feeds anywhere inside are skipped. A text without a number reads as 0.
// "  12.5abc" -> 12.5, "1 2" -> 12, "-.5" -> -0.5, "abc" -> 0.
double LeadingNumber(const QString& text);

// True when the text starts (after blanks) with something LeadingNumber reads as a number.
bool HasLeadingNumber(const QString& text);

// Shortest plain decimal form of a value: the fewest digits that read back as the same
// single-precision (ShortestFloat) or double-precision (ShortestDouble) number,
// never in exponent form. 10.5f -> "10.5", 0.1f -> "0.1", -5 -> "-5", 0 -> "0".
QString ShortestFloat(float value);
QString ShortestDouble(double value);

// The display patterns "0.0", "000.0", "000" and "00": whole part padded with zeros to the
// pattern's width, rounded to the pattern's decimals with halves to even on the decimal form.
QString FormatPattern(double value, const QString& pattern);

// The template file's number form: one blank before a number that is not negative and one
// blank after it; a fraction between -1 and 1 without its leading zero.
// 210 -> " 210 ", 10.5 -> " 10.5 ", 0.5 -> " .5 ", -5 -> "-5 ", -0.5 -> "-.5 ".
QString FileNumber(float value);
QString FileNumber(std::int64_t value);

} // namespace kavrel
