#include "document/frametable.h"
#include "editor/framesurface.h"
#include "render/fonts.h"
#include "render/pageoutput.h"
#include "render/textlayout.h"
#include "render/textmeasure.h"

#include "pdfwords.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Bold, italic and underline come out alike on the screen surface, in a bitmap and in a PDF,
// also where the face has no bold or italic of its own (the IPA fonts have neither).
namespace kavrel {
namespace {

constexpr float kPoints = 36;
constexpr int kCanvasScale = 12;   // zoom 4: about 305 dots per inch, like the page outputs
constexpr double kPageDpi = 300;

struct Style {
    bool Bold;
    bool Italic;
    bool Underline;
    bool Vertical;
};

std::vector<Style> AllStyles()
{
    std::vector<Style> styles;
    for (int vertical = 0; vertical < 2; ++vertical)
        for (int bits = 0; bits < 8; ++bits)
            styles.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, vertical != 0});
    return styles;
}

std::string Name(const Style& s)
{
    std::string name = s.Vertical ? "vertical" : "horizontal";
    name += s.Bold ? " bold" : "";
    name += s.Italic ? " italic" : "";
    name += s.Underline ? " underline" : "";
    return name;
}

// Frame i of the page: 40 x 40 mm boxes in rows of four.
QRect FrameBoxMm(int i)
{
    return QRect(10 + (i % 4) * 48, 10 + (i / 4) * 48, 40, 40);
}

FrameRecord StyledFrame(const Style& s, int i)
{
    FrameRecord r;
    // Three strokes across the way the text runs: a stroke's width is the run of ink across it.
    r.Text = s.Vertical ? QStringLiteral("三") : QStringLiteral("川");
    r.FontName = QStringLiteral("ＭＳ ゴシック");
    r.FontSize = kPoints;
    r.Bold = s.Bold;
    r.Italic = s.Italic;
    r.Underline = s.Underline;
    r.Style = s.Vertical ? LayoutVertical : LayoutLeft;
    const QRect box = FrameBoxMm(i);
    r.LeftMm = static_cast<std::int16_t>(box.left());
    r.TopMm = static_cast<std::int16_t>(box.top());
    r.WidthMm = static_cast<std::int16_t>(box.width());
    r.HeightMm = static_cast<std::int16_t>(box.height());
    r.InUse = true;
    return r;
}

bool Ink(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// What is measured of one frame's ink, in ems of the drawn font.
struct InkFacts {
    double Stem = 0;        // the median run of ink across a row
    double Lean = 0;        // how far the ink's top lies right of its bottom (a column: its right below its left)
    bool Underlined = false;
    int Pixels = 0;
};

InkFacts Measure(const QImage& image, QRect area, double emPixels, bool vertical)
{
    area &= image.rect();
    InkFacts facts;
    std::vector<int> runs;
    int top = area.bottom();
    int bottom = area.top();
    int left = area.right();
    int right = area.left();
    // Rows across the upright stems of 川, columns across the level strokes of 三.
    const int outerFrom = vertical ? area.left() : area.top();
    const int outerTo = vertical ? area.right() : area.bottom();
    const int innerFrom = vertical ? area.top() : area.left();
    const int innerTo = vertical ? area.bottom() : area.right();
    for (int o = outerFrom; o <= outerTo; ++o) {
        int run = 0;
        for (int i = innerFrom; i <= innerTo + 1; ++i) {
            const int x = vertical ? o : i;
            const int y = vertical ? i : o;
            if (i <= innerTo && Ink(image.pixel(x, y))) {
                ++run;
                ++facts.Pixels;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    }
    if (runs.empty())
        return facts;
    std::sort(runs.begin(), runs.end());
    facts.Stem = runs[runs.size() / 2] / emPixels;

    // The bar of an underline: a row (a column for vertical text) inked over most of the text.
    const int across = vertical ? bottom - top + 1 : right - left + 1;
    for (int line = vertical ? left : top; line <= (vertical ? right : bottom) && !facts.Underlined; ++line) {
        int inked = 0;
        for (int k = vertical ? top : left; k <= (vertical ? bottom : right); ++k)
            inked += Ink(vertical ? image.pixel(line, k) : image.pixel(k, line)) ? 1 : 0;
        facts.Underlined = inked > across * 0.9;
    }

    // Mean position of the ink in the first and last thirds of the text's extent, bar left out.
    const auto centre = [&](int from, int to) {
        double sum = 0;
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const int along = vertical ? x : y;
                if (along < from || along > to || !Ink(image.pixel(x, y)))
                    continue;
                sum += vertical ? y : x;
                ++count;
            }
        return count ? sum / count : 0.0;
    };
    const int first = vertical ? left : top;
    const int extent = vertical ? right - left + 1 : bottom - top + 1;
    const double a = centre(first + extent / 8, first + extent / 3);
    const double b = centre(first + extent * 2 / 3, first + extent * 7 / 8);
    facts.Lean = (vertical ? b - a : a - b) / emPixels;
    return facts;
}

class TextStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFontSubstitutions();
        const std::vector<Style> styles = AllStyles();
        for (size_t i = 0; i < styles.size(); ++i)
            doc.Frames[static_cast<int>(i) + 1] = StyledFrame(styles[i], static_cast<int>(i));
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            doc.Frames[slot].ZOrder = static_cast<std::int16_t>(slot);
    }

    // The frame's own canvas surface.
    InkFacts OnScreen(int i, const Style& s)
    {
        const int slot = i + 1;
        FrameSurface surface;
        surface.BackColor = 0xFFFFFF;
        CanvasContext canvas;
        canvas.CanvasScale = kCanvasScale;
        int w = 0;
        int h = 0;
        RenderFrame(surface, slot, doc.Frames[slot], slot, canvas, w, h);
        const double em = FixedCanvasFontSize(doc.Frames[slot], kCanvasScale) * 96.0 / 72;
        return Measure(surface.Image, surface.Image.rect(), em, s.Vertical);
    }

    // A page image at kPageDpi.
    static InkFacts OnPage(const QImage& page, int i, const Style& s)
    {
        const double k = kPageDpi / 25.4;
        const QRect mm = FrameBoxMm(i);
        const QRect area(qRound(mm.left() * k), qRound(mm.top() * k), qRound(mm.width() * k), qRound(mm.height() * k));
        return Measure(page, area, kPoints * kPageDpi / 72, s.Vertical);
    }

    Document doc;
    QTemporaryDir dir;
};

