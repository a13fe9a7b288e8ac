#include "document/frametable.h"
#include "editor/framesurface.h"
#include "render/framerenderer.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "renderfakes.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::FakeMeasurer;
using test::RecordingSink;

constexpr int kSlot = 5;

FrameRecord TextFrame(const QString& text, int style, int widthMm = 30, int heightMm = 20)
{
    FrameRecord r;
    r.Text = text;
    r.FontName = QStringLiteral("IPAPGothic");
    r.FontSize = 12;
    r.Style = static_cast<std::int16_t>(style);
    r.WidthMm = static_cast<std::int16_t>(widthMm);
    r.HeightMm = static_cast<std::int16_t>(heightMm);
    r.LeftMm = 10;
    r.TopMm = 20;
    r.InUse = true;
    return r;
}

// Draws the frame on its own surface at the zoom and records what is drawn.
RecordingSink OnSurface(FrameRecord r, FakeMeasurer& m, int canvasScale = 3)
{
    RecordingSink sink;
    FrameSurface surface;
    CanvasContext canvas{canvasScale, nullptr, &m, &sink};
    int w = 0;
    int h = 0;
    RenderFrame(surface, kSlot, r, kSlot, canvas, w, h);
    return sink;
}

// Draws the frame on a page at dpi and records what is drawn.
RecordingSink OnPage(const FrameRecord& r, FakeMeasurer& m, double dpi = 600)
{
    Document doc;
    doc.Frames[kSlot] = r;
    RecordingSink sink;
    int w = 0;
    int h = 0;
    RenderFrameOnPage(sink, dpi, doc, kSlot, w, h, 0, 0, m);
    return sink;
}

double K(double dpi) { return 0.03937 * dpi; }

TEST(TextLayout, CentredLinesOnASurfaceUseWholePixels)
{
    FakeMeasurer m;
    m.LineWidths = {{"a", 41.5}, {"b", 41}, {"c", 40.5}, {"d", 95}};
    // "d" does not fit 30 mm: the page lays the frame out at 32 mm, W = 96.
    const RecordingSink s = OnSurface(TextFrame("a\r\nb\r\nc\r\nd", LayoutCenter), m);
    ASSERT_EQ(s.Texts.size(), 4u);
    EXPECT_EQ(s.Texts[0].At.x(), 27);   // 54.5 rounds to the even 54
    EXPECT_EQ(s.Texts[1].At.x(), 27);   // 55 halved, fraction dropped
    EXPECT_EQ(s.Texts[2].At.x(), 28);   // 55.5 rounds to 56
    EXPECT_EQ(s.Texts[3].At.x(), 0);    // 1 halved
    // Lines run down by the drawing font's line height.
    const double lineHeight = s.Texts[0].Font.PointSize * s.HeightPerPoint;
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(s.Texts[i].At.y(), i * lineHeight);
}

TEST(TextLayout, CentredLinesOnAPageAreNotRounded)
{
    FakeMeasurer m;
    m.LineWidths = {{"a", 45}, {"b", 41.5}};
    const RecordingSink s = OnPage(TextFrame("a\r\nb", LayoutCenter), m, 600);   // left 10, W 90
    ASSERT_EQ(s.Texts.size(), 2u);
    EXPECT_NEAR(s.Texts[0].At.x(), 17.5 * K(600), 1e-9);
    EXPECT_NEAR(s.Texts[1].At.x(), (10 + 48.5 / 6) * K(600), 1e-9);
    EXPECT_NEAR(s.Texts[0].At.y(), 20 * K(600), 1e-9);
}

