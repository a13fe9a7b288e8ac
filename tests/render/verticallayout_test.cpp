#include "document/frametable.h"
#include "editor/framesurface.h"
#include "render/frameoptions.h"
#include "render/framerenderer.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"
#include "render/verticallayout.h"

#include "pdfwords.h"
#include "renderfakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace kavrel {
namespace {

using test::FakeMeasurer;
using test::RecordingSink;

constexpr int kSlot = 32;

FrameRecord Vertical(const QString& text, int style, double fontSize, int widthMm, int heightMm)
{
    FrameRecord r;
    r.Text = text;
    r.FontName = QStringLiteral("IPAMincho");
    r.FontSize = static_cast<float>(fontSize);
    r.Style = static_cast<std::int16_t>(style);
    r.LeftMm = 10;
    r.TopMm = 20;
    r.WidthMm = static_cast<std::int16_t>(widthMm);
    r.HeightMm = static_cast<std::int16_t>(heightMm);
    r.InUse = true;
    return r;
}

TEST(VerticalLayout, KanjiNumeralsDigitByDigitAndDashesBetweenDigits)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"23", u"二三"},
        {u"0123456789", u"〇一二三四五六七八九"},
        {u"０１２３４５６７８９", u"〇一二三四五六七八九"},
        {u"銀座1-2-3", u"銀座一―二―三"},
        {u"１－２－３", u"一―二―三"},
        {u"1‐2", u"一―二"},
        {u"1−2", u"一―二"},
        {u"1ー2", u"一―二"},
        {u"1―2", u"一―二"},
        {u"コーヒー3", u"コーヒー三"},   // the long vowel mark between kana stays
        {u"-1", u"-一"},
        {u"1-", u"一-"},
        {u"1--2", u"一--二"},
        {u"1-a", u"一-a"},
        {u"一-2", u"一-二"},   // a kanji numeral is not a digit
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KanjiNumerals(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(VerticalLayout, ColumnsShowFullWidthFormsAndLeaveTheTextAlone)
{
    const QString text = QStringLiteral("東京都中央区銀座1-2-3\r\nab 12\r\n\r\nｶﾞｰﾃﾞﾝ");
    EXPECT_EQ(VerticalColumns(text, LayoutVertical),
        QStringList({QStringLiteral("東京都中央区銀座１－２－３"), QStringLiteral("ａｂ　１２"), QString(),
            QStringLiteral("ガーデン")}));
    EXPECT_EQ(VerticalColumns(text, LayoutVerticalKanji),
        QStringList({QStringLiteral("東京都中央区銀座一―二―三"), QStringLiteral("ａｂ　一二"), QString(),
            QStringLiteral("ガーデン")}));

    FrameRecord r = Vertical(text, LayoutVerticalKanji, 0, 30, 60);
    const FrameRecord before = r;
    FrameSurface surface;
    int w = 0;
    int h = 0;
    RenderFrame(surface, kSlot, r, kSlot, CanvasContext{3}, w, h);
    EXPECT_EQ(r, before) << "drawing changes nothing in the record";
}

TEST(VerticalLayout, ColumnsRunRightToLeftCentredInEqualShares)
{
    FakeMeasurer m;
    // Surface at zoom 1: 90 x 180 pixels, three shares of 30.
    FrameRecord r = Vertical(QStringLiteral("一行目\r\n\r\n三行目"), LayoutVertical, 12, 30, 60);
    RecordingSink surface;
    FrameSurface image;
    CanvasContext canvas{3, nullptr, &m, &surface};
    int w = 0;
    int h = 0;
    RenderFrame(image, kSlot, r, kSlot, canvas, w, h);
    ASSERT_EQ(surface.Columns.size(), 2u) << "the empty line takes its share but draws nothing";
    EXPECT_EQ(surface.Columns[0].String, QStringLiteral("一行目"));
    EXPECT_EQ(surface.Columns[0].TopCentre, QPointF(75, 0));
    EXPECT_EQ(surface.Columns[1].TopCentre, QPointF(15, 0));
    EXPECT_EQ(surface.Columns[0].Clip, QRectF(0, 0, 90, 180));
    EXPECT_NEAR(surface.Columns[0].Font.PointSize, 12 * kCanvasFontRatio, 1e-5);
    EXPECT_TRUE(surface.Texts.empty());

    // On a page the same shares in millimetres from the frame's origin, drawn at the paper size.
    Document doc;
    doc.Frames[kSlot] = r;
    RecordingSink page;
    w = h = 0;
    RenderFrameOnPage(page, 600, doc, kSlot, w, h, 1, 2, m);
    const double k = 0.03937 * 600;
    ASSERT_EQ(page.Columns.size(), 2u);
    EXPECT_NEAR(page.Columns[0].TopCentre.x(), (11 + 25) * k, 1e-6);
    EXPECT_NEAR(page.Columns[0].TopCentre.y(), 22 * k, 1e-6);
    EXPECT_NEAR(page.Columns[1].TopCentre.x(), (11 + 5) * k, 1e-6);
    EXPECT_NEAR(page.Columns[0].Clip.width(), 30 * k, 1e-6);
    EXPECT_NEAR(page.Columns[0].Clip.height(), 60 * k, 1e-6);
    EXPECT_EQ(page.Columns[0].Font.PointSize, 12);
}

TEST(VerticalLayout, AutomaticSizeFitsTheLongestColumnAndTheShares)
{
    // IPA Mincho sets every full-width character on a one-em vertical advance, and a point is
    // 4/3 pixel at 96 dpi. Surface 90 x 180 (30 x 60 mm at zoom 1).
    const struct {
        const char16_t* text;
        float size;
    } cases[] = {
        // Five characters down 180 pixels: 5 x 4/3 S <= 180 gives 27; shares of 45 allow 33.75.
        {u"東京都\r\n中央区銀座", 27.0f},
        // One character: the width decides, 4/3 S <= 90 gives 67.5.
        {u"あ", 67.5f},
        // Four columns of one character: shares of 22.5 give 16.875.
        {u"一\r\n二\r\n三\r\n四", 16.875f},
        // Half-width digits count as their full-width forms: the same as five characters.
        {u"12345", 27.0f},
    };
    for (const auto& c : cases) {
        FrameRecord r = Vertical(QString::fromUtf16(c.text), LayoutVertical, 0, 30, 60);
        EXPECT_FLOAT_EQ(ComputeVerticalAutoFontSize(r, 90, 180), c.size) << QString::fromUtf16(c.text).toStdString();
        // A frame that narrows its long columns lets them be twice the height first.
        EXPECT_FLOAT_EQ(CanvasFontSize(SharedTextMeasurer(), r, 3, 90, 180), ComputeVerticalAutoFontSize(r, 90, 360));
        r.FlagText = WithFrameOptions(QString(), {false, false, true});
        EXPECT_FLOAT_EQ(CanvasFontSize(SharedTextMeasurer(), r, 3, 90, 180), c.size);
    }
    // An estimate just above a fit is stepped down by 0.1: 7 characters in 180 pixels give
    // 19.2857..., which is taken as it is, while 181 pixels of height keep the shares' limit.
    const FrameRecord seven = Vertical(QStringLiteral("一二三四五六七"), LayoutVertical, 0, 30, 60);
    const float s = ComputeVerticalAutoFontSize(seven, 90, 180);
    EXPECT_LE(7 * s * 4.0 / 3.0, 180.0);
    EXPECT_GT(7 * (s + 0.1) * 4.0 / 3.0, 180.0);
}

TEST(VerticalLayout, BadInputNeverHangsOrCrashes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("東"),
        QString(60, QChar(0x6771)),
        QStringLiteral("     "),
        QStringLiteral("　　\r\n  "),
        QStringLiteral("ᚠᚢᚦ\uE000"),
        QStringLiteral("😀🎍"),
        QStringLiteral("𠮷野家\r\n𠮷"),
        QStringLiteral("\r\n\r\n"),
    };
    for (const QString& text : texts) {
        for (int style : {LayoutVertical, LayoutVerticalKanji}) {
            for (double fontSize : {0.0, 72.0}) {
                FrameRecord r = Vertical(text, style, fontSize, 20, 5);
                const float auto5 = ComputeVerticalAutoFontSize(r, 60, 15);
                EXPECT_TRUE(auto5 > 0 && auto5 <= 48) << text.toStdString();
                FrameSurface surface;
                int w = 0;
                int h = 0;
                RenderFrame(surface, kSlot, r, kSlot, CanvasContext{12}, w, h);
                Document doc;
                doc.PaperWidthMm = 100;
                doc.PaperHeightMm = 148;
                r.ZOrder = doc.Frames[kSlot].ZOrder;
                doc.Frames[kSlot] = r;
                EXPECT_FALSE(DrawPageBitmap(doc, SharedTextMeasurer(), 150).isNull());
            }
        }
    }
    // Sixty characters in five millimetres: far below a point, found at once.
    const FrameRecord tight = Vertical(QString(60, QChar(0x6771)), LayoutVertical, 0, 20, 5);
    EXPECT_LT(ComputeVerticalAutoFontSize(tight, 60, 15), 1.0f);
    // A frame with no area gets no size worth drawing, and no loop.
    EXPECT_LE(ComputeVerticalAutoFontSize(tight, 0, 0), 1.0f);
}

