/*
 * Prepares and draws vertical text. VerticalColumns splits a frame's text into full-width columns,
 * rewrites their numbers as kanji for the kanji style, and caches the result by style, flags and
 * text. ComputeVerticalAutoFontSize finds the size at which each column fits its share of the
 * width and the longest column fits the height. LayoutVerticalText draws the columns right to
 * left, narrowing a too-long column when the frame narrows.
 */
#include "render/verticallayout.h"

#include "common/widthkana.h"
#include "render/fonts.h"
#include "render/textlayout.h"
#include "render/vertshaper.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kavrel {

namespace {

constexpr int kLayoutVertical = 5;
constexpr int kLayoutVerticalKanji = 6;

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0xFF10 && u <= 0xFF19)
        return u - 0xFF10;
    return -1;
}

bool IsHyphenLike(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case 0xFF0D:  // －
    case 0x2010:  // ‐
    case 0x2212:  // −
    case 0x30FC:  // ー
    case 0x2015:  // ―
        return true;
    default:
        return false;
    }
}

// Pixels at 96 dpi per point.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

float StepDown(float size)
{
    return static_cast<float>(static_cast<double>(size) - 0.1);
}

} // namespace

bool IsVerticalLayout(int style)
{
    return style == kLayoutVertical || style == kLayoutVerticalKanji;
}

QString KanjiNumerals(const QString& text)
{
    static const char16_t numerals[] = u"〇一二三四五六七八九";
    QString out = text;
    // Digits are converted one for one, keeping the length. A dash becomes a horizontal bar only
    // between two digits of the original text: "12-3" gives 一二―三, while a leading or trailing dash
    // stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d >= 0)
            out[i] = QChar(numerals[d]);
        else if (IsHyphenLike(text[i]) && i > 0 && i + 1 < text.size() && DigitValue(text[i - 1]) >= 0
            && DigitValue(text[i + 1]) >= 0)
            out[i] = QChar(0x2015);
    }
    return out;
}

QString KanjiNumber(const QString& digits, bool asValue)
{
    static const char16_t numerals[] = u"〇一二三四五六七八九";
    QString out;
    // The number is written digit by digit when it is not a value, has more than four digits, or
    // has a leading zero: "05" gives 〇五. digits must hold only digits, as each DigitValue indexes
    // the numerals.
    if (!asValue || digits.size() > 4 || (digits.size() > 1 && digits[0] == u'0')) {
        for (QChar c : digits)
            out += QChar(numerals[DigitValue(c)]);
        return out;
    }
    static const char16_t places[] = u"千百十";
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        const int d = DigitValue(digits[i]);
        const qsizetype place = n - 1 - i;   // 3 thousands .. 0 ones
        // Zeros are dropped except a lone 0, and a 1 shows only its place: "1205" gives 千二百五, and
        // "20" gives 二十.
        if (place == 0) {
            if (d != 0 || n == 1)
                out += QChar(numerals[d]);
        } else if (d != 0) {
            if (d != 1)
                out += QChar(numerals[d]);
            out += QChar(places[3 - place]);
        }
    }
    return out;
}

QString KanjiAddress(const QString& text, const FrameOptions& options, qsizetype head)
{
    const qsizetype n = text.size();
    // A negative head puts the end of the town part at the first digit, so every number counts as
    // after it.
    if (head < 0) {
        head = 0;
        while (head < n && DigitValue(text[head]) < 0)
            ++head;
    }
    head = std::min(head, n);
    // Units a number may already carry: it keeps them and takes none of ours.
    static const QStringList units = {QStringLiteral("丁目"), QStringLiteral("番地"), QStringLiteral("番"),
        QStringLiteral("号"), QStringLiteral("階"), QStringLiteral("棟"), QStringLiteral("条"),
        QStringLiteral("丁"), QStringLiteral("F"), QStringLiteral("Ｆ")};
    const auto digitsAt = [&](qsizetype& i) {
        QString run;
        while (i < n && DigitValue(text[i]) >= 0)
            run += QChar(u'0' + DigitValue(text[i++]));
        return run;
    };
    QString out;
    qsizetype i = 0;
    while (i < n) {
        if (DigitValue(text[i]) < 0) {
            out += text[i++];
            continue;
        }
        // A run of numbers joined by single dashes.
        QStringList runs{digitsAt(i)};
        // Only a single dash-like character with a digit after it joins the next run; a trailing
        // dash, or two in a row, is copied as text.
        while (i + 1 < n && IsHyphenLike(text[i]) && DigitValue(text[i + 1]) >= 0) {
            ++i;
            runs << digitsAt(i);
        }
        // The group's start is its end less its digits and one character per joining dash; only a
        // group starting at or after head is named.
        const bool afterTown = i - runs.join(QString()).size() - (runs.size() - 1) >= head;
        const QStringView rest = QStringView(text).mid(i);
        const bool ownUnit = std::any_of(units.begin(), units.end(), [&](const QString& u) { return rest.startsWith(u); });
        QStringList suffixes = {QStringLiteral("丁目"), QStringLiteral("番"), QStringLiteral("号")};
        // After a 丁目 already in the text, the names start from 番. With both options set and head
        // before the numbers, "2丁目3-4" gives 二丁目三番四号, and the lone 2 is not named.
        if (out.endsWith(QStringLiteral("丁目")))
            suffixes.removeFirst();
        // Two or three runs (two after 丁目) are named: "3-12-5" gives 三丁目十二番五号, or 三―十二―五 without
        // ChomeBanGo.
        const bool named = options.ChomeBanGo && afterTown && runs.size() >= 2 && runs.size() <= suffixes.size();
        // A room number is a name, never a value: 503号室 is 五〇三号室.
        const bool room = rest.startsWith(QStringLiteral("号室"));
        for (qsizetype k = 0; k < runs.size(); ++k) {
            const bool last = k + 1 == runs.size();
            out += KanjiNumber(runs[k], options.NumbersAsValues && !(last && room));
            // A unit the text carries replaces the last name: "3-12-5号" gives 三丁目十二番五, then the
            // text's own 号.
            if (named && !(last && ownUnit))
                out += suffixes[k];
            else if (!last)
                out += QChar(0x2015);
        }
    }
    return out;
}

