/*
 * Carries out the number conventions declared in the header: rounding with halves to even,
 * conversion to integer types clamped at their limits, reading the leading decimal number of a
 * text, and writing numbers in plain decimal form. RoundHalfEven serves the integer conversions
 * through ClampRounded, and ReadLeadingNumber serves both LeadingNumber and HasLeadingNumber.
 * ShortestFloat and ShortestDouble give the digits that FormatPattern rounds and pads and that
 * FileNumber sets between blanks.
 */
#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace kavrel {

double RoundHalfEven(double value)
{
    // Infinities and NaN are returned unchanged rather than passed through floor arithmetic.
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    // Only an exact half gets here, and the even neighbour wins: 2.5 has floor 2 and gives 2, 3.5
    // has floor 3 and gives 4, and -0.5 has floor -1, whose fmod is -1, so it gives 0.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {

template <typename T>
T ClampRounded(double value)
{
    // NaN has no nearest integer and would fail both comparisons below, so it maps to 0.
    if (std::isnan(value))
        return 0;
    const double r = RoundHalfEven(value);
    // The limits are checked on the double before any cast, so an out-of-range value never reaches
    // static_cast; 40000.0 into int16 gives 32767.
    if (r <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

bool IsSkippedBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Reads the leading number; returns false when there is none.
bool ReadLeadingNumber(const QString& text, double& result)
{
    std::string digits;
    digits.reserve(24);
    bool negative = false;
    bool signSeen = false;
    bool pointSeen = false;
    bool digitSeen = false;
    for (QChar c : text) {
        if (IsSkippedBlank(c))
            continue;
        // A sign counts only once, and only before any digit or point: "+-5" stops at the '-' with
        // no digit seen and reads as no number.
        if ((c == u'-' || c == u'+') && !signSeen && !digitSeen && !pointSeen) {
            signSeen = true;
            negative = c == u'-';
            continue;
        }
        // A second point ends the number, so "1.2.3" reads as 1.2.
        if (c == u'.' && !pointSeen) {
            pointSeen = true;
            digits.push_back('.');
            continue;
        }
        if (c >= u'0' && c <= u'9') {
            digitSeen = true;
            digits.push_back(static_cast<char>(c.unicode()));
            continue;
        }
        break;
    }
    // A sign or a point alone, such as "-.", is no number.
    if (!digitSeen) {
        result = 0;
        return false;
    }
    double v = 0;
    // The sign is held in negative and applied afterwards, so from_chars only ever sees digits and
    // at most one point.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: a non-zero digit before the point means too large,
        // otherwise the value is too small to hold and reads as 0.
        const std::size_t point = digits.find('.');
        const std::string whole = digits.substr(0, point);
        // Without a point, find gives npos and substr takes the whole string.
        const bool large = whole.find_first_not_of('0') != std::string::npos;
        v = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (ec != std::errc())
        v = 0;
    result = negative ? -v : v;
    return true;
}

QString PlainDecimal(const char* begin, const char* end)
{
    QString s = QString::fromLatin1(begin, end - begin);
    // to_chars writes negative zero as "-0", which is shown as "0".
    if (s == "-0")
        s = "0";
    return s;
}

} // namespace

int RoundToInt(double value) { return ClampRounded<int>(value); }
std::int16_t RoundToInt16(double value) { return ClampRounded<std::int16_t>(value); }
std::int16_t ClampToInt16(double wholeValue) { return ClampRounded<std::int16_t>(wholeValue); }

double LeadingNumber(const QString& text)
{
    double v = 0;
    ReadLeadingNumber(text, v);
    return v;
}

bool HasLeadingNumber(const QString& text)
{
    double v = 0;
    return ReadLeadingNumber(text, v);
}

QString ShortestFloat(float value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The fixed form of the largest float has 39 whole digits, so 64 bytes hold any finite float;
    // the 400 bytes below likewise hold the 309 whole digits of the largest double and the long
    // fractions of its smallest values.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return PlainDecimal(buf, r.ptr);
}

QString ShortestDouble(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return PlainDecimal(buf, r.ptr);
}

QString FormatPattern(double value, const QString& pattern)
{
    const qsizetype point = pattern.indexOf(u'.');
    // Pattern "000.0" gives intWidth 3 and decimals 1; "00" gives intWidth 2 and decimals 0.
    const int intWidth = static_cast<int>(point < 0 ? pattern.size() : point);
    const int decimals = static_cast<int>(point < 0 ? 0 : pattern.size() - point - 1);
    if (!std::isfinite(value))
        value = 0;
    // Round on the decimal form the user sees, so 2.25 (stored as 2.2499999...) behaves as 2.25.
    const QString shortest = ShortestDouble(value);
    const bool negative = shortest.startsWith(u'-');
    QString digits = negative ? shortest.mid(1) : shortest;
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    if (frac.size() > decimals) {
        const QString kept = frac.left(decimals);
        const QString rest = frac.mid(decimals);
        bool up = false;
        if (rest[0] > u'5') {
            up = true;
        } else if (rest[0] == u'5') {
            bool beyond = false;
            for (qsizetype i = 1; i < rest.size(); ++i)
                beyond = beyond || rest[i] != u'0';
            if (beyond) {
                up = true;
            } else {
                // An exact half goes to the even digit: 2.25 under "0.0" keeps "2" and stays 2.2,
                // while 2.35 ends in odd 3 and becomes 2.4; with no decimals kept, the last whole
                // digit decides.
                const QChar last = kept.isEmpty() ? whole.back() : kept.back();
                up = (last.unicode() - u'0') % 2 == 1;
            }
        }
        QString number = whole + kept;
        if (up) {
            // The carry runs leftwards through nines: 9.96 under "0.0" gives "99", which becomes
            // "00" and then "100", split into whole "10" and fraction "0".
            qsizetype i = number.size() - 1;
            while (i >= 0) {
                if (number[i] == u'9') {
                    number[i] = u'0';
                    --i;
                } else {
                    number[i] = QChar(number[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                number.prepend(u'1');
        }
        whole = number.left(number.size() - decimals);
        frac = number.right(decimals);
    }
    while (frac.size() < decimals)
        frac.append(u'0');
    while (whole.size() < intWidth)
        whole.prepend(u'0');
    // Zeros beyond the pattern's width are removed, but at least one whole digit is kept.
    while (whole.size() > 1 && whole.size() > intWidth && whole[0] == u'0')
        whole.remove(0, 1);
    bool allZero = true;
    for (QChar c : whole + frac)
        allZero = allZero && c == u'0';
    // A minus sign is written only when a shown digit is non-zero: -0.04 under "0.0" gives "0.0".
    QString out = (negative && !allZero) ? QStringLiteral("-") : QString();
    out += whole;
    if (decimals > 0)
        out += u'.' + frac;
    return out;
}

namespace {

QString FileNumberFromShortest(QString s)
{
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    // Only a leading "0." loses its zero, so "0" stays "0" and "10.5" keeps every digit.
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    return (negative ? QStringLiteral("-") : QStringLiteral(" ")) + s + u' ';
}

} // namespace

QString FileNumber(float value) { return FileNumberFromShortest(ShortestFloat(value)); }

QString FileNumber(std::int64_t value) { return FileNumberFromShortest(QString::number(value)); }

} // namespace kavrel
