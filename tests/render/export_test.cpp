/*
 * Tests export of a composed page to BMP, PNG and PDF, and the placing of several pages on one
 * shared device. Each fixture test writes into its own temporary folder, so Files() shows exactly
 * what an export left behind, including nothing after a failure. Bitmaps are checked pixel by
 * pixel, with millimetres turned into pixels as 0.03937 × dpi. PDFs are read back through the
 * poppler tools for page size and word positions.
 */
#include "document/frametable.h"
#include "render/pageexport.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "support/framefixtures.h"
#include "support/testsupport.h"

#include "pdfwords.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::FilledBox;

// Puts the record into the slot, keeping the slot's ZOrder.
void Put(Document& doc, int slot, FrameRecord r)
{
    // FilledBox builds a fresh record, so without this the copy would overwrite the slot's place
    // in the drawing order.
    r.ZOrder = doc.Frames[slot].ZOrder;
    doc.Frames[slot] = r;
}

// Colours keep red in the low byte, as the red pixel read back for kRed shows.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;

// A fresh temporary folder per test, removed when the test ends.
class Export : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Lists only files, so stray temporary files from an export would show up in the comparisons.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
};

TEST_F(Export, BitmapHoldsTheFramesInUseBackToFront)
{
    Document doc;
    Put(doc, 5, FilledBox(5, 20, 30, 10, 10, kRed));
    Put(doc, 6, FilledBox(6, 100, 100, 10, 10, kBlue));
    // Filled but not in use; the white pixel at its place checks that it is skipped.
    doc.Frames[6].InUse = false;
    // Slot 8 is drawn last although slot 9 comes after it.
    Put(doc, 8, FilledBox(8, 50, 150, 20, 20, kGreen));
    Put(doc, 9, FilledBox(9, 60, 160, 20, 20, kBlue));
    // Trading ZOrder with slot 52 moves slot 8 above slot 9, which the overlap check below relies
    // on.
    std::swap(doc.Frames[8].ZOrder, doc.Frames[52].ZOrder);

    QString error;
    ASSERT_TRUE(ExportDocument(doc, Path("page.bmp"), 96, &error)) << error.toStdString();
    const QByteArray bytes = test::ReadAll(Path("page.bmp"));
    ASSERT_GT(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    // Bytes 28–29 of a BMP hold the bits per pixel: 14 bytes of file header plus 14 into the info
    // header.
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[28])), 24);   // bits per pixel
    const QImage page(Path("page.bmp"));
    // 210 mm × 96 / 25.4 = 793.7 → 794, and 297 mm gives 1122.5 → 1123.
    ASSERT_EQ(page.size(), QSize(794, 1123));   // A4 at 96 dpi

    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // 20 mm = 75.59 -> 76, 30 mm = 113.39 -> 113, 40 mm = 151.18 -> 151.
    for (QPoint p : {QPoint(76, 113), QPoint(113, 113), QPoint(76, 151), QPoint(113, 151), QPoint(95, 130)})
        EXPECT_EQ(page.pixel(p), red) << p.x() << "," << p.y();
    // One pixel outside each edge of the red box stays white.
    for (QPoint p : {QPoint(75, 130), QPoint(114, 130), QPoint(95, 112), QPoint(95, 152)})
        EXPECT_EQ(page.pixel(p), white) << p.x() << "," << p.y();
    // Not in use: absent.
    EXPECT_EQ(page.pixel(397, 397), white);
    // The overlap of 8 and 9 shows 8, whose ZOrder is on top.
    const double k = 0.03937 * 96;
    // Frame 8 spans 50–70 mm and frame 9 spans 60–80 mm each way, so (65, 165) lies in both and
    // (75, 175) only in 9.
    EXPECT_EQ(page.pixel(qRound(65 * k), qRound(165 * k)), qRgb(0, 255, 0));
    EXPECT_EQ(page.pixel(qRound(75 * k), qRound(175 * k)), qRgb(0, 0, 255));

    // The other way round.
    std::swap(doc.Frames[8].ZOrder, doc.Frames[52].ZOrder);
    std::swap(doc.Frames[9].ZOrder, doc.Frames[52].ZOrder);
    ASSERT_TRUE(ExportDocument(doc, Path("page.bmp"), 96, &error));
    EXPECT_EQ(QImage(Path("page.bmp")).pixel(qRound(65 * k), qRound(165 * k)), qRgb(0, 0, 255));
    // The rewrite replaced the file in place and left no temporary beside it.
    EXPECT_EQ(Files(), QStringList{"page.bmp"});
}

