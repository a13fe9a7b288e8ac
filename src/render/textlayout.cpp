/*
 * Places a text frame's lines by its Style: left, centred, right, spread character by character,
 * or one character to each of seven postal-code boxes. Lines are measured in canvas pixels, and a
 * LayoutMapping turns those offsets into surface units. A TextSurface draws the lines, and its X
 * and Y are the shared pen position, which each layout sets before printing. An automatically
 * sized frame may narrow a too-wide line instead of letting it overflow.
 */
#include "render/textlayout.h"

#include "common/numbers.h"
#include "common/widthkana.h"
#include "render/frameoptions.h"

#include <algorithm>

#include <cmath>

namespace kavrel {

QStringList SplitTextLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Only the pair splits, so a lone \n stays in its line; "A\r\n\r\nB" gives A, an empty line
    // and B.
    return text.split(QStringLiteral("\r\n"));
}

QString PostalCodeCharacters(const QString& text)
{
    // Padding first leaves left(7) seven characters to take: "123-4567" keeps 1234567, and "123"
    // becomes 123 and four blanks.
    QString p = text + QStringLiteral("       ");
    p.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == u'-' || u == 0x30FC || u == 0xFF0D || u == 0x2015 || u == 0x2010;
    });
    return ToHalfWidth(p.left(7));
}

int PostalBoxPercent(int box)
{
    // Boxes 1..3 start at 0, 14 and 29 percent; boxes 4..7 come after a wider gap, at 45, 59, 73
    // and 88.
    const double p = box <= 3 ? (box - 1) * 14.46 : 44.76 + (box - 4) * 14.335;
    return static_cast<int>(RoundHalfEven(p));
}

int CentredSurfaceX(double boxWidth, double lineWidth)
{
    // Integer division truncates toward zero, as the halving must.
    return static_cast<int>(RoundHalfEven(boxWidth - lineWidth)) / 2;
}

TextSurface::TextSurface(PaintSink& sink, const FontSpec& font, QRgb color, double devicePerUnit)
    : sink_(sink)
    , font_(font)
    , color_(color)
    , devicePerUnit_(devicePerUnit)
{
}

void TextSurface::PrintLine(const QString& line)
{
    sink_.DrawText(QPointF(X * devicePerUnit_, Y * devicePerUnit_), line, font_, color_);
    // X returns to 0, not to the frame's left edge, so each layout sets X before every line.
    X = 0;
    Y += sink_.LineHeight(font_) / devicePerUnit_;
}

void TextSurface::PrintLineNarrowed(const QString& line, double xScale)
{
    sink_.DrawTextNarrowed(QPointF(X * devicePerUnit_, Y * devicePerUnit_), line, font_, color_, xScale);
    X = 0;
    Y += sink_.LineHeight(font_) / devicePerUnit_;
}

bool NarrowsLongLines(const FrameRecord& record)
{
    return record.FontSize == 0 && !FrameOptionsOf(record.FlagText).NoSqueeze;
}

void TextSurface::PrintStay(const QString& text)
{
    sink_.DrawText(QPointF(X * devicePerUnit_, Y * devicePerUnit_), text, font_, color_);
    X += sink_.TextWidth(text, font_) / devicePerUnit_;
}

namespace {

void LayoutDistributedLines(const QStringList& lines, const FrameRecord& record, double w, double h,
    double size, const LayoutMapping& map, TextMeasurer& measurer, TextSurface& surface)
{
    const double unit = map.UnitsPerCanvasPixel;
    const qsizetype n = lines.size();
    surface.Y = map.Top;
    for (const QString& line : lines) {
        const QSizeF measured = MeasureText(measurer, line, record, size);
        const double lw = measured.width();
        const double lh = measured.height();
        if (n == 1)
            surface.Y = (h - lh) / 2 * unit + map.Top;
        const qsizetype k = line.size();
        // An empty line prints nothing and adds no line height, only the gap below.
        if (k >= 1) {
            // The room the line leaves is shared out between characters: a frame 100 wide and
            // three characters measuring 40 give a step of 30 after each, so the last one ends at
            // the right edge. A single character is centred instead.
            double step;
            if (k == 1) {
                surface.X = (w - lw) / 2 * unit + map.Left;
                step = w - lw;
            } else {
                surface.X = map.Left;
                step = (w - lw) / static_cast<double>(k - 1);
            }
            for (qsizetype i = 0; i < k; ++i) {
                surface.PrintStay(line.mid(i, 1));
                surface.X += step * unit;
            }
            surface.PrintLine(QString());
        }
        // The spare height is split over the n - 1 spaces between n lines, reckoned from this
        // line's height.
        if (n > 1)
            surface.Y += (h - lh * static_cast<double>(n)) / static_cast<double>(n - 1) * unit;
    }
}

void LayoutPostalCodeBoxes(const FrameRecord& record, const LayoutMapping& map, TextSurface& surface)
{
    const QString p = PostalCodeCharacters(record.Text);
    for (int box = 1; box <= 7; ++box) {
        surface.Y = map.Top;
        // Box 4 in a frame 200 units wide, at 3 units per millimetre and Left 10, starts at 90 +
        // 4.5 + 10 = 104.5.
        surface.X = PostalBoxPercent(box) / 100.0 * map.PostalWidth + 1.5 * map.UnitsPerMm + map.Left;
        surface.PrintLine(box <= p.size() ? p.mid(box - 1, 1) : QString());
    }
}

} // namespace

void LayoutFrameText(const FrameRecord& record, int boxWidth, int boxHeight, double measureSize,
    const LayoutMapping& map, TextMeasurer& measurer, TextSurface& surface)
{
    const double w = boxWidth;
    const double h = boxHeight;
    const double unit = map.UnitsPerCanvasPixel;
    const bool narrows = NarrowsLongLines(record);
    // A line wider than the frame is narrowed to its width and starts at the left edge.
    const auto narrowed = [&](const QString& line, double lw) {
        // A frame 100 wide narrows a 160-wide line to 0.625, but a 300-wide line only to 0.5,
        // which still overflows.
        if (!narrows || !(lw > w) || !(w > 0))
            return false;
        surface.X = map.Left;
        surface.PrintLineNarrowed(line, std::max(kNarrowestLine, w / lw));
        return true;
    };
    switch (record.Style) {
    case LayoutLeft:
        surface.Y = map.Top;
        for (const QString& line : SplitTextLines(record.Text)) {
            // A frame that does not narrow is not measured here, since the left edge needs no
            // width.
            if (narrows && narrowed(line, MeasureText(measurer, line, record, measureSize).width()))
                continue;
            surface.X = map.Left;
            surface.PrintLine(line);
        }
        break;
    case LayoutCenter:
    case LayoutRight:
        surface.Y = map.Top;
        for (const QString& line : SplitTextLines(record.Text)) {
            const double lw = MeasureText(measurer, line, record, measureSize).width();
            if (narrowed(line, lw))
                continue;
            double x;
            if (record.Style == LayoutRight)
                x = w - lw;
            else if (map.WholePixelCentre)
                x = CentredSurfaceX(w, lw);
            else
                x = (w - lw) / 2;
            surface.X = x * unit + map.Left;
            surface.PrintLine(line);
        }
        break;
    case LayoutDistributed:
        LayoutDistributedLines(SplitTextLines(record.Text), record, w, h, measureSize, map, measurer, surface);
        break;
    case LayoutPostalCode:
        LayoutPostalCodeBoxes(record, map, surface);
        break;
    default:
        break;
    }
}

} // namespace kavrel
