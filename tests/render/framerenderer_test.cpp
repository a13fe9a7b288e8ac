#include "document/frametable.h"
#include "editor/framesurface.h"
#include "render/framerenderer.h"
#include "render/textlayout.h"

#include "renderfakes.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::FakeMeasurer;
using test::RecordingSink;

constexpr int kSlot = 7;

FrameRecord ShapeFrame(const QString& type, float lineMm, int style = 0, int widthMm = 30, int heightMm = 20)
{
    FrameRecord r;
    r.Text = ShapeMarkerText(kSlot, 5.0);
    r.FontName = type;
    r.FontSize = lineMm;
    r.Style = static_cast<std::int16_t>(style);
    r.WidthMm = static_cast<std::int16_t>(widthMm);
    r.HeightMm = static_cast<std::int16_t>(heightMm);
    r.LeftMm = 4;
    r.TopMm = 6;
    r.Color = 0x0000FF;
    r.InUse = true;
    return r;
}

struct Drawn {
    RecordingSink Sink;
    FrameSurface Surface;
    FrameRecord Record;
    int Width = 0;
    int Height = 0;
};

Drawn Render(FrameRecord r, int canvasScale, int surfaceIndex = kSlot, int width = 0, int height = 0,
    const QImage* work = nullptr)
{
    Drawn d;
    FakeMeasurer m;
    d.Record = r;
    d.Width = width;
    d.Height = height;
    if (width != 0 || height != 0)
        d.Surface.Resize(width, height);
    CanvasContext canvas{canvasScale, work, &m, &d.Sink};
    ApplyFrameLayout(d.Record, RenderFrame(d.Surface, surfaceIndex, d.Record, kSlot, canvas, d.Width, d.Height));
    return d;
}

TEST(FrameRenderer, RectangleInsetByHalfThePen)
{
    const struct {
        float lineMm;
        int canvasScale;
        int pen;
        QPointF from, to;
    } cases[] = {
        {0, 3, 1, {0, 0}, {89, 59}},       // B 0 (0.5 to even), m 1
        {0.5f, 3, 2, {1, 1}, {89, 59}},    // 1.5 -> 2: B 1, m 0
        {1, 3, 3, {2, 2}, {87, 57}},       // B 2 (1.5 to even), m 1
        {0.5f, 9, 4, {2, 2}, {268, 178}},  // 4.5 -> 4 at zoom 3
        {0.1f, 3, 1, {0, 0}, {89, 59}},    // 0.3 -> 0: never below one pixel
    };
    for (const auto& c : cases) {
        const Drawn d = Render(ShapeFrame(kShapeRectangle, c.lineMm), c.canvasScale);
        ASSERT_EQ(d.Sink.Boxes.size(), 1u) << c.lineMm;
        EXPECT_EQ(d.Sink.Boxes[0].Pen.Width, c.pen) << c.lineMm;
        EXPECT_EQ(d.Sink.Boxes[0].From, c.from) << c.lineMm;
        EXPECT_EQ(d.Sink.Boxes[0].To, c.to) << c.lineMm;
    }
}

TEST(FrameRenderer, FillAndColour)
{
    Drawn d = Render(ShapeFrame(kShapeRectangle, 0, 1), 3);
    ASSERT_EQ(d.Sink.Boxes.size(), 1u);
    EXPECT_TRUE(d.Sink.Boxes[0].Pen.Filled);
    EXPECT_EQ(d.Sink.Boxes[0].Pen.Color, qRgb(255, 0, 0));   // 0x0000FF is red
    d = Render(ShapeFrame(kShapeRectangle, 0, 0), 3);
    EXPECT_FALSE(d.Sink.Boxes[0].Pen.Filled);
}