// Labels on a sheet: each page drawn at its own origin and cut at its own clip, on one device.
TEST(PageOutput, PagesLandAtTheirOriginAndStayInsideTheirClip)
{
    Document label;
    Put(label, 5, FilledBox(5, 5, 5, 10, 10, kRed));   // 5..15 mm each way on the label
    QImage sheet(600, 600, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    // 254 / 25.4 gives exactly 10 pixels per millimetre, so the sampling below can truncate
    // millimetres × 10.
    const double dpi = 254;   // 10 pixels per millimetre
    PageOutput out(sheet, dpi);
    ASSERT_TRUE(out.Begin());
    PagePlacement first;
    first.OriginMm = QPointF(20, 30);                  // the box at 25..35, 35..45 mm
    first.ClipMm = QRectF(20, 30, 12, 8);              // cut at 32 mm across and 38 mm down
    // Composed with no services, which is enough for a filled box.
    out.Draw(ComposePage(label, PageServices{}), first);
    PagePlacement second;
    second.OriginMm = QPointF(40, 0);                  // the box at 45..55, 5..15 mm, uncut
    out.Draw(ComposePage(label, PageServices{}), second);
    ASSERT_TRUE(out.End());
    // Both placements go onto one device and count as one page.
    EXPECT_EQ(out.PageCount(), 1);

    const auto red = [&](double xMm, double yMm) {
        return sheet.pixel(static_cast<int>(xMm * 10), static_cast<int>(yMm * 10)) == qRgb(255, 0, 0);
    };
    EXPECT_TRUE(red(27, 36));
    EXPECT_TRUE(red(31.5, 37.5));
    // The clip ends at 20 + 12 = 32 mm across, so 33 mm is cut off.
    EXPECT_FALSE(red(33, 36)) << "cut at the clip's right edge";
    EXPECT_FALSE(red(27, 39)) << "cut at the clip's bottom edge";
    // Without the origin the box would sit here, at 5–15 mm.
    EXPECT_FALSE(red(10, 10)) << "nothing at the device's own origin";
    EXPECT_TRUE(red(46, 6));
    EXPECT_TRUE(red(54, 14));
    // The uncut second box ends at 45 + 10 = 55 mm.
    EXPECT_FALSE(red(56, 10));
}

TEST_F(Export, PngAtAnotherResolution)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    Put(doc, 2, FilledBox(2, 20, 30, 10, 10, kRed));
    QString error;
    // The uppercase extension still selects PNG.
    ASSERT_TRUE(ExportDocument(doc, Path("card.PNG"), 300, &error)) << error.toStdString();
    const QImage page(Path("card.PNG"));
    const double k = 0.03937 * 300;
    EXPECT_EQ(page.size(), QSize(qRound(100 * k), qRound(148 * k)));
    // 300 dots per inch is 300 / 0.0254 = 11811 dots per metre, rounded.
    EXPECT_EQ(page.dotsPerMeterX(), 11811);
    EXPECT_EQ(page.pixel(qRound(20 * k), qRound(30 * k)), qRgb(255, 0, 0));
    // One pixel left of the box's edge is paper.
    EXPECT_EQ(page.pixel(qRound(20 * k) - 1, qRound(30 * k)), qRgb(255, 255, 255));
}

TEST_F(Export, AutomaticTextStaysInsideItsFrame)
{
    Document doc;
    FrameRecord& r = doc.Frames[3];
    r.Text = QStringLiteral("東京都千代田区千代田１－１");
    r.FontName = QStringLiteral("ＭＳ Ｐ明朝");
    // A font size of 0 asks for an automatic size, which should fill the frame's width.
    r.FontSize = 0;
    r.LeftMm = 20;
    r.TopMm = 40;
    r.WidthMm = 80;
    r.HeightMm = 10;
    r.InUse = true;
    for (double dpi : {96.0, 300.0}) {
        // Two resolutions, so an automatic size that held only at one device scale would fail.
        const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), dpi);
        const double k = 0.03937 * dpi;
        QRect ink;
        // The ink box is the bounding rectangle of all pixels darker than mid-grey.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty());
        const QRectF frame(20 * k, 40 * k, 80 * k, 10 * k);
        // One pixel of slack on each side for rounding of the frame edges.
        EXPECT_GE(ink.left(), frame.left() - 1) << dpi;
        EXPECT_LE(ink.right(), frame.right() + 1) << dpi;
        EXPECT_GE(ink.top(), frame.top() - 1) << dpi;
        EXPECT_LE(ink.bottom(), frame.bottom() + 1) << dpi;
        // Sized to fill the width: the ink spans most of it.
        EXPECT_GT(ink.width(), 0.9 * frame.width()) << dpi;
    }
}

using test::PdfWord;
using test::PdfWords;

QString PdfPageSize(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    static const QRegularExpression size(QString::fromLatin1(R"re(Page size:\s+([0-9.]+) x ([0-9.]+) pts)re"));
    const auto m = size.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QStringLiteral("%1x%2").arg(qRound(m.captured(1).toDouble() * 25.4 / 72))
                              .arg(qRound(m.captured(2).toDouble() * 25.4 / 72))
                        : QString();
}

