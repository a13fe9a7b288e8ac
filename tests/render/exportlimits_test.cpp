#include "document/frametable.h"
#include "render/exportlimits.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "renderfakes.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(ExportLimits, BmpHoldsJustUnderTwoGigabytes)
{
    // 54 header bytes + rows of 3 bytes a pixel padded to 4: 21844 x 32767 is 2 147 385 402 bytes.
    const struct {
        QSize pixels;
        bool fits;
    } cases[] = {
        {{1, 1}, true},
        {{21844, 32767}, true},
        {{21848, 32767}, false},
        {{46340, 15446}, true},
        {{46341, 15447}, false},
        {{2147483647, 1}, false},
        {{1, 2147483647}, false},
        {{2147483647, 2147483647}, false},
        {{0, 10}, false},
    };
    for (const auto& c : cases) {
        const QString problem = BmpSizeProblem(c.pixels);
        EXPECT_EQ(problem.isEmpty(), c.fits) << c.pixels.width() << " x " << c.pixels.height();
        if (!c.fits) {
            EXPECT_TRUE(problem.contains(QStringLiteral("2 GB"))) << problem.toStdString();
        }
    }
}

TEST(ExportLimits, PdfPagesBetweenThreeAnd14400Points)
{
    const struct {
        float width, height;
        bool fits;
    } cases[] = {
        {210, 297, true}, {5080, 5080, true}, {1.06f, 1.06f, true}, {5081, 100, false}, {100, 1e9f, false},
        {1, 100, false}, {0, 0, false}, {-210, 297, false},
    };
    for (const auto& c : cases) {
        Document doc;
        doc.PaperWidthMm = c.width;
        doc.PaperHeightMm = c.height;
        const QString problem = PdfPageProblem(doc);
        EXPECT_EQ(problem.isEmpty(), c.fits) << c.width << " x " << c.height;
        if (!c.fits) {
            EXPECT_TRUE(problem.contains(QStringLiteral("5080 mm"))) << problem.toStdString();
        }
    }
}

class ExportRefusal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
};

TEST_F(ExportRefusal, PagesTheFormatCannotHoldAreRefusedAndNothingIsWritten)
{
    Document a3;
    a3.PaperWidthMm = 297;
    a3.PaperHeightMm = 420;
    Document huge;
    huge.PaperWidthMm = 1e9f;
    huge.PaperHeightMm = 1e9f;
    Document wide;
    wide.PaperWidthMm = 6000;
    wide.PaperHeightMm = 100;
    const struct {
        const Document* doc;
        const char* name;
        double dpi;
        const char* limit;
    } cases[] = {
        {&a3, "a3.bmp", 1930, "2 GB"},
        {&huge, "huge.bmp", 96, "2 GB"},
        {&huge, "huge.pdf", 96, "5080 mm"},
        {&wide, "wide.pdf", 96, "5080 mm"},
    };
    for (const auto& c : cases) {
        QString error;
        // Refused before drawing: an A3 page at 1930 dpi would take gigabytes to draw.
        EXPECT_FALSE(ExportDocument(*c.doc, Path(c.name), c.dpi, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.limit))) << error.toStdString();
    }
    EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
    // Just inside the limit is still written.
    wide.PaperWidthMm = 5080;
    QString error;
    EXPECT_TRUE(ExportDocument(wide, Path("wide.pdf"), 96, &error)) << error.toStdString();
}

TEST(ExtremeRecords, RoundedBoxWithAHugeLineIsDrawnWithoutOverflow)
{
    // A line width (the font size field) of 1e10 mm puts the box's corners at the ends of the
    // int range; drawing must neither overflow nor fail.
    Document doc;
    doc.PaperWidthMm = 50;
    doc.PaperHeightMm = 50;
    for (const float lineWidth : {1e10f, -1e10f, 3.4e38f}) {
        FrameRecord& r = doc.Frames[3];
        r.Text = ShapeMarkerText(3, 2);
        r.FontName = kShapeRoundedRectangle;
        r.FontSize = lineWidth;
        r.LeftMm = 5;
        r.TopMm = 5;
        r.WidthMm = 20;
        r.HeightMm = 20;
        r.InUse = true;
        const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), 96);
        EXPECT_FALSE(page.isNull()) << lineWidth;
    }
}

TEST(ExtremeRecords, RunAwayAutomaticSizeStartsFromWhatTheFrameHolds)
{
    test::FakeMeasurer m;
    FrameRecord r;
    r.Text = QStringLiteral("ABCD");
    r.FontName = DefaultFontFace();
    // Width -1 mm and height 32767 mm: the height estimate is some 73 000 points, and no
    // size fits a negative width. Without a jump that is 730 000 measurements.
    EXPECT_EQ(ComputeAutoFontSize(m, r, -3, 98301), 1.0f);
    EXPECT_LE(m.Calls.size(), 3u);

    // The label measured at 48 points is far off the text's real measure: the descent starts
    // just above the size that fits and walks the last steps.
    m.Calls.clear();
    m.Override = [](const QString&, double size) { return size == 48 ? QSizeF(1, 1) : QSizeF(size * 10, size); };
    const float s = ComputeAutoFontSize(m, r, 10000, 1000000);
    EXPECT_LE(s, 1000.0f);
    EXPECT_GT(s, 999.9f);
    EXPECT_LE(m.Calls.size(), 60u);
}

TEST(ExtremeRecords, LongTextsAndFontNamesExportQuickly)
{
    // The real measurer on the extreme frames of the fuzzing: a run-away automatic size, a long
    // text and an endless font name all draw (bench/extremepage_bench.cpp times them).
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord& tall = doc.Frames[31];
    tall.Text = QStringLiteral("縦に長い枠");
    tall.FontSize = 0;
    tall.WidthMm = -1;
    tall.HeightMm = 32767;
    tall.InUse = true;
    FrameRecord& longText = doc.Frames[32];
    longText.Text = QString(200000, u'あ');
    longText.FontSize = 0;
    longText.WidthMm = 80;
    longText.HeightMm = 20;
    longText.LeftMm = 10;
    longText.TopMm = 60;
    longText.InUse = true;
    FrameRecord& longName = doc.Frames[33];
    longName.Text = QStringLiteral("名前");
    longName.FontName = QString(500000, u'x');
    longName.FontSize = 0;
    longName.WidthMm = 50;
    longName.HeightMm = 10;
    longName.InUse = true;
    const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), 96);
    ASSERT_FALSE(page.isNull());
    // The capped name falls back like any unknown one: its text is drawn.
    bool inked = false;
    for (int y = 0; y < 38 && !inked; ++y)
        for (int x = 0; x < 189 && !inked; ++x)
            inked = page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);
}

} // namespace
} // namespace kavrel