TEST(FrameRenderer, RoundedRectangleCorner)
{
    Drawn d = Render(ShapeFrame(kShapeRoundedRectangle, 0), 3);
    ASSERT_EQ(d.Sink.RoundBoxes.size(), 1u);
    const auto& box = d.Sink.RoundBoxes[0];
    EXPECT_EQ(box.Left, 0);
    EXPECT_EQ(box.Top, 0);
    EXPECT_EQ(box.Right, 90);    // SW - B - m + 1
    EXPECT_EQ(box.Bottom, 60);
    EXPECT_EQ(box.CornerWidth, 30);
    EXPECT_EQ(box.CornerHeight, 30);

    FrameRecord r = ShapeFrame(kShapeRoundedRectangle, 1);
    r.Text = ShapeMarkerPrefix(kSlot) + QStringLiteral("<ROUND=002.5>");
    d = Render(r, 6);   // 180 x 120, pen 6: B 3, m 0
    ASSERT_EQ(d.Sink.RoundBoxes.size(), 1u);
    EXPECT_EQ(d.Sink.RoundBoxes[0].Left, 3);
    EXPECT_EQ(d.Sink.RoundBoxes[0].Right, 178);
    EXPECT_EQ(d.Sink.RoundBoxes[0].Bottom, 118);
    EXPECT_EQ(d.Sink.RoundBoxes[0].CornerWidth, 30);

    for (const QString& tail : {QStringLiteral("<Round=abc>"), QString()}) {
        r.Text = ShapeMarkerPrefix(kSlot) + tail;
        d = Render(r, 3);
        EXPECT_EQ(d.Sink.ShapeCount(), 0u) << tail.toStdString();
    }
}

TEST(FrameRenderer, EllipseRadiiAndTheZeroWidthCase)
{
    Drawn d = Render(ShapeFrame(kShapeEllipse, 1), 3);   // 90 x 60, pen 3
    ASSERT_EQ(d.Sink.Ellipses.size(), 1u);
    EXPECT_EQ(d.Sink.Ellipses[0].Centre, QPointF(45, 30));
    EXPECT_EQ(d.Sink.Ellipses[0].RadiusX, 43.5);
    EXPECT_EQ(d.Sink.Ellipses[0].RadiusY, 28.5);
    EXPECT_EQ(d.Sink.Ellipses[0].Pen.Width, 3);
    // A 1 mm frame with a 1 mm line: the drawable width equals the pen.
    d = Render(ShapeFrame(kShapeEllipse, 1, 0, 1, 20), 3);
    EXPECT_EQ(d.Sink.ShapeCount(), 0u);
}

TEST(FrameRenderer, DiamondPointsRoundToWholePixels)
{
    const Drawn d = Render(ShapeFrame(kShapeDiamond, 0, 0, 31, 21), 3);   // 93 x 63, B 0, m 1
    ASSERT_EQ(d.Sink.Polygons.size(), 1u);
    const auto& p = d.Sink.Polygons[0].Points;
    // 46.5 and 31.5 go to the even neighbours 46 and 32.
    EXPECT_EQ(p[0], QPoint(46, 0));
    EXPECT_EQ(p[1], QPoint(92, 32));
    EXPECT_EQ(p[2], QPoint(46, 62));
    EXPECT_EQ(p[3], QPoint(0, 32));
}

TEST(FrameRenderer, UnknownShapeTypeLeavesTheSurfaceCleared)
{
    const Drawn d = Render(ShapeFrame(QStringLiteral("星"), 1), 3);
    EXPECT_EQ(d.Sink.ShapeCount(), 0u);
    EXPECT_TRUE(d.Sink.Texts.empty());
}

TEST(FrameRenderer, SurfacePlacementSizeAndVisibility)
{
    FrameRecord r = ShapeFrame(kShapeRectangle, 0);
    Drawn d = Render(r, 6);
    EXPECT_EQ(d.Width, 180);
    EXPECT_EQ(d.Height, 120);
    EXPECT_EQ(d.Surface.Width(), 180);
    EXPECT_EQ(d.Surface.Height(), 120);
    EXPECT_EQ(d.Surface.Left, 24);
    EXPECT_EQ(d.Surface.Top, 36);
    EXPECT_TRUE(d.Surface.Visible);
    r.InUse = false;
    EXPECT_FALSE(Render(r, 6).Surface.Visible);

    // The drag ghost keeps the caller's size, takes the frame's place and visibility, and
    // lays out in the box it is given.
    r.InUse = true;
    d = Render(r, 3, 0, 120, 45);
    EXPECT_EQ(d.Surface.Width(), 120);
    EXPECT_EQ(d.Surface.Height(), 45);
    EXPECT_EQ(d.Surface.Left, 12);
    EXPECT_EQ(d.Surface.Top, 18);
    EXPECT_TRUE(d.Surface.Visible);
    ASSERT_EQ(d.Sink.Boxes.size(), 1u);
    EXPECT_EQ(d.Sink.Boxes[0].To, QPointF(119, 44));
}

