#include "render/textmeasure.h"

#include "common/numbers.h"
#include "render/jointnames.h"
#include "render/textlayout.h"
#include "render/measurecache.h"
#include "render/verticallayout.h"

#include <QImage>

#include <algorithm>
#include <limits>

namespace kavrel {

const QImage& MeasuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

QSizeF FontTextMeasurer::Measure(const QString& text, const FontSpec& font)
{
    if (!(font.PointSize > 0))
        return {};
    const DeviceFont device = FontForDevice(font, MeasuringDevice().logicalDpiY());
    // The automatic size measures one text at many sizes, most of them through the same
    // reference font: a long text is then measured once and only scaled.
    if (lastFont_ == device.Font && lastText_ == text)
        return {lastWidest_ * device.Scale, lastLines_ * device.LineHeight()};
    qreal widest = 0;
    int lines = 0;
    const QStringView all(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = all.indexOf(u"\r\n", from);
        const QStringView line = all.mid(from, at < 0 ? -1 : at - from);
        if (!line.isEmpty())
            widest = std::max(widest, device.Width(line.toString()));
        ++lines;
        if (at < 0)
            break;
        from = at + 2;
    }
    lastFont_ = device.Font;
    lastText_ = text;
    lastWidest_ = widest / device.Scale;
    lastLines_ = lines;
    return {widest, lines * device.LineHeight()};
}

TextMeasurer& SharedTextMeasurer()
{
    // The surfaces, the page renderers and every job share one memory of measurements.
    static FontTextMeasurer fonts;
    static CachedTextMeasurer measurer(fonts);
    return measurer;
}

QSizeF MeasureText(TextMeasurer& measurer, const QString& text, const FrameRecord& record, double size)
{
    return measurer.Measure(text, FrameFont(record, size));
}

float FixedCanvasFontSize(const FrameRecord& record, int canvasScale)
{
    return static_cast<float>(static_cast<double>(record.FontSize) * canvasScale / 3.0 * kCanvasFontRatio);
}

namespace {

// Height over width in single precision; a zero width counts as infinitely tall unless the
// height is zero too.
float Ratio(double height, double width)
{
    if (width == 0)
        return height > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return static_cast<float>(height) / static_cast<float>(width);
}

// One 0.1-point step down, taken in double precision and kept in single.
float StepDown(float size)
{
    return static_cast<float>(static_cast<double>(size) - 0.1);
}

// Text measures in proportion to its size, so when the size that fits lies many steps below,
// the descent may start just above it instead of walking every step: a frame of height 32767
// and width -1 would otherwise take hundreds of thousands of measurements.
constexpr int kStepsWalkedAtMost = 50;

// Steps s down by 0.1 until the extent of measured fits into room. False when the descent
// falls below 1 point: nothing larger fits and the size is 1.
template <typename Extent>
bool DescendUntilFits(TextMeasurer& measurer, const FrameRecord& record, double room, Extent extent, float& s,
    QSizeF& measured)
{
    while (extent(measured) > room) {
        // Nothing fits into no room at all.
        if (room <= 0)
            return false;
        // A start is taken only where the text still does not fit, so no fitting size is
        // skipped; should the text measure less than in proportion, the start moves halfway
        // back towards s and tries again.
        double start = s * room / extent(measured) + 0.5;
        bool jumped = false;
        for (int tries = 0; tries < 8 && s - start > kStepsWalkedAtMost * 0.1 && !jumped; ++tries) {
            const QSizeF atStart = MeasureText(measurer, record.Text, record, start);
            if (extent(atStart) > room) {
                s = static_cast<float>(start);
                measured = atStart;
                jumped = true;
            } else {
                start = (start + s) / 2;
            }
        }
        if (jumped)
            continue;
        s = StepDown(s);
        if (s < 1)
            return false;
        measured = MeasureText(measurer, record.Text, record, s);
    }
    return true;
}

} // namespace

float ComputeAutoFontSize(TextMeasurer& measurer, const FrameRecord& record, int surfaceWidth, int surfaceHeight)
{
    constexpr double estimateSize = 48;
    const QSizeF label = MeasureText(measurer, record.Text, record, estimateSize);
    const double labelW = RoundHalfEven(label.width());
    const double labelH = RoundHalfEven(label.height());
    const double sw = surfaceWidth;
    const double sh = surfaceHeight;

    // Whichever dimension is tighter decides. A text that measures nothing gives no basis for
    // an estimate and keeps the starting size.
    float s;
    if (Ratio(labelH, labelW) > Ratio(RoundHalfEven(sh), RoundHalfEven(sw)))
        s = label.height() > 0 ? static_cast<float>(estimateSize * sh / label.height()) : estimateSize;
    else if (label.width() > 0)
        s = static_cast<float>(estimateSize * sw / label.width());
    else if (label.height() > 0)
        s = static_cast<float>(estimateSize * sh / label.height());
    else
        s = estimateSize;

    QSizeF measured = MeasureText(measurer, record.Text, record, s);
    const auto width = [](const QSizeF& m) { return m.width(); };
    const auto height = [](const QSizeF& m) { return m.height(); };
    if (!DescendUntilFits(measurer, record, sw, width, s, measured))
        return 1;
    if (!DescendUntilFits(measurer, record, sh, height, s, measured))
        return 1;
    return s;
}

float CanvasFontSize(TextMeasurer& measurer, const FrameRecord& record, int canvasScale, int surfaceWidth,
    int surfaceHeight)
{
    if (record.FontSize > 0)
        return FixedCanvasFontSize(record, canvasScale);
    // Lines may be narrowed to half their width before the size goes down.
    const double room = NarrowsLongLines(record) ? 1 / kNarrowestLine : 1;
    if (IsVerticalLayout(record.Style))
        return ComputeVerticalAutoFontSize(record, surfaceWidth, static_cast<int>(surfaceHeight * room));
    if (IsJointNamesLayout(record.Style))
        return ComputeJointNamesAutoFontSize(measurer, record, surfaceWidth, surfaceHeight);
    if (record.Style >= LayoutLeft && record.Style <= LayoutRight)
        return ComputeAutoFontSize(measurer, record, static_cast<int>(surfaceWidth * room), surfaceHeight);
    return ComputeAutoFontSize(measurer, record, surfaceWidth, surfaceHeight);
}

} // namespace kavrel