QStringList VerticalColumns(const QString& text, int style, const QString& flagText)
{
    // The width conversion goes through ICU; a redraw should not pay for it again.
    static QHash<QString, QStringList> cache;
    const QString key = QString::number(style) + QLatin1Char('|') + flagText + QLatin1Char('|') + text;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const FrameOptions options = FrameOptionsOf(flagText);
    QStringList columns = SplitTextLines(text);
    for (QString& column : columns)
        column = ToFullWidth(style == kLayoutVerticalKanji ? KanjiAddress(column, options) : column);
    // Past 4096 entries the cache is emptied at once, which bounds its memory without tracking
    // use.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(key, columns);
    return columns;
}

float ComputeVerticalAutoFontSize(const FrameRecord& record, int surfaceWidth, int surfaceHeight)
{
    constexpr double estimateSize = 48;
    const QStringList columns = VerticalColumns(record.Text, record.Style, record.FlagText);
    if (columns.isEmpty())
        return static_cast<float>(estimateSize);
    const FontSpec font = FrameFont(record, estimateSize);
    double longestEm = 0;
    // Column lengths are taken once in em, so each candidate size only multiplies them.
    for (const QString& column : columns)
        longestEm = std::max(longestEm, ColumnAdvanceEm(column, font));
    const double share = static_cast<double>(surfaceWidth) / columns.size();
    const double height = surfaceHeight;

    // Both limits scale with the size, so the estimate is already close; the steps only take up
    // what rounding leaves.
    const auto fits = [&](double size) {
        const double em = size * kPixelsPerPoint;
        return em <= share && longestEm * em <= height;
    };
    // The smaller limit decides. A width of 120 over three columns gives share 40 and 30 points,
    // and a longest column of 10 em in height 300 gives 22.5, so 22.5 is tried first.
    double estimate = share / kPixelsPerPoint;
    if (longestEm > 0)
        estimate = std::min(estimate, height / (longestEm * kPixelsPerPoint));
    float s = static_cast<float>(std::max(0.0, estimate));
    while (!fits(s)) {
        const float next = StepDown(s);
        // A size so large that a step does not change it would never end the loop.
        if (next < 1 || next >= s) {
            s = next < 1 ? 1.0f : next;
            break;
        }
        s = next;
    }
    return s;
}

void LayoutVerticalText(PaintSink& sink, const FrameRecord& record, int boxWidth, int boxHeight, double pointSize,
    const VerticalPlacement& at)
{
    const QStringList columns = VerticalColumns(record.Text, record.Style, record.FlagText);
    if (columns.isEmpty() || !(pointSize > 0))
        return;
    const double unit = at.UnitsPerCanvasPixel;
    const double k = at.DevicePerUnit;
    const QRectF clip(at.Left * k, at.Top * k, boxWidth * unit * k, boxHeight * unit * k);
    const FontSpec font = FrameFont(record, pointSize);
    const QRgb color = RgbFromColorValue(record.Color);
    const double share = static_cast<double>(boxWidth) / columns.size();
    const bool narrows = NarrowsLongLines(record);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // An empty column draws nothing but keeps its share, so the others stay in place.
        if (columns[i].isEmpty())
            continue;
        // Column 0 is the rightmost: a box 120 wide with three columns centres them at 100, 60 and
        // 20.
        const double centre = boxWidth - share * (static_cast<double>(i) + 0.5);
        const QPointF top((at.Left + centre * unit) * k, at.Top * k);
        // A column longer than the frame is narrowed along its length (平体) before the size goes down.
        double scale = 1;
        // The column's length at this size is compared with the frame's height in surface units. A
        // column twice too long draws at 0.5, and a longer one also draws at 0.5 and overflows.
        if (narrows) {
            const double length = ColumnAdvanceEm(columns[i], font) * pointSize * at.UnitsPerPoint;
            const double room = boxHeight * unit;
            if (length > room && room > 0)
                scale = std::max(kNarrowestLine, room / length);
        }
        sink.DrawColumnNarrowed(top, columns[i], font, color, clip, scale);
    }
}

} // namespace kavrel