QImage SolidPicture(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(FrameRenderer, PictureFitsItsProportionsAndWritesThemBack)
{
    FrameRecord r;
    r.Text = PictureMarker(kSlot);
    r.WidthMm = 50;
    r.HeightMm = 50;
    r.InUse = true;
    const QImage work = SolidPicture(200, 100, qRgb(255, 0, 0));

    // Own surface: at the size the page gives it, 150 x 75, which the record takes.
    Drawn d = Render(r, 3, kSlot, 0, 0, &work);
    ASSERT_EQ(d.Sink.Pictures.size(), 1u);
    EXPECT_EQ(d.Sink.Pictures[0].Size, QSize(200, 100));
    EXPECT_EQ(d.Sink.Pictures[0].Target, QRectF(0, 0, 150, 75));
    EXPECT_EQ(d.Record.WidthMm, 50);
    EXPECT_EQ(d.Record.HeightMm, 25);

    // Drag ghost: drawn at the fitted size.
    d = Render(r, 3, 0, 150, 150, &work);
    ASSERT_EQ(d.Sink.Pictures.size(), 1u);
    EXPECT_EQ(d.Sink.Pictures[0].Target, QRectF(0, 0, 150, 75));
    EXPECT_EQ(d.Record.HeightMm, 25);

    // A tall box: the height decides.
    EXPECT_EQ(FitPictureBox(300, 100, 200, 100), QSize(200, 100));
    EXPECT_EQ(FitPictureBox(90, 60, 100, 200), QSize(30, 60));

    // Without a picture nothing is drawn and the record keeps its size.
    d = Render(r, 3, kSlot, 0, 0, nullptr);
    EXPECT_TRUE(d.Sink.Pictures.empty());
    EXPECT_EQ(d.Record.HeightMm, 50);
}

TEST(FrameRenderer, TextDrawnAtTheCanvasSize)
{
    FrameRecord r;
    r.Text = QStringLiteral("abc");
    r.FontName = QStringLiteral("ＭＳ 明朝");
    r.FontSize = 10.5f;
    r.Bold = true;
    r.Color = 0xFF0000;
    r.WidthMm = 40;
    r.HeightMm = 10;
    Drawn d = Render(r, 6);
    ASSERT_EQ(d.Sink.Texts.size(), 1u);
    EXPECT_NEAR(d.Sink.Texts[0].Font.PointSize, 16.66, 0.005);
    EXPECT_EQ(d.Sink.Texts[0].Font.Face, QStringLiteral("ＭＳ 明朝"));
    EXPECT_TRUE(d.Sink.Texts[0].Font.Bold);
    EXPECT_EQ(d.Sink.Texts[0].Color, qRgb(0, 0, 255));

    // An automatic size follows the surface at every zoom.
    r.FontSize = 0;
    r.Style = LayoutCenter;
    const double atZoom1 = Render(r, 3).Sink.Texts.at(0).Font.PointSize;
    const double atZoom3 = Render(r, 9).Sink.Texts.at(0).Font.PointSize;
    EXPECT_GT(atZoom1, 1);
    EXPECT_NEAR(atZoom3, 3 * atZoom1, 0.05);
}

TEST(FrameRenderer, FitCheckGrowsTheFrameToWholeMillimetres)
{
    FakeMeasurer m;
    m.LineWidths = {{"wide line", 100}};   // on a 30 x 5 mm frame (90 x 15) at zoom 1
    FrameRecord r;
    r.Text = QStringLiteral("wide line\r\nx");
    r.FontSize = 12;
    r.WidthMm = 30;
    r.HeightMm = 5;
    r.InUse = true;
    r.Style = LayoutRight;
    RecordingSink sink;
    FrameSurface surface;
    CanvasContext canvas{3, nullptr, &m, &sink};
    int w = 0;
    int h = 0;
    ApplyFrameLayout(r, RenderFrame(surface, kSlot, r, kSlot, canvas, w, h));
    const double lines = 2 * m.HeightPerPoint * FixedCanvasFontSize(r, 3);   // 23.8 pixels
    EXPECT_EQ(r.WidthMm, 34);    // 100 / 3 = 33.3
    EXPECT_EQ(r.HeightMm, static_cast<int>(std::ceil(lines / 3)));
    EXPECT_EQ(surface.Width(), 102);
    EXPECT_EQ(surface.Height(), r.HeightMm * 3);
    // The layout works in the frame as the page lays it out, as every later drawing does.
    EXPECT_EQ(w, 102);
    EXPECT_EQ(h, r.HeightMm * 3);
    ASSERT_EQ(sink.Texts.size(), 2u);
    EXPECT_EQ(sink.Texts[0].At.x(), 2);

    // It never shrinks a frame, and leaves alone the automatic size, distributed text and
    // the drag ghost.
    const auto grows = [&](FrameRecord f, int surfaceIndex) {
        FrameSurface s;
        FrameRecord before = f;
        int sw = 0;
        int sh = 0;
        ApplyFrameLayout(f, RenderFrame(s, surfaceIndex, f, kSlot, canvas, sw, sh));
        return f.WidthMm != before.WidthMm || f.HeightMm != before.HeightMm;
    };
    FrameRecord fits = r;
    fits.Text = QStringLiteral("x");
    fits.WidthMm = 200;
    fits.HeightMm = 100;
    EXPECT_FALSE(grows(fits, kSlot));
    FrameRecord too = r;
    too.WidthMm = 30;
    too.HeightMm = 5;
    EXPECT_TRUE(grows(too, kSlot));
    EXPECT_FALSE(grows(too, 0));
    FrameRecord automatic = too;
    automatic.FontSize = 0;
    EXPECT_FALSE(grows(automatic, kSlot));
    FrameRecord spread = too;
    spread.Style = LayoutDistributed;
    EXPECT_FALSE(grows(spread, kSlot));
}

// Real painting: the surface's pixels.
TEST(FrameRenderer, PaintsOnTheRetainedImage)
{
    const QRgb back = RgbFromColorValue(kShapePictureFrameColor);
    const QRgb red = qRgb(255, 0, 0);
    const auto paint = [](FrameRecord r, FrameSurface& s) {
        int w = 0;
        int h = 0;
        RenderFrame(s, kSlot, r, kSlot, CanvasContext{3, nullptr, nullptr, nullptr}, w, h);
    };
    FrameSurface s;
    s.BackColor = kShapePictureFrameColor;

    // A one-pixel outline runs along the outermost pixels of the 90 x 60 surface.
    paint(ShapeFrame(kShapeRectangle, 0), s);
    ASSERT_EQ(s.Image.size(), QSize(90, 60));
    for (QPoint p : {QPoint(0, 30), QPoint(89, 30), QPoint(45, 0), QPoint(45, 59), QPoint(0, 0), QPoint(89, 59)})
        EXPECT_EQ(s.Image.pixel(p), red) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(1, 30), QPoint(88, 30), QPoint(45, 1), QPoint(45, 58)})
        EXPECT_EQ(s.Image.pixel(p), back) << p.x() << "," << p.y();

    // A two-pixel pen covers the two outermost pixels on every side.
    paint(ShapeFrame(kShapeRectangle, 0.5f), s);
    for (QPoint p : {QPoint(0, 30), QPoint(1, 30), QPoint(88, 30), QPoint(89, 30), QPoint(45, 58), QPoint(45, 59)})
        EXPECT_EQ(s.Image.pixel(p), red) << p.x() << "," << p.y();
    EXPECT_EQ(s.Image.pixel(2, 30), back);

    // Filled.
    paint(ShapeFrame(kShapeRectangle, 0, 1), s);
    EXPECT_EQ(s.Image.pixel(45, 30), red);

    // Clearing puts back the held picture under what is drawn.
    s.HeldPicture = SolidPicture(10, 10, qRgb(0, 255, 0));
    paint(ShapeFrame(QStringLiteral("none"), 0), s);
    EXPECT_EQ(s.Image.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(s.Image.pixel(20, 20), back);
}

