/*
 * Checks RenderFrameOnPage and DrawPage against a RecordingSink, with FakeMeasurer supplying exact
 * widths. Tests cover the pixel geometry of shapes at a given dpi, text sizes for fixed and
 * automatic frames, pictures, and the order in which frames are drawn. OnPage puts one frame in
 * slot 12 and renders it. It also checks that the reported size is three times the frame's
 * millimetres. Expected coordinates are frame millimetres plus any offset, times 0.03937 × dpi.
 */
#include "document/frametable.h"
#include "render/frameoptions.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "renderfakes.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::FakeMeasurer;
using test::RecordingSink;

constexpr int kSlot = 12;

// The shape type travels in FontName and its line width in millimetres in FontSize.
FrameRecord ShapeFrame(const QString& type, float lineMm, int left, int top, int width, int height)
{
    FrameRecord r;
    r.Text = ShapeMarkerText(kSlot, 5.0);
    r.FontName = type;
    r.FontSize = lineMm;
    r.LeftMm = static_cast<std::int16_t>(left);
    r.TopMm = static_cast<std::int16_t>(top);
    r.WidthMm = static_cast<std::int16_t>(width);
    r.HeightMm = static_cast<std::int16_t>(height);
    r.InUse = true;
    return r;
}

RecordingSink OnPage(const FrameRecord& r, double dpi, FakeMeasurer& m, float offsetX = 0, float offsetY = 0,
    const QImage& picture = QImage())
{
    Document doc;
    doc.Frames[kSlot] = r;
    doc.Frames.FramePicture(kSlot) = picture;
    RecordingSink sink;
    int w = 0;
    int h = 0;
    RenderFrameOnPage(sink, dpi, doc, kSlot, w, h, offsetX, offsetY, m);
    // The reported width and height are three per millimetre whatever the dpi.
    EXPECT_EQ(w, r.WidthMm * 3);
    EXPECT_EQ(h, r.HeightMm * 3);
    return sink;
}

TEST(PageRenderer, RectangleAt600Dpi)
{
    FakeMeasurer m;
    const RecordingSink s = OnPage(ShapeFrame(kShapeRectangle, 1, 0, 0, 10, 10), 600, m);
    // A 10 mm square with a 1 mm line: each corner is inset by half the line, so the stroke's
    // outer edge lies on the frame.
    ASSERT_EQ(s.Boxes.size(), 1u);
    EXPECT_EQ(s.Boxes[0].Pen.Width, 24);                // 23.62
    EXPECT_EQ(s.Boxes[0].From, QPointF(12, 12));        // 0.5 mm = 11.81
    EXPECT_EQ(s.Boxes[0].To, QPointF(224, 224));        // 9.5 mm = 224.41
}

TEST(PageRenderer, RoundedRectangleAt600DpiHasNoExtraPixel)
{
    FakeMeasurer m;
    // Each edge is its millimetre position rounded: 40 mm is 944.88, so 945; 35 mm is 826.77, so
    // 827. Nothing is added to the right or bottom edge, and a zero line width still gives a
    // one-pixel pen.
    const RecordingSink s = OnPage(ShapeFrame(kShapeRoundedRectangle, 0, 10, 20, 30, 15), 600, m);
    ASSERT_EQ(s.RoundBoxes.size(), 1u);
    const auto& b = s.RoundBoxes[0];
    EXPECT_EQ(b.Left, 236);
    EXPECT_EQ(b.Top, 472);
    EXPECT_EQ(b.Right, 945);
    EXPECT_EQ(b.Bottom, 827);
    EXPECT_EQ(b.CornerWidth, 236);
    EXPECT_EQ(b.CornerHeight, 236);
    EXPECT_EQ(b.Pen.Width, 1);
}

TEST(PageRenderer, EllipseDiamondAndOffsets)
{
    FakeMeasurer m;
    // Pixels per millimetre at 300 dpi, about 11.81.
    const double k = 0.03937 * 300;
    RecordingSink s = OnPage(ShapeFrame(kShapeEllipse, 1, 10, 10, 30, 20), 300, m, 1.5f, -2);
    ASSERT_EQ(s.Ellipses.size(), 1u);
    // Frame centre (25, 20) plus offsets (1.5, −2) gives (26.5, 18). The radii are the half-sizes
    // 15 and 10, less half the 1 mm line.
    EXPECT_NEAR(s.Ellipses[0].Centre.x(), 26.5 * k, 1e-9);
    EXPECT_NEAR(s.Ellipses[0].Centre.y(), 18 * k, 1e-9);
    EXPECT_NEAR(s.Ellipses[0].RadiusX, 14.5 * k, 1e-9);
    EXPECT_NEAR(s.Ellipses[0].RadiusY, 9.5 * k, 1e-9);
    EXPECT_EQ(s.Ellipses[0].Pen.Width, 12);   // 11.81

    // A 2 mm wide frame with a 2 mm line leaves a zero horizontal radius, and nothing is drawn.
    s = OnPage(ShapeFrame(kShapeEllipse, 2, 10, 10, 2, 20), 300, m);
    EXPECT_EQ(s.ShapeCount(), 0u);

    s = OnPage(ShapeFrame(kShapeDiamond, 2, 10, 10, 30, 20), 300, m);
    ASSERT_EQ(s.Polygons.size(), 1u);
    const auto& p = s.Polygons[0].Points;
    // Frame 10–40 by 10–30 mm with a 2 mm line: each vertex is pulled 1 mm inward from the middle
    // of its edge.
    EXPECT_EQ(p[0], QPoint(qRound(25 * k), qRound(11 * k)));   // top, inset by half the line
    EXPECT_EQ(p[1], QPoint(qRound(39 * k), qRound(20 * k)));
    EXPECT_EQ(p[2], QPoint(qRound(25 * k), qRound(29 * k)));
    EXPECT_EQ(p[3], QPoint(qRound(11 * k), qRound(20 * k)));

    // An unrecognised shape type draws nothing at all.
    s = OnPage(ShapeFrame(QStringLiteral("星"), 1, 10, 10, 30, 20), 300, m);
    EXPECT_EQ(s.ShapeCount(), 0u);
}

