/*
 * Computes the size a frame settles on at a canvas scale and writes it into the document.
 * LayoutFrame chooses by frame kind: a picture frame takes its fitted picture box converted back
 * to millimetres, a left, centred or right text of a fixed size goes through GrowTextToFit, and
 * every other frame gets an unsized layout. ApplyLayoutRule runs LayoutFrame on one slot, and
 * ApplyFrameLayout writes the result and reports whether the record changed.
 */
#include "render/framefit.h"

#include "common/numbers.h"
#include "render/framerenderer.h"
#include "render/textlayout.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

bool ApplyFrameLayout(FrameRecord& record, const FrameLayout& layout)
{
    // An unsized layout, or one equal to the record's current size, leaves the record alone and
    // returns false, so callers can tell when a real change happened.
    if (!layout.Sized || (record.WidthMm == layout.WidthMm && record.HeightMm == layout.HeightMm))
        return false;
    record.WidthMm = layout.WidthMm;
    record.HeightMm = layout.HeightMm;
    return true;
}

FrameLayout GrowTextToFit(const FrameRecord& record, int canvasScale, int boxWidth, int boxHeight, double size,
    TextMeasurer& measurer)
{
    // A non-positive canvasScale is rejected here because it is the divisor that turns pixels into
    // millimetres below.
    if (record.FontSize == 0 || record.Text.isEmpty() || canvasScale <= 0)
        return {};
    const QSizeF measured = MeasureText(measurer, record.Text, record, size);
    if (measured.width() <= boxWidth && measured.height() <= boxHeight)
        return {};
    // Rounds up to whole millimetres and never shrinks. For example, 100.5 pixels at scale 3 gives
    // ceil(33.5) = 34 mm, but a record already 40 mm wide stays 40.
    const auto wholeMm = [canvasScale](double pixels, std::int16_t current) {
        return std::max(current, ClampToInt16(std::ceil(pixels / canvasScale)));
    };
    const std::int16_t widthMm = wholeMm(measured.width(), record.WidthMm);
    const std::int16_t heightMm = wholeMm(measured.height(), record.HeightMm);
    // The box may differ from the record's size, so the text can overflow while neither dimension
    // grows; that case returns an unsized layout rather than one equal to the record.
    if (widthMm == record.WidthMm && heightMm == record.HeightMm)
        return {};
    return {true, widthMm, heightMm};
}

FrameLayout LayoutFrame(const FrameRecord& record, int slot, const QImage& picture, int canvasScale,
    TextMeasurer& measurer)
{
    const int cs = canvasScale;
    // The surface a frame is drawn on: its record's size, never negative.
    const int width = std::max(0, record.WidthMm * cs);
    const int height = std::max(0, record.HeightMm * cs);
    switch (FrameKindOf(record, slot)) {
    case FrameKindValue::Picture: {
        const QSize fitted = FitPictureBox(width, height, picture.width(), picture.height());
        // Without a picture to show the record keeps its size.
        if (fitted.isEmpty() || cs <= 0)
            return {};
        // Fitted pixels go back to millimetres rounded to nearest. For example, 150 x 100 pixels
        // at scale 3 gives 50 x 33 mm, since 33.33 rounds down.
        return {true, RoundToInt16(static_cast<double>(fitted.width()) / cs),
            RoundToInt16(static_cast<double>(fitted.height()) / cs)};
    }
    case FrameKindValue::Shape:
        return {};
    case FrameKindValue::Text:
        break;
    }
    // Only a fixed size can outgrow its frame; an automatic one is measured to fit.
    if (record.Style < LayoutLeft || record.Style > LayoutRight || record.FontSize == 0 || record.Text.isEmpty())
        return {};
    // The font size is worked out for the box at this scale before measuring, so growth is judged
    // at the size the text is actually laid out at.
    const double size = CanvasFontSize(measurer, record, cs, width, height);
    return GrowTextToFit(record, cs, width, height, size, measurer);
}

bool ApplyLayoutRule(Document& doc, int slot, int canvasScale, TextMeasurer& measurer)
{
    FrameRecord& record = doc.Frames[slot];
    // slot must index doc.Frames. The record is modified in place through the reference.
    return ApplyFrameLayout(record, LayoutFrame(record, slot, doc.Frames.FramePicture(slot), canvasScale, measurer));
}

} // namespace kavrel
