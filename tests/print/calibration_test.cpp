/*
 * Tests printer calibration: reading a correction made of a horizontal shift, a vertical shift and
 * a scale percent; the store file keyed by printer name and paper size; the calibration card PDF,
 * whose boxes and millimetre scales are measured after pdftoppm rasterises it; and print jobs on a
 * CUPS PDF queue, whose output shifts and scales as the stored correction says. InkCentres is the
 * measuring tool that all the raster checks share. The print tests write to the default store path
 * and remove the file again, so a correction from one job never reaches the next. The last test
 * drives the command line through test::Kavrel, inside a throwaway home folder.
 */
#include "print/calibration.h"
#include "print/ui/printjob.h"

#include "print/cupspdf.h"
#include "print/pdfreading.h"
#include "print/printfixtures.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// A printer's error, measured with the calibration card and made up for on every job.
namespace kavrel {
namespace {

TEST(Calibration, CorrectionsAreReadInTenthsWithinTheirLimits)
{
    // problem is matched as a part of the error message, so some cases give only its beginning.
    const struct {
        const char16_t* text;
        PrinterCalibration value;
        const char16_t* problem;   // null: taken
    } cases[] = {
        {u"1.5,-0.5", {1.5, -0.5, 100}, nullptr},
        {u"1.54,-0.55,100.44%", {1.5, -0.6, 100.4}, nullptr},
        {u"０.５，１", {0.5, 1, 100}, nullptr},
        {u"0.5,1, 99.5 %", {0.5, 1, 99.5}, nullptr},
        {u"-20,20,90", {-20, 20, 90}, nullptr},
        {u"50,0", {}, u"ずれ 50, 0 mm は大きすぎます（±20 mm まで）"},
        {u"0,-50", {}, u"ずれ 0, -50 mm は大きすぎます"},
        {u"0,0,0", {}, u"倍率 0 % は使えません（90 ～ 110 %）"},
        {u"0,0,200%", {}, u"倍率 200 % は使えません"},
        {u"1", {}, u"「1」: 横,縦"},
        {u"a,b", {}, u"「a」は数ではありません"},
    };
    // The cases show corrections rounded to tenths (1.54 to 1.5, 100.44 to 100.4), full-width
    // digits and comma accepted, the scale taken as 100 when left out, shifts limited to ±20 mm
    // and the scale to 90–110 %.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QString error;
        // On refusal the optional is empty and error holds the reason.
        const auto read = ParseCalibration(text, &error);
        if (!c.problem) {
            ASSERT_TRUE(read.has_value()) << text.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(*read, c.value) << text.toStdString();
        } else {
            EXPECT_FALSE(read.has_value()) << text.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf16(c.problem))) << error.toStdString();
        }
    }
    // An empty correction is described as none.
    EXPECT_EQ(DescribeCalibration({}), QStringLiteral("調整なし"));
    EXPECT_EQ(DescribeCalibration({1.5, -0.5, 100.4}), QStringLiteral("右へ 1.5 mm・下へ -0.5 mm・倍率 100.4 %"));
}