// The bounding box of the dark pixels inside the rectangle.
QRect Ink(const QImage& image, const QRect& within)
{
    QRect ink;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(VerticalLayout, DashesAndTheLongVowelMarkStandUpright)
{
    for (const char16_t* mark : {u"ー", u"―"}) {
        for (int style : {LayoutLeft, LayoutVertical}) {
            FrameRecord r = Vertical(QString::fromUtf16(mark), style, 48, 30, 30);
            FrameSurface surface;
            int w = 0;
            int h = 0;
            RenderFrame(surface, kSlot, r, kSlot, CanvasContext{6}, w, h);
            const QRect ink = Ink(surface.Image, surface.Image.rect());
            ASSERT_FALSE(ink.isEmpty()) << style;
            if (style == LayoutVertical)
                EXPECT_GT(ink.height(), 3 * ink.width()) << QString::fromUtf16(mark).toStdString();
            else
                EXPECT_GT(ink.width(), 3 * ink.height()) << "lies flat when written across";
        }
    }
    // The kanji numeral layout turns the dash of 1-2 into a vertical bar as well.
    FrameRecord r = Vertical(QStringLiteral("1-2"), LayoutVerticalKanji, 30, 20, 60);
    FrameSurface surface;
    int w = 0;
    int h = 0;
    RenderFrame(surface, kSlot, r, kSlot, CanvasContext{6}, w, h);
    const QImage& image = surface.Image;
    // The middle cell lies one em below the top: 30 points at zoom 2 on the 96-dpi canvas.
    const double em = 30 * kCanvasFontRatio * 2 * 4.0 / 3.0;
    const QRect dash = Ink(image, QRect(0, static_cast<int>(em) + 2, image.width(), static_cast<int>(em) - 4));
    ASSERT_FALSE(dash.isEmpty());
    EXPECT_GT(dash.height(), 3 * dash.width());
}

TEST(VerticalLayout, AFixedSizeTooLargeIsClippedToTheFrame)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord r = Vertical(QStringLiteral("東京都中央区\r\n銀座"), LayoutVertical, 72, 12, 15);
    r.ZOrder = doc.Frames[kSlot].ZOrder;
    doc.Frames[kSlot] = r;
    const double dpi = 200;
    const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), dpi);
    const double k = 0.03937 * dpi;
    const QRect ink = Ink(page, page.rect());
    ASSERT_FALSE(ink.isEmpty());
    const QRectF frame(10 * k, 20 * k, 12 * k, 15 * k);
    EXPECT_GE(ink.left(), frame.left() - 1);
    EXPECT_LE(ink.right(), frame.right() + 1);
    EXPECT_GE(ink.top(), frame.top() - 1);
    EXPECT_LE(ink.bottom(), frame.bottom() + 1);
    EXPECT_GT(ink.height(), 0.9 * frame.height()) << "drawn as it is, not shrunk";
}