TEST(PageRenderer, FontSizesOnPaper)
{
    FakeMeasurer m;
    FrameRecord r;
    r.Text = QStringLiteral("abc");
    r.FontName = QStringLiteral("IPAMincho");
    r.FontSize = 10.5f;
    r.WidthMm = 40;
    r.HeightMm = 10;
    r.InUse = true;
    r.Style = LayoutRight;
    // Fixed: drawn at FontSize, measured at the zoom-1 canvas size.
    RecordingSink s = OnPage(r, 600, m);
    ASSERT_EQ(s.Texts.size(), 1u);
    EXPECT_EQ(s.Texts[0].Font.PointSize, 10.5);
    // The last measurement shows the canvas size used for measuring, not the printed 10.5.
    EXPECT_NEAR(m.Calls.back().Size, 10.5 * 630.0 / 794.0, 1e-5);

    // Automatic: the canvas size 15.87 of the zoom-1 surface prints at about 20 points.
    m.Override = [](const QString&, double size) {
        // Only the 48-point trial reports a wide line, 4800 by 10. Every other size reports size ×
        // 100 wide and 1 high.
        return size == 48 ? QSizeF(4800, 10) : QSizeF(size * 100, 1);
    };
    r.FontSize = 0;
    r.FlagText = WithFrameOptions(QString(), {false, false, true});   // shrinks rather than narrows
    r.WidthMm = 529;   // 1587 pixels: 48 x 1587 / 4800 = 15.87
    s = OnPage(r, 600, m);
    ASSERT_EQ(s.Texts.size(), 1u);
    // The printed size is the canvas size divided by the same 630/794 factor used for fixed sizes.
    EXPECT_NEAR(s.Texts[0].Font.PointSize, 15.87 / (630.0 / 794.0), 1e-4);
    EXPECT_NEAR(s.Texts[0].Font.PointSize, 20.0, 0.01);
}

TEST(PageRenderer, PictureStretchedOverTheFrame)
{
    FakeMeasurer m;
    FrameRecord r;
    r.Text = PictureMarker(kSlot);
    r.LeftMm = 10;
    r.TopMm = 20;
    r.WidthMm = 30;
    r.HeightMm = 40;
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Offsets of −2, −2 move the target from (10, 20) to (8, 18) mm. The 64 × 32 image is
    // stretched over 30 × 40 mm, ignoring its proportions.
    const RecordingSink s = OnPage(r, 200, m, -2, -2, picture);
    ASSERT_EQ(s.Pictures.size(), 1u);
    const double k = 0.03937 * 200;
    EXPECT_EQ(s.Pictures[0].Size, QSize(64, 32));
    EXPECT_NEAR(s.Pictures[0].Target.left(), 8 * k, 1e-9);
    EXPECT_NEAR(s.Pictures[0].Target.top(), 18 * k, 1e-9);
    EXPECT_NEAR(s.Pictures[0].Target.width(), 30 * k, 1e-9);
    EXPECT_NEAR(s.Pictures[0].Target.height(), 40 * k, 1e-9);
}

TEST(PageRenderer, DrawingOrderIsZOrderOfFramesInUse)
{
    Document doc;
    // Slot 3 on top, then slot 40, slot 1 at the bottom; slot 2 not in use.
    doc.Frames[3].InUse = true;
    doc.Frames[40].InUse = true;
    doc.Frames[1].InUse = true;
    doc.Frames[2].InUse = false;
    // Taking slot 52's Z order lifts slot 3 above every slot in use.
    std::swap(doc.Frames[3].ZOrder, doc.Frames[52].ZOrder);
    std::swap(doc.Frames[1].ZOrder, doc.Frames[2].ZOrder);   // slot 1 at 2, slot 2 at 1
    // Only frames in use are listed, from the bottom of the Z order upward.
    EXPECT_EQ(PageDrawingOrder(doc.Frames), (std::vector<int>{1, 40, 3}));

    // The page draws them in that order.
    for (int slot : {1, 3, 40}) {
        doc.Frames[slot].Text = QStringLiteral("slot") + QString::number(slot);
        doc.Frames[slot].FontSize = 10;
    }
    // Slot 2 has text but is not in use, so its text must not appear among the drawn strings.
    doc.Frames[2].Text = QStringLiteral("unused");
    FakeMeasurer m;
    RecordingSink sink;
    DrawPage(sink, 96, doc, 0, 0, m);
    QStringList drawn;
    // Empty strings are dropped, leaving only the frames that carry text.
    for (const auto& t : sink.VisibleTexts())
        drawn << t.String;
    EXPECT_EQ(drawn, (QStringList{"slot1", "slot40", "slot3"}));
}

} // namespace
} // namespace kavrel