TEST(Calibration, TheStoreKeepsOneCorrectionPerPrinterAndPaper)
{
    QTemporaryDir dir;
    // The store path is derived from an app folder that does not exist yet; reading it gives an
    // empty store and no error.
    const QString path = CalibrationStorePath(dir.filePath("app"));
    CalibrationStore store = ReadCalibrationStore(path);
    EXPECT_TRUE(store.Entries.empty());
    EXPECT_TRUE(store.Error.isEmpty());
    store.Set(QStringLiteral("Office"), QSizeF(100, 148), {1.5, -0.5, 100});
    store.Set(QStringLiteral("Office"), QSizeF(210, 297), {-1, 0, 99.6});
    store.Set(QStringLiteral("家のプリンタ 𠮷"), QSizeF(100, 148), {0.3, 0.2, 100});
    // Same printer and paper as the first Set, so that entry is replaced and three entries remain.
    store.Set(QStringLiteral("Office"), QSizeF(100, 148), {2, 2, 100});   // replaces
    ASSERT_TRUE(WriteCalibrationStore(path, store));

    CalibrationStore back = ReadCalibrationStore(path);
    ASSERT_EQ(back.Entries.size(), 3u);
    EXPECT_EQ(back.For(QStringLiteral("Office"), QSizeF(100, 148)), (PrinterCalibration{2, 2, 100}));
    EXPECT_EQ(back.For(QStringLiteral("Office"), QSizeF(210, 297)), (PrinterCalibration{-1, 0, 99.6}));
    EXPECT_EQ(back.For(QStringLiteral("家のプリンタ 𠮷"), QSizeF(100, 148)), (PrinterCalibration{0.3, 0.2, 100}));
    // A paper size or printer without an entry gives an empty correction.
    EXPECT_TRUE(back.For(QStringLiteral("Office"), QSizeF(120, 235)).IsNone());
    EXPECT_TRUE(back.For(QStringLiteral("Other"), QSizeF(100, 148)).IsNone());

    // No correction at all removes the line; a line that is not a correction is kept as it is.
    back.Set(QStringLiteral("Office"), QSizeF(210, 297), {});
    // Unreadable lines are written back unchanged.
    back.Unreadable << QStringLiteral("broken\tline");
    ASSERT_TRUE(WriteCalibrationStore(path, back));
    const CalibrationStore again = ReadCalibrationStore(path);
    EXPECT_EQ(again.Entries.size(), 2u);
    EXPECT_EQ(again.Unreadable, QStringList{QStringLiteral("broken\tline")});

    // Papers are found by their Japanese names in either spelling and with full- or half-width
    // digits, by lower-case a4, or by a size in millimetres.
    for (const char* name : {"はがき", "長形３号", "長型3号", "a4", "100x148"})
        EXPECT_TRUE(FindCalibrationPaper(QString::fromUtf8(name)).has_value()) << name;
    QString error;
    // An unknown paper is refused with a list of the papers that exist.
    EXPECT_FALSE(FindCalibrationPaper(QStringLiteral("B5"), &error));
    EXPECT_EQ(error, QStringLiteral("用紙「B5」の調整用紙はありません（はがき、長形3号、A4）"));
}

// Centres of the runs of ink along a row (or a column) of a grey page picture, in millimetres.
std::vector<double> InkCentres(const QImage& page, double pixelsPerMm, bool row, double atMm, double fromMm, double toMm)
{
    std::vector<double> centres;
    // at is the fixed row or column in pixels; i walks the other axis from fromMm to toMm.
    const int at = qRound(atMm * pixelsPerMm);
    int start = -1;
    for (int i = qRound(fromMm * pixelsPerMm); i <= qRound(toMm * pixelsPerMm); ++i) {
        // A pixel darker than 160 on the grey scale counts as ink.
        const bool ink = qGray(row ? page.pixel(i, at) : page.pixel(at, i)) < 160;
        if (ink && start < 0)
            start = i;
        if (!ink && start >= 0) {
            // A run from start to i−1 is centred between its ends, plus half a pixel: pixels 100
            // to 104 at 25 per mm give 102.5 / 25 = 4.1 mm. A run still open at toMm is dropped.
            centres.push_back((start + i - 1) / 2.0 / pixelsPerMm + 0.5 / pixelsPerMm);
            start = -1;
        }
    }
    return centres;
}

