#pragma once

#include "document/framerecord.h"
#include "render/fonts.h"

#include <QSizeF>
#include <QString>

class QImage;

namespace kavrel {

// Canvas font sizes are paper sizes scaled by this: the canvas's 3 pixels per millimetre at
// zoom 1 against the 96-dpi screen's 794 pixels for 210 mm.
constexpr double kCanvasFontRatio = 630.0 / 794.0;
inline double CanvasFontRatio() { return kCanvasFontRatio; }

// Measures text for layout. Every layout decision goes through one of these, so that a test can
// put exact numbers in place of a font.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width of the widest line and height of all lines of text (lines break at "\r\n"),
    // in pixels at 96 dots per inch. An empty text is one empty line.
    virtual QSizeF Measure(const QString& text, const FontSpec& font) = 0;
};

// The fixed 96-dpi measuring device (an image of 3780 dots per metre): text measures the same
// on every display, in tests and in batch runs.
const QImage& MeasuringDevice();

// Measures with real fonts on the measuring device.
class FontTextMeasurer : public TextMeasurer {
public:
    QSizeF Measure(const QString& text, const FontSpec& font) override;

private:
    // The last text measured, in the reference font's units.
    QFont lastFont_;
    QString lastText_;
    qreal lastWidest_ = 0;
    int lastLines_ = 0;
};

// The program's one real measurer.
TextMeasurer& SharedTextMeasurer();

// Text in the frame's face and styles at size points.
QSizeF MeasureText(TextMeasurer& measurer, const QString& text, const FrameRecord& record, double size);

// The canvas size of a frame with a fixed FontSize at the given CanvasScale.
float FixedCanvasFontSize(const FrameRecord& record, int canvasScale);

// The automatic canvas font size of the frame's whole Text for a surface of the given size.
float ComputeAutoFontSize(TextMeasurer& measurer, const FrameRecord& record, int surfaceWidth, int surfaceHeight);

// FixedCanvasFontSize when FontSize is greater than 0, ComputeAutoFontSize otherwise.
float CanvasFontSize(TextMeasurer& measurer, const FrameRecord& record, int canvasScale, int surfaceWidth,
    int surfaceHeight);

} // namespace kavrel