TEST(VerticalLayout, PdfKeepsColumnsAsTextInReadingOrder)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord& address = doc.Frames[32];
    const std::int16_t z = address.ZOrder;
    address = Vertical(QStringLiteral("東京都中央区銀座1-2-3\r\nみほんビル"), LayoutVerticalKanji, 14, 30, 100);
    address.ZOrder = z;
    address.LeftMm = 60;
    address.TopMm = 20;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("v.pdf"));
    QString error;
    ASSERT_TRUE(ExportDocument(doc, pdf, 96, &error)) << error.toStdString();
    const auto words = test::PdfWords(pdf);

    // Every drawn character, vertical forms included, comes back as text. IPA fonts draw "―"
    // and "—" with one glyph, so the reader may name either.
    QString all;
    for (const test::PdfWord& w : words)
        all += w.Text;
    all.replace(QChar(0x2014), QChar(0x2015));
    const QString first = QStringLiteral("東京都中央区銀座一―二―三");
    const QString second = QStringLiteral("みほんビル");
    for (QChar c : first + second)
        EXPECT_TRUE(all.contains(c)) << QString(c).toStdString() << " in " << all.toStdString();

    // Each character once, in its column, top to bottom; the first line to the right.
    const auto column = [&](const QString& chars) {
        std::vector<test::PdfWord> found;
        for (QChar c : chars) {
            for (const test::PdfWord& w : words)
                if (w.Text.contains(c) && w.Text.size() == 1) {
                    found.push_back(w);
                    break;
                }
        }
        return found;
    };
    const auto right = column(QStringLiteral("東京都中央区銀座一二三"));
    const auto left = column(second);
    ASSERT_EQ(right.size(), 11u) << all.toStdString();
    ASSERT_EQ(left.size(), 5u) << all.toStdString();
    for (std::size_t i = 1; i < right.size(); ++i)
        EXPECT_GT(right[i].YMinMm, right[i - 1].YMinMm) << i;
    for (std::size_t i = 1; i < left.size(); ++i)
        EXPECT_GT(left[i].YMinMm, left[i - 1].YMinMm) << i;
    for (const auto* col : {&right, &left}) {
        for (const test::PdfWord& w : *col) {
            EXPECT_GE(w.XMinMm, 60 - 0.5);
            EXPECT_LE(w.XMaxMm, 90 + 0.5);
            EXPECT_GE(w.YMinMm, 20 - 0.5);
            EXPECT_LE(w.YMaxMm, 120 + 0.5);
        }
    }
    // Columns centred in their shares: the right one about 82.5 mm, the left one about 67.5 mm.
    EXPECT_NEAR((right[0].XMinMm + right[0].XMaxMm) / 2, 82.5, 1.0);
    EXPECT_NEAR((left[0].XMinMm + left[0].XMaxMm) / 2, 67.5, 1.0);
    EXPECT_NEAR(right[0].YMinMm, 20, 1.0) << "the column starts at the frame's top";
}

} // namespace
} // namespace kavrel