TEST(Calibration, TheCardsBoxesAndScalesReadBackFromItsPdf)
{
    QTemporaryDir dir;
    // The card for every listed paper is written, measured and rasterised at 635 dpi.
    for (const CalibrationPaper& paper : CalibrationPapers()) {
        SCOPED_TRACE(paper.Name.toStdString());
        const QString pdf = dir.filePath("card.pdf");
        {
            QFile file(pdf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(WriteCalibrationCardPdf(paper, file));
        }
        const test::PdfFacts facts = test::ReadPdfFacts(pdf);
        // pdfinfo gives whole points.
        EXPECT_NEAR(facts.WidthMm, paper.SizeMm.width(), 0.2);
        EXPECT_NEAR(facts.HeightMm, paper.SizeMm.height(), 0.2);
        // A greyscale raster at 635 dpi, written to card.png.
        QProcess raster;
        raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("635"), QStringLiteral("-gray"),
            QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, dir.filePath("card")});
        ASSERT_TRUE(raster.waitForFinished(120000));
        // Raised to 1024 MB so the large page can decode: an A4 page at 25 pixels a millimetre is
        // 5250 by 7425 pixels.
        QImageReader::setAllocationLimit(1024);
        const QImage page(dir.filePath("card.png"));
        ASSERT_FALSE(page.isNull());
        const double k = 635 / 25.4;   // 25 pixels a millimetre

        // The seven boxes: Japan Post's inner edges, the row ending 8 mm from the right edge.
        const double w = paper.SizeMm.width();
        // The last box starts 42 mm after the first and is 5.7 mm wide, so the first box's left
        // edge lies 42 + 5.7 + 8 = 55.7 mm in from the right edge.
        const double first = w - 55.7;
        const double lefts[] = {0, 7.0, 14.0, 21.6, 28.4, 35.2, 42.0};
        std::vector<double> edges;
        for (double left : lefts) {
            edges.push_back(first + left);
            edges.push_back(first + left + 5.7);
        }
        // Along the row 16 mm from the top, each box gives a left and a right line: 14 centres for
        // seven boxes.
        const std::vector<double> across = InkCentres(page, k, true, 16, first - 1, w - 3);
        ASSERT_EQ(across.size(), edges.size());
        for (size_t i = 0; i < edges.size(); ++i)
            EXPECT_NEAR(across[i], edges[i], 0.1) << "edge " << i;
        // Down a column 3 mm inside the first box lie its top and bottom lines.
        const std::vector<double> down = InkCentres(page, k, false, first + 3, 10, 22);
        ASSERT_EQ(down.size(), 2u);
        EXPECT_NEAR(down[0], 12.0, 0.1);
        EXPECT_NEAR(down[1], 20.0, 0.1);
        if (paper.Name == QStringLiteral("はがき")) {
            // On the 100 mm postcard the first box begins at 100 − 55.7 = 44.3 mm.
            EXPECT_NEAR(across[0], 44.3, 0.1);
        }

        // The scales: a tick at every millimetre from the top and the left edge.
        const std::vector<double> top = InkCentres(page, k, true, 1, 2.5, w - 2.5);
        ASSERT_GT(top.size(), 10u);
        for (size_t i = 0; i < top.size(); ++i)
            EXPECT_NEAR(top[i], 3.0 + static_cast<double>(i), 0.1) << "top tick " << i;
        const std::vector<double> left = InkCentres(page, k, false, 1, 2.5, paper.SizeMm.height() - 2.5);
        ASSERT_GT(left.size(), 10u);
        for (size_t i = 0; i < left.size(); ++i)
            EXPECT_NEAR(left[i], 3.0 + static_cast<double>(i), 0.1) << "left tick " << i;
        // The cross at 20, 30.
        const std::vector<double> cross = InkCentres(page, k, true, 33, 15, 25);
        ASSERT_EQ(cross.size(), 1u);
        EXPECT_NEAR(cross[0], 20, 0.1);
    }
}