TEST(TextLayout, LeftAndRightLines)
{
    FakeMeasurer m;
    m.LineWidths = {{"one", 30}, {"three", 50.5}};
    const FrameRecord left = TextFrame("one\r\nthree", LayoutLeft);
    const FrameRecord right = TextFrame("one\r\nthree", LayoutRight);

    RecordingSink s = OnSurface(left, m);
    ASSERT_EQ(s.Texts.size(), 2u);
    EXPECT_EQ(s.Texts[0].At, QPointF(0, 0));
    EXPECT_EQ(s.Texts[1].At.x(), 0);

    s = OnSurface(right, m);
    ASSERT_EQ(s.Texts.size(), 2u);
    EXPECT_EQ(s.Texts[0].At.x(), 60);
    EXPECT_EQ(s.Texts[1].At.x(), 39.5);

    // On a page: millimetres from the frame's origin; the line height is the page font's, at
    // the paper size 12, not the canvas size the lines were measured at.
    s = OnPage(left, m, 600);
    ASSERT_EQ(s.Texts.size(), 2u);
    EXPECT_NEAR(s.Texts[0].At.x(), 10 * K(600), 1e-9);
    EXPECT_NEAR(s.Texts[1].At.x(), 10 * K(600), 1e-9);
    EXPECT_EQ(s.Texts[0].Font.PointSize, 12);
    EXPECT_NEAR(s.Texts[1].At.y() - s.Texts[0].At.y(), 12 * s.HeightPerPoint, 1e-9);

    s = OnPage(right, m, 600);
    EXPECT_NEAR(s.Texts[1].At.x(), (10 + 39.5 / 3) * K(600), 1e-9);
}

TEST(TextLayout, DistributedSingleLineSpansTheWidthCentredVertically)
{
    FakeMeasurer m;
    const FrameRecord r = TextFrame("ABC", LayoutDistributed);   // 90 x 60
    const RecordingSink s = OnSurface(r, m);
    const auto t = s.VisibleTexts();
    ASSERT_EQ(t.size(), 3u);
    const double size = t[0].Font.PointSize;
    const double lw = 3 * m.WidthPerPoint * size;
    const double lh = m.HeightPerPoint * size;
    const double charWidth = s.WidthPerPoint * size;
    for (const auto& text : t)
        EXPECT_DOUBLE_EQ(text.At.y(), (60 - lh) / 2);
    EXPECT_DOUBLE_EQ(t[0].At.x(), 0);
    EXPECT_DOUBLE_EQ(t[1].At.x(), charWidth + (90 - lw) / 2);
    // The last character ends at the right edge.
    EXPECT_NEAR(t[2].At.x() + charWidth, 90, 1e-9);
}

TEST(TextLayout, DistributedSingleCharacterIsCentred)
{
    FakeMeasurer m;
    m.LineWidths = {{"A", 10}};
    RecordingSink s = OnSurface(TextFrame("A", LayoutDistributed), m);
    auto t = s.VisibleTexts();
    ASSERT_EQ(t.size(), 1u);
    const double lh = m.HeightPerPoint * t[0].Font.PointSize;
    EXPECT_DOUBLE_EQ(t[0].At.x(), 40);
    EXPECT_DOUBLE_EQ(t[0].At.y(), (60 - lh) / 2);

    s = OnPage(TextFrame("A", LayoutDistributed), m, 600);
    t = s.VisibleTexts();
    ASSERT_EQ(t.size(), 1u);
    const double measuredHeight = m.Calls.back().Size * m.HeightPerPoint;   // at the canvas size
    EXPECT_NEAR(t[0].At.x(), (10 + 40.0 / 3) * K(600), 1e-9);
    EXPECT_NEAR(t[0].At.y(), (20 + (60 - measuredHeight) / 6) * K(600), 1e-9);
}

TEST(TextLayout, DistributedEmptyLineTakesNoHeightButAddsItsGap)
{
    FakeMeasurer m;
    const RecordingSink s = OnSurface(TextFrame("AB\r\n\r\nCD", LayoutDistributed), m);
    const auto t = s.VisibleTexts();
    ASSERT_EQ(t.size(), 4u);
    const double lh = m.HeightPerPoint * t[0].Font.PointSize;   // measured and drawn alike here
    const double gap = (60 - 3 * lh) / 2;
    EXPECT_DOUBLE_EQ(t[0].At.y(), 0);
    EXPECT_DOUBLE_EQ(t[2].At.y(), lh + 2 * gap);
    // Two full lines with equal heights: the first starts at the top, but the last does not
    // reach the bottom, because the empty line took no height.
    EXPECT_LT(t[2].At.y() + lh, 60);
}

