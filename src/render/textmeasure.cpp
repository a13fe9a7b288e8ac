#include "render/textmeasure.h"

#include "common/numbers.h"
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
    while (measured.width() > sw) {
        s = StepDown(s);
        if (s < 1) {
            s = 1;
            break;
        }
        measured = MeasureText(measurer, record.Text, record, s);
    }
    while (measured.height() > sh) {
        s = StepDown(s);
        if (s < 1) {
            s = 1;
            break;
        }
        measured = MeasureText(measurer, record.Text, record, s);
    }
    return s;
}

float CanvasFontSize(TextMeasurer& measurer, const FrameRecord& record, int canvasScale, int surfaceWidth,
    int surfaceHeight)
{
    if (record.FontSize > 0)
        return FixedCanvasFontSize(record, canvasScale);
    if (IsVerticalLayout(record.Style))
        return ComputeVerticalAutoFontSize(record, surfaceWidth, surfaceHeight);
    return ComputeAutoFontSize(measurer, record, surfaceWidth, surfaceHeight);
}

} // namespace kavrel