TEST(Calibration, AJobOnACalibratedPrinterLandsWhereTheCalibrationSays)
{
    // The CUPS PDF queue must exist; its jobs end up as PDF files that are found by their titles.
    ASSERT_TRUE(test::EnsurePdfQueue());
    Document doc = test::EmptyPage(100, 148);
    // A box 20 mm wide at 30, 40 mm.
    test::PutBox(doc, 4, 30, 40, 20, 10);
    // Prints the page, waits for the queue's PDF under a unique title, and returns the red area of
    // its raster in millimetres.
    const auto printed = [&](const QString& stem) {
        QPrinter printer(QPrinter::HighResolution);
        EXPECT_FALSE(NamePrinter(printer, test::kPdfQueue).has_value());
        const QString title = test::UniqueJobTitle(stem);
        printer.setDocName(title);
        QString error;
        EXPECT_TRUE(PrintPage(doc, printer, 1, 0, 0, &error)) << error.toStdString();
        const QString pdf = test::WaitForCupsPdf(title);
        EXPECT_FALSE(pdf.isEmpty());
        const QRectF red = test::RedArea(test::RasterizePdfPage(pdf));
        QFile::remove(pdf);
        return red;
    };
    const QString store = DefaultCalibrationStorePath();
    // With no store, the first job prints uncorrected.
    QFile::remove(store);
    const QRectF plain = printed(QStringLiteral("plain"));
    ASSERT_FALSE(plain.isEmpty());

    // 1.5 mm right, 1 mm up.
    CalibrationStore calibrations;
    calibrations.Set(test::kPdfQueue, QSizeF(100, 148), {1.5, -1.0, 100});
    // This job is on 100 by 148 paper, so the A4 entry must not apply.
    calibrations.Set(test::kPdfQueue, QSizeF(210, 297), {-5, -5, 100});   // another paper: not this job's
    ASSERT_TRUE(WriteCalibrationStore(store, calibrations));
    const QRectF moved = printed(QStringLiteral("moved"));
    // The whole box moves by the stored shift, and its size stays the same.
    EXPECT_NEAR(moved.left() - plain.left(), 1.5, 0.1);
    EXPECT_NEAR(moved.top() - plain.top(), -1.0, 0.1);
    EXPECT_NEAR(moved.width(), plain.width(), 0.1);

    // Drawn 2 % larger from where the printer starts: the box, 30 mm in, lands 0.6 mm further.
    calibrations.Set(test::kPdfQueue, QSizeF(100, 148), {0, 0, 102});
    ASSERT_TRUE(WriteCalibrationStore(store, calibrations));
    const QRectF scaled = printed(QStringLiteral("scaled"));
    // Removed before the checks run, so a failed check leaves no correction for later jobs.
    QFile::remove(store);
    const QPointF corner = plain.topLeft() - QPointF(30, 40);   // where the printer starts drawing
    EXPECT_NEAR(scaled.left() - corner.x(), 30 * 1.02, 0.1);
    EXPECT_NEAR(scaled.top() - corner.y(), 40 * 1.02, 0.1);
    // (Each edge of the picture is a tenth of a millimetre.)
    EXPECT_NEAR(scaled.width(), 20 * 1.02, 0.2);
}