TEST(TextLayout, DistributedLineWiderThanTheFrameOverlaps)
{
    FakeMeasurer m;
    m.LineWidths = {{"ABCD", 150}};
    const RecordingSink s = OnSurface(TextFrame("ABCD\r\nEF", LayoutDistributed), m);
    const auto t = s.VisibleTexts();
    ASSERT_EQ(t.size(), 6u);
    const double charWidth = s.WidthPerPoint * t[0].Font.PointSize;
    // Step (90 - 150) / 3 = -20 after every character's own width.
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(t[i].At.x(), i * (charWidth - 20), 1e-9);
    EXPECT_LT(t[1].At.x(), charWidth);
}

TEST(TextLayout, PostalCodeCharacters)
{
    const struct {
        const char16_t* text;
        const char16_t* boxes;
    } cases[] = {
        {u"123-4567", u"1234567"},
        {u"１２３－４５６７", u"1234567"},
        {u"12345", u"12345  "},
        {u"123 4567", u"123 456"},
        {u"123ー4567", u"1234567"},
        {u"123―4567", u"1234567"},
        {u"123‐4567", u"1234567"},
        {u"〒1234567", u"〒123456"},
        {u"", u"       "},
        {u"１２３　４５６７", u"123 456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostalCodeCharacters(QString::fromUtf16(c.text)), QString::fromUtf16(c.boxes))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TextLayout, PostalCodeBoxPositions)
{
    const int percent[] = {0, 14, 29, 45, 59, 73, 88};
    for (int box = 1; box <= 7; ++box)
        EXPECT_EQ(PostalBoxPercent(box), percent[box - 1]) << box;

    FakeMeasurer m;
    FrameRecord r = TextFrame("１２３－４５６７", LayoutPostalCode, 48, 10);
    r.LeftMm = 44;
    // Zoom 2: the surface is 288 pixels wide and 1.5 mm is 9 pixels.
    RecordingSink s = OnSurface(r, m, 6);
    ASSERT_EQ(s.Texts.size(), 7u);
    for (int box = 1; box <= 7; ++box) {
        EXPECT_EQ(s.Texts[box - 1].String, QString::number(box));
        EXPECT_DOUBLE_EQ(s.Texts[box - 1].At.x(), percent[box - 1] / 100.0 * 288 + 9);
        EXPECT_EQ(s.Texts[box - 1].At.y(), 0);
    }
    // On a page, in millimetres: box 4 of a 48 mm frame at 44 stands at 67.1 mm.
    s = OnPage(r, m, 1200);
    ASSERT_EQ(s.Texts.size(), 7u);
    EXPECT_NEAR(s.Texts[3].At.x() / K(1200), 67.1, 1e-9);
    for (int box = 1; box <= 7; ++box)
        EXPECT_NEAR(s.Texts[box - 1].At.x() / K(1200), 44 + percent[box - 1] * 0.48 + 1.5, 1e-9);
}

TEST(TextLayout, UnknownStylesAndEmptyTextDrawNothing)
{
    FakeMeasurer m;
    for (int style : {10, -1, 99}) {
        const RecordingSink s = OnSurface(TextFrame("text", style), m);
        EXPECT_TRUE(s.Texts.empty() && s.Columns.empty()) << style;
    }
    for (int style : {LayoutLeft, LayoutCenter, LayoutRight, LayoutDistributed})
        EXPECT_TRUE(OnSurface(TextFrame(QString(), style), m).VisibleTexts().empty()) << style;
    EXPECT_TRUE(OnPage(TextFrame("text", 10), m).Texts.empty());
}

} // namespace
} // namespace kavrel