TEST_F(TextStyles, EveryOutputDrawsTheSameStrokesSlantAndUnderline)
{
    ASSERT_TRUE(dir.isValid());
    const QImage bitmap = DrawPageBitmap(doc, SharedTextMeasurer(), kPageDpi);
    ASSERT_FALSE(bitmap.isNull());

    const QString pdf = dir.filePath(QStringLiteral("styles.pdf"));
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WritePagePdf(doc, file, SharedTextMeasurer()));
    }
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kPageDpi), QStringLiteral("-gray"),
        QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("styles"))});
    ASSERT_TRUE(raster.waitForFinished(60000));
    const QImage pdfPage(dir.filePath(QStringLiteral("styles.png")));
    ASSERT_FALSE(pdfPage.isNull());

    const std::vector<Style> styles = AllStyles();
    std::vector<double> plainStem(2, 0);
    for (size_t n = 0; n < styles.size(); ++n) {
        const Style& s = styles[n];
        const int i = static_cast<int>(n);
        SCOPED_TRACE(Name(s));
        const InkFacts outputs[] = {OnScreen(i, s), OnPage(bitmap, i, s), OnPage(pdfPage, i, s)};
        const char* names[] = {"screen", "bitmap", "pdf"};
        double least = outputs[0].Stem;
        double most = outputs[0].Stem;
        for (int o = 0; o < 3; ++o) {
            SCOPED_TRACE(names[o]);
            ASSERT_GT(outputs[o].Pixels, 0);
            least = std::min(least, outputs[o].Stem);
            most = std::max(most, outputs[o].Stem);
            // (The bar of an underline shifts the ink's centres a little, so upright ink is only
            // checked without one.)
            if (s.Italic) {
                EXPECT_GT(outputs[o].Lean, 0.07);
            } else if (!s.Underline) {
                EXPECT_LT(std::abs(outputs[o].Lean), 0.05);
            }
            EXPECT_EQ(outputs[o].Underlined, s.Underline);
            if (!s.Bold && !s.Italic && !s.Underline) {
                plainStem[s.Vertical ? 1 : 0] = outputs[o].Stem;
            } else if (s.Bold) {
                EXPECT_GT(outputs[o].Stem, plainStem[s.Vertical ? 1 : 0] * 1.3);
            }
        }
        EXPECT_LE(most, least * 1.10) << "stems from " << least << " to " << most << " em";
    }

    // Text stays text: each frame's character once.
    int found = 0;
    for (const test::PdfWord& word : test::PdfWords(pdf))
        found += static_cast<int>(word.Text.count(QStringLiteral("川")) + word.Text.count(QStringLiteral("三")));
    EXPECT_EQ(found, static_cast<int>(styles.size()));
}

} // namespace
} // namespace kavrel