TEST(FrameRenderer, PaintedPictureFillsTheSurfaceOrTheFittedGhost)
{
    FrameRecord r;
    r.Text = PictureMarker(kSlot);
    r.WidthMm = 50;
    r.HeightMm = 50;
    const QImage work = SolidPicture(200, 100, qRgb(255, 0, 0));
    FrameSurface own;
    int w = 0;
    int h = 0;
    FrameRecord copy = r;
    ApplyFrameLayout(copy, RenderFrame(own, kSlot, copy, kSlot, CanvasContext{3, &work, nullptr, nullptr}, w, h));
    EXPECT_EQ(own.Image.pixel(149, 149), qRgb(255, 0, 0));

    FrameSurface ghost;
    ghost.BackColor = kGhostColor;
    ghost.Resize(150, 150);
    w = 150;
    h = 150;
    copy = r;
    ApplyFrameLayout(copy, RenderFrame(ghost, 0, copy, kSlot, CanvasContext{3, &work, nullptr, nullptr}, w, h));
    EXPECT_EQ(ghost.Image.pixel(149, 74), qRgb(255, 0, 0));
    EXPECT_EQ(ghost.Image.pixel(10, 100), RgbFromColorValue(kGhostColor));
}

// The surface keeps its pixels in one buffer across sizes (zooming back in reuses it): what was
// drawn stays at the top left through every change of size, as with a fresh image each time, and
// an image someone took of the surface never changes behind their back.
TEST(FrameSurfaceBuffer, ResizingKeepsWhatWasDrawnAndLeavesOutsideCopiesAlone)
{
    const auto pattern = [](QImage& image, int seed) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x ^ y) & 255));
    };
    FrameSurface surface;
    surface.BackColor = 0x00FF00;   // 0xBBGGRR: green
    QImage expected;
    const auto resize = [&](int width, int height) {
        surface.Resize(width, height);
        QImage model(width, height, QImage::Format_RGB32);
        model.fill(qRgb(0, 255, 0));
        QPainter painter(&model);
        painter.drawImage(QPoint(0, 0), expected);
        painter.end();
        expected = model;
    };
    const struct {
        int width, height;
        bool draw;
    } steps[] = {
        {40, 30, true},   // first buffer
        {160, 120, true}, // grows past it: a new buffer
        {40, 30, false},  // shorter rows inside the buffer
        {100, 60, false}, // longer rows again, still inside it
        {100, 20, true},  // fewer rows
        {30, 90, false},  // narrower and taller
        {0, 0, false},    // no area
        {50, 50, true},   // back from nothing
        {170, 10, false}, // past the buffer again
    };
    int seed = 0;
    for (const auto& step : steps) {
        resize(step.width, step.height);
        ASSERT_EQ(surface.Image.size(), expected.size()) << step.width << "x" << step.height;
        EXPECT_EQ(surface.Image.convertToFormat(QImage::Format_RGB32), expected) << step.width << "x" << step.height;
        if (step.draw && !surface.Image.isNull()) {
            pattern(surface.Image, ++seed);
            pattern(expected, seed);
        }
    }

    // A copy taken of the surface keeps its pixels through a smaller size, a clear and drawing.
    const QImage taken = surface.Image;
    const QImage takenPixels = taken.copy();
    resize(20, 10);
    surface.Clear();
    pattern(surface.Image, 99);
    resize(170, 10);
    surface.Clear();
    EXPECT_EQ(taken, takenPixels);
}

} // namespace
} // namespace kavrel