TEST_F(Export, PdfKeepsTextAsTextWhereTheLayoutPutsIt)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord& postal = doc.Frames[31];
    postal.Text = QStringLiteral("１２３－４５６７");
    postal.FontName = QStringLiteral("ＭＳ 明朝");
    postal.FontSize = 16;
    postal.Style = LayoutPostalCode;
    postal.LeftMm = 44;
    postal.TopMm = 12;
    postal.WidthMm = 48;
    postal.HeightMm = 8;
    postal.InUse = true;
    FrameRecord& name = doc.Frames[35];
    name.Text = QStringLiteral("山田太郎");
    name.FontName = QStringLiteral("IPAPGothic");
    name.Style = LayoutDistributed;
    name.LeftMm = 30;
    name.TopMm = 40;
    name.WidthMm = 40;
    name.HeightMm = 80;
    name.InUse = true;
    // A copy of the name frame, differing only in its text and in being unused.
    doc.Frames[36] = name;
    doc.Frames[36].Text = QStringLiteral("未使用");
    doc.Frames[36].InUse = false;

    QString error;
    ASSERT_TRUE(ExportDocument(doc, Path("card.pdf"), 96, &error)) << error.toStdString();
    EXPECT_EQ(PdfPageSize(Path("card.pdf")), QStringLiteral("100x148"));
    const auto words = PdfWords(Path("card.pdf"));
    // The left edge of each of the seven digit cells, as a percentage of the postal frame's width.
    const int percent[] = {0, 14, 29, 45, 59, 73, 88};
    int found = 0;
    QStringList all;
    for (const PdfWord& w : words) {
        all << w.Text;
        bool ok = false;
        const int digit = w.Text.toInt(&ok);
        // Only the single-digit words 1–7 are checked; everything else is kept just for the
        // failure message.
        if (!ok || w.Text.size() != 1 || digit < 1 || digit > 7)
            continue;
        ++found;
        // 1% of the 48 mm frame is 0.48 mm; digit 3, for example, should start near 44 + 29 × 0.48
        // + 1.5 = 59.42 mm.
        EXPECT_NEAR(w.XMinMm, 44 + percent[digit - 1] * 0.48 + 1.5, 0.2) << digit;
    }
    EXPECT_EQ(found, 7) << all.join(' ').toStdString();
    // The distributed name is there as characters; the unused frame is not.
    const QString text = all.join(QString());
    for (QChar c : QStringLiteral("山田太郎"))
        EXPECT_TRUE(text.contains(c)) << text.toStdString();
    // This character occurs only in the unused frame 36.
    EXPECT_FALSE(text.contains(QStringLiteral("未"))) << text.toStdString();
}

TEST_F(Export, PdfPageSizeIsThePaperEvenWhenWide)
{
    Document doc;
    doc.PaperWidthMm = 297;
    // A landscape paper; the page must keep 297 × 210 and not turn upright.
    doc.PaperHeightMm = 210;
    Put(doc, 1, FilledBox(1, 250, 10, 10, 10, kRed));
    ASSERT_TRUE(ExportDocument(doc, Path("wide.pdf"), 96, nullptr));
    EXPECT_EQ(PdfPageSize(Path("wide.pdf")), QStringLiteral("297x210"));
}

TEST_F(Export, FailuresLeaveNoFileBehind)
{
    Document doc;
    Put(doc, 1, FilledBox(1, 10, 10, 10, 10, kRed));
    QString error;
    // An extension with no exporter fails with a message.
    EXPECT_FALSE(ExportDocument(doc, Path("page.gif"), 96, &error));
    EXPECT_FALSE(error.isEmpty());
    // "plain" is a file, so "plain/page.bmp" has no folder to go into.
    ASSERT_TRUE(test::WriteAll(Path("plain"), "x"));
    error.clear();
    EXPECT_FALSE(ExportDocument(doc, Path("plain/page.bmp"), 96, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains('\n'));
    // A page that cannot be drawn leaves an earlier file as it was.
    ASSERT_TRUE(test::WriteAll(Path("old.pdf"), "old"));
    Document empty;
    // A zero paper width gives a page that cannot be drawn; the earlier file must survive
    // untouched.
    empty.PaperWidthMm = 0;
    EXPECT_FALSE(ExportDocument(empty, Path("old.pdf"), 96, &error));
    EXPECT_EQ(test::ReadAll(Path("old.pdf")), QByteArray("old"));
    // Neither failure added a file, and no temporary file remains.
    EXPECT_EQ(Files(), (QStringList{"old.pdf", "plain"}));
}

} // namespace
} // namespace kavrel