// A page of a PDF as a colour picture of 25 pixels a millimetre.
QImage Raster635(const QString& pdf, const QString& stem)
{
    // Neither the start nor the end of pdftoppm is checked; a failed run gives a null picture,
    // which the callers test for.
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("635"), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    raster.waitForFinished(120000);
    // Raised so the 635 dpi page can decode.
    QImageReader::setAllocationLimit(1024);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TEST(Calibration, TheCardPrintsWhereTemplatesPrintAndTakesNoCorrection)
{
    ASSERT_TRUE(test::EnsurePdfQueue());
    QTemporaryDir dir;
    const double k = 635 / 25.4;
    const QString store = DefaultCalibrationStorePath();
    QFile::remove(store);

    // A template's box where the card has its first postal-code box, printed at offsets of 2 mm.
    Document doc = test::EmptyPage(100, 148);
    // A 6 by 8 mm box at 44, 12 mm, near the card's first postal-code box.
    test::PutBox(doc, 4, 44, 12, 6, 8);
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_FALSE(NamePrinter(printer, test::kPdfQueue).has_value());
    QString title = test::UniqueJobTitle(QStringLiteral("box"));
    printer.setDocName(title);
    QString error;
    ASSERT_TRUE(PrintPage(doc, printer, 1, 0, 0, &error)) << error.toStdString();
    QString pdf = test::WaitForCupsPdf(title);
    ASSERT_FALSE(pdf.isEmpty());
    const QImage boxPage = Raster635(pdf, dir.filePath(QStringLiteral("box")));
    QFile::remove(pdf);
    // Both start past the picture's edges, so a page without red leaves left at the width and the
    // assertion below fails.
    int left = boxPage.width(), top = boxPage.height();
    for (int y = 0; y < boxPage.height(); ++y)
        for (int x = 0; x < boxPage.width(); ++x) {
            const QRgb p = boxPage.pixel(x, y);
            // Only strong red counts; softened edge pixels may fall outside these limits.
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    ASSERT_LT(left, boxPage.width());
    // The box's top-left corner in millimetres.
    const QPointF box(left / k, top / k);

    // The card, on the same printer with a correction stored for its paper: the printer's whole
    // error is what the card shows, so the correction is not applied to it.
    CalibrationStore calibrations;
    // A large correction, which would move the card visibly if it were applied.
    calibrations.Set(test::kPdfQueue, QSizeF(100, 148), {3, 3, 105});
    ASSERT_TRUE(WriteCalibrationStore(store, calibrations));
    title = test::UniqueJobTitle(QStringLiteral("card"));
    printer.setDocName(title);
    const bool printed = PrintCalibrationCard(printer, *FindCalibrationPaper(QStringLiteral("はがき")), &error);
    // Removed before the assertion, so the store is gone even when printing failed.
    QFile::remove(store);
    ASSERT_TRUE(printed) << error.toStdString();
    pdf = test::WaitForCupsPdf(title);
    ASSERT_FALSE(pdf.isEmpty());
    const QImage card = Raster635(pdf, dir.filePath(QStringLiteral("card")));
    QFile::remove(pdf);
    ASSERT_FALSE(card.isNull());
    // The first box's left edge 0.3 mm right of the template's box, its top edge on the box's.
    const std::vector<double> across = InkCentres(card, k, true, box.y() + 4, box.x() - 1, box.x() + 7);
    ASSERT_EQ(across.size(), 2u);
    EXPECT_NEAR(across[0], box.x() + 0.3, 0.1);
    EXPECT_NEAR(across[1], box.x() + 0.3 + 5.7, 0.1);
    // Down a column 3 mm into the box, from 2 mm above its top to 10 mm below.
    const std::vector<double> down = InkCentres(card, k, false, box.x() + 3, box.y() - 2, box.y() + 10);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NEAR(down[0], box.y(), 0.1);
    EXPECT_NEAR(down[1], box.y() + 8, 0.1);
}

TEST(Calibration, TheCommandWritesTheCardStoresCorrectionsAndRefusesBadOnes)
{
    QTemporaryDir home;
    test::RunSetup setup;
    setup.Home = home.path();
    // The store lies under the throwaway home folder, where the command writes it.
    const QString store = home.filePath("data/kavrel/calibration.txt");

    const QString card = home.filePath("card.pdf");
    // Writes the card for the long envelope, which is 120 mm wide.
    test::ProgramRun run = test::Kavrel({"calibration", "--paper", "長形3号", card}, setup);
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_NEAR(test::ReadPdfFacts(card).WidthMm, 120, 0.2);

    run = test::Kavrel({"calibration", "--printer", "Office", "--paper", "はがき", "--set", "1.5,-0.5,100.4%"}, setup);
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("Office\tはがき\t右へ 1.5 mm・下へ -0.5 mm・倍率 100.4 %\n"));
    // Kept, to check that refused commands leave the store the same byte for byte.
    const QByteArray stored = test::ReadAll(store);

    // Bad corrections and papers: one line, exit 1, the store as it was.
    const struct {
        QStringList args;
        int exit;
        const char16_t* says;
    } bad[] = {
        {{"--printer", "Office", "--paper", "はがき", "--set", "50,0"}, 1, u"ずれ 50, 0 mm は大きすぎます"},
        {{"--printer", "Office", "--paper", "はがき", "--set", "0,-50"}, 1, u"大きすぎます"},
        {{"--printer", "Office", "--paper", "はがき", "--set", "0,0,0"}, 1, u"倍率 0 % は使えません"},
        {{"--printer", "Office", "--paper", "はがき", "--set", "0,0,200%"}, 1, u"倍率 200 % は使えません"},
        {{"--printer", "Office", "--paper", "B5", "--set", "0,0"}, 1, u"用紙「B5」の調整用紙はありません"},
        {{"--printer", "Office", "--set", "1,1"}, 2, u"usage"},
        {{"--printer", "No Such Printer"}, 1, u"印刷できませんでした: プリンタ「No Such Printer」が見つかりません"},
        {{card, "--printer", "Office"}, 2, u"usage"},
    };
    for (const auto& c : bad) {
        run = test::Kavrel(QStringList{"calibration"} + c.args, setup);
        EXPECT_EQ(run.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromUtf16(c.says))) << run.Err.toStdString();
        EXPECT_EQ(test::ReadAll(store), stored) << c.args.join(' ').toStdString();
    }

    run = test::Kavrel({"calibration", "--show"}, setup);
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QStringLiteral("Office\tはがき\t右へ 1.5 mm・下へ -0.5 mm・倍率 100.4 %\n"));
    // 0,0 takes the correction away again.
    run = test::Kavrel({"calibration", "--printer", "Office", "--paper", "はがき", "--set", "0,0"}, setup);
    ASSERT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(test::Kavrel({"calibration", "--show"}, setup).Out, QStringLiteral("調整はありません\n"));
}

} // namespace
} // namespace kavrel
