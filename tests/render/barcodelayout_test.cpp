#include "address/customerbarcode.h"
#include "document/frametable.h"
#include "render/barcodelayout.h"
#include "render/framerenderer.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "renderfakes.h"
#include "support/pdfbars.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace kavrel {
namespace {

using test::FakeMeasurer;
using test::RecordingSink;

// The 20 positions and check digit of a postal code and address number.
std::vector<int> Symbols(const char* postcode, const char* number)
{
    std::vector<int> s = BarcodePositions(QString::fromUtf8(postcode), QString::fromUtf8(number));
    s.push_back(BarcodeCheckDigit(s));
    return s;
}

// The positions written as zint takes them: letters for control code and digit, no CC4 at the
// end. None where a letter is cut in half.
std::optional<QString> ZintData(std::span<const int> positions)
{
    QString data;
    size_t end = positions.size();
    while (end > 0 && positions[end - 1] == kBarcodeCC4)
        --end;
    for (size_t i = 0; i < end; ++i) {
        const int s = positions[i];
        if (s <= 9) {
            data.append(QChar(u'0' + s));
        } else if (s == kBarcodeHyphen) {
            data.append(u'-');
        } else if (s >= kBarcodeCC1 && s <= kBarcodeCC3 && i + 1 < end && positions[i + 1] <= 9) {
            data.append(QChar(u'A' + (s - kBarcodeCC1) * 10 + positions[i + 1]));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return data;
}

// The bars zint draws for the data, read from its dump: three rows (upper, timing, lower) of
// one bit per module, a bar on every other module.
std::vector<BarKind> ZintBars(const QString& data, QString* error)
{
    QProcess zint;
    zint.start(QStringLiteral("zint"), {QStringLiteral("-b"), QStringLiteral("JAPANPOST"), QStringLiteral("--dump"),
                                           QStringLiteral("-d"), data});
    if (!zint.waitForFinished(30000) || zint.exitCode() != 0) {
        *error = QStringLiteral("zint: ") + zint.errorString() + QString::fromUtf8(zint.readAllStandardError());
        return {};
    }
    const QStringList rows = QString::fromUtf8(zint.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (rows.size() != 3) {
        *error = QStringLiteral("zint: not three rows");
        return {};
    }
    std::array<QString, 3> bits;
    for (int r = 0; r < 3; ++r)
        for (const QString& byte : rows[r].split(u' ', Qt::SkipEmptyParts))
            bits[static_cast<size_t>(r)] += QStringLiteral("%1").arg(byte.toInt(nullptr, 16), 8, 2, QChar(u'0'));
    std::vector<BarKind> bars;
    for (qsizetype m = 0; m < bits[1].size(); m += 2) {
        if (bits[1][m] != u'1')
            break;
        const bool up = bits[0][m] == u'1';
        const bool down = bits[2][m] == u'1';
        bars.push_back(up && down ? BarKind::Long : up ? BarKind::Ascender : down ? BarKind::Descender : BarKind::Timing);
    }
    return bars;
}

TEST(BarcodeBars, SameAsZintForEveryCodeZintTakes)
{
    std::vector<std::vector<int>> codes = {
        Symbols("1000013", "1-3-2-503"),
        Symbols("0640804", "29-1524-23-2-501"),   // cut after a digit
        Symbols("6500046", "9-7-6A1-1"),
        Symbols("6230011", "6-7LB106"),
        Symbols("0000000", "ABCDEF"),   // six letters fill 19 positions
        Symbols("0000000", "GHIJKL"),
        Symbols("0000000", "MNOPQR"),
        Symbols("0000000", "STUVWX"),
        Symbols("0000000", "YZ"),
    };
    // Postal codes whose check digits run through all 19 symbols.
    for (int sum = 0; sum < 19; ++sum) {
        const QString code = QStringLiteral("00000%1%2").arg(std::min(sum, 9)).arg(sum - std::min(sum, 9));
        codes.push_back(Symbols(code.toUtf8().constData(), ""));
    }
    std::set<int> seen;
    for (const std::vector<int>& symbols : codes) {
        const std::optional<QString> data = ZintData(std::span(symbols).first(kBarcodePositions));
        ASSERT_TRUE(data) << "every code here can be written for zint";
        QString error;
        const std::vector<BarKind> theirs = ZintBars(*data, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const std::vector<BarKind> ours = CustomerBarcodeBars(symbols);
        EXPECT_EQ(ours.size(), 67u);
        EXPECT_TRUE(ours == theirs) << data->toStdString();
        seen.insert(symbols.begin(), symbols.end());
    }
    EXPECT_EQ(seen.size(), 19u) << "every symbol compared";

    // A letter cut at the 20th position is beyond zint; its bars still come from the table.
    const std::vector<int> cut = Symbols("9100067", "3-80-25J1-2B");
    EXPECT_FALSE(ZintData(std::span(cut).first(kBarcodePositions)));
    EXPECT_EQ(CustomerBarcodeBars(cut).size(), 67u);
    EXPECT_TRUE(CustomerBarcodeBars(std::vector<int>{19}).empty()) << "no bars for an unknown symbol";
}

// A barcode source handed to the page, as the program hands it the dictionary's.
class FixedBarcodes : public BarcodeSource {
public:
    PageBarcode Barcode(const FrameTable& frames) const override
    {
        Seen = frames[kBarcodePostcodeSlot].Text;
        PageBarcode b;
        b.Symbols = Symbols;
        b.Postcode = Seen;
        if (Symbols.empty())
            b.Reason = QStringLiteral("郵便番号が辞書にありません");
        return b;
    }
    std::vector<int> Symbols;
    mutable QString Seen;
};

class BarcodeFrame : public ::testing::Test {
protected:
    void SetUp() override { source.Symbols = symbols; }

    // The frame in slot 5 at (left, top), width x height mm, drawn on a page at 1200 dpi.
    RecordingSink OnPage(float fontSize, int left, int top, int width, int height)
    {
        Document doc;
        doc.Frames[kBarcodePostcodeSlot].Text = QStringLiteral("100-0013");
        FrameRecord& r = doc.Frames[5];
        r.Text = QStringLiteral("whatever it says");
        r.Style = LayoutCustomerBarcode;
        r.FontSize = fontSize;
        r.LeftMm = static_cast<std::int16_t>(left);
        r.TopMm = static_cast<std::int16_t>(top);
        r.WidthMm = static_cast<std::int16_t>(width);
        r.HeightMm = static_cast<std::int16_t>(height);
        r.Color = 0x000080;
        r.InUse = true;
        RecordingSink sink;
        FakeMeasurer m;
        int w = 0;
        int h = 0;
        RenderFrameOnPage(sink, 1200, doc, 5, w, h, 0, 0, m, withSource ? &source : nullptr);
        return sink;
    }

    // The frame composed on a 100 x 148 mm card, for what it says of itself.
    std::vector<PageNote> NotesOf(float fontSize, int left, int top, int width, int height)
    {
        Document doc;
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        doc.Frames[kBarcodePostcodeSlot].Text = QStringLiteral("150-0001");
        FrameRecord& r = doc.Frames[5];
        r.Style = LayoutCustomerBarcode;
        r.FontSize = fontSize;
        r.LeftMm = static_cast<std::int16_t>(left);
        r.TopMm = static_cast<std::int16_t>(top);
        r.WidthMm = static_cast<std::int16_t>(width);
        r.HeightMm = static_cast<std::int16_t>(height);
        r.InUse = true;
        FakeMeasurer m;
        return ComposePage(doc, {&m, &source}).Notes;
    }

    std::vector<int> symbols = Symbols("1000013", "1-3-2-503");
    FixedBarcodes source;
    bool withSource = true;
};

TEST_F(BarcodeFrame, BarsStandAtThePitchAndHeightsOfTheFontSize)
{
    const double k = DevicePixelsPerMm(1200);
    const std::vector<BarKind> kinds = CustomerBarcodeBars(symbols);
    const struct {
        float fontSize;
        double points;
    } cases[] = {{10, 10}, {8, 8}, {11.5f, 11.5}, {14, 11.5}, {6, 8}};
    for (const auto& c : cases) {
        const RecordingSink s = OnPage(c.fontSize, 10, 20, 95, 10);
        EXPECT_EQ(source.Seen, QStringLiteral("100-0013")) << "the source reads the page's frames";
        ASSERT_EQ(s.Fills.size(), 67u) << c.fontSize;
        EXPECT_TRUE(s.Texts.empty());
        const double a = c.points / 10;
        const double top = 20 + (10 - 3.6 * a) / 2;   // centred in the frame's height
        for (size_t i = 0; i < s.Fills.size(); ++i) {
            const QRectF& bar = s.Fills[i].Rect;
            EXPECT_NEAR(bar.left() / k, 10 + 1.2 * a * static_cast<double>(i), 1e-9) << c.fontSize << " bar " << i;
            EXPECT_NEAR(bar.width() / k, 0.6 * a, 1e-9);
            double from = 0;
            double to = 3.6;
            switch (kinds[i]) {
            case BarKind::Long:
                break;
            case BarKind::Ascender:
                to = 2.4;
                break;
            case BarKind::Descender:
                from = 1.2;
                break;
            case BarKind::Timing:
                from = 1.2;
                to = 2.4;
                break;
            }
            EXPECT_NEAR(bar.top() / k, top + from * a, 1e-9) << c.fontSize << " bar " << i;
            EXPECT_NEAR(bar.bottom() / k, top + to * a, 1e-9) << c.fontSize << " bar " << i;
            EXPECT_EQ(s.Fills[i].Color, qRgb(0x80, 0, 0));
        }
    }
}

TEST_F(BarcodeFrame, AnAutomaticSizeFitsTheFrame)
{
    const double k = DevicePixelsPerMm(1200);
    const struct {
        int width, height;
        double points;
    } cases[] = {
        {100, 20, 11.5},   // room for the largest
        {72, 20, 72 / 7.98},   // the width decides: 66 pitches and a bar are 7.98 mm a point
        {100, 3, 3 / 0.36},    // the height decides: a long bar is 0.36 mm a point
    };
    for (const auto& c : cases) {
        const RecordingSink s = OnPage(0, 0, 0, c.width, c.height);
        ASSERT_EQ(s.Fills.size(), 67u);
        EXPECT_NEAR((s.Fills[1].Rect.left() - s.Fills[0].Rect.left()) / k, 0.12 * c.points, 1e-9) << c.width;
    }
    EXPECT_TRUE(OnPage(0, 0, 0, 100, 2).Fills.empty()) << "too low even for 8 points: none";
}

// Bars that do not fit the frame or the page at the size asked for are drawn at the largest size
// that does, and below 8 points not at all; the page says so either way.
TEST_F(BarcodeFrame, BarsThatDoNotFitShrinkOrGoWithAReason)
{
    const double k = DevicePixelsPerMm(1200);
    const auto pitch = [&](const RecordingSink& s) { return (s.Fills[1].Rect.left() - s.Fills[0].Rect.left()) / k; };

    // 11.5 points need 91.8 mm; an 80 mm frame takes 80 / 7.98 = 10.03 points.
    const RecordingSink narrow = OnPage(11.5f, 5, 20, 80, 10);
    ASSERT_EQ(narrow.Fills.size(), 67u);
    EXPECT_NEAR(pitch(narrow), 0.12 * 80 / 7.98, 1e-9);
    std::vector<PageNote> notes = NotesOf(11.5f, 5, 20, 80, 10);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].What, PageNote::Kind::BarcodeSmaller);
    EXPECT_EQ(notes[0].Text, QStringLiteral("バーコードを10.0ポイントに縮めました（11.5ポイントでは枠に入りません）"));

    // A wide frame whose right part lies off a 100 mm card: the card's edge decides.
    notes = NotesOf(11.5f, 30, 20, 95, 10);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].What, PageNote::Kind::BarcodeSmaller);
    EXPECT_TRUE(notes[0].Text.startsWith(QStringLiteral("バーコードを8.8ポイントに"))) << notes[0].Text.toStdString();

    // Room for less than 8 points: no bars, and why.
    EXPECT_TRUE(OnPage(10, 5, 20, 60, 10).Fills.empty());
    notes = NotesOf(10, 5, 20, 60, 10);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].What, PageNote::Kind::NoBarcodeRoom);
    EXPECT_EQ(notes[0].Text, QStringLiteral("バーコードが枠に入りません（8ポイントでも幅63.8mm・高さ2.9mmが要ります）"));
    EXPECT_EQ(NotesOf(10, -5, 20, 95, 10)[0].What, PageNote::Kind::NoBarcodeRoom) << "starting off the card";

    // What fits draws as asked, without a word.
    EXPECT_TRUE(NotesOf(10, 5, 20, 85, 10).empty());
}

TEST_F(BarcodeFrame, NoBarsWithoutASymbolOrASource)
{
    source.Symbols.clear();
    EXPECT_TRUE(OnPage(10, 10, 20, 90, 10).Fills.empty());
    const std::vector<PageNote> notes = NotesOf(10, 10, 20, 85, 10);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].What, PageNote::Kind::NoBarcode);
    EXPECT_EQ(notes[0].Text, QStringLiteral("150-0001 郵便番号が辞書にありません"));

    withSource = false;
    source.Symbols = symbols;
    EXPECT_TRUE(OnPage(10, 10, 20, 90, 10).Fills.empty()) << "no postcode data handed in, no bars";
}

TEST_F(BarcodeFrame, OnAFrameSurfaceInCanvasPixels)
{
    FrameRecord r;
    r.Style = LayoutCustomerBarcode;
    r.FontSize = 10;
    r.WidthMm = 90;
    r.HeightMm = 10;
    FrameTarget target;
    target.CanvasScale = 6;   // zoom 2
    target.SurfaceWidth = target.BoxWidth = 540;
    target.SurfaceHeight = target.BoxHeight = 60;
    target.BarcodeSymbols = &symbols;
    target.BarcodePoints = 10;
    RecordingSink sink;
    FakeMeasurer m;
    DrawFrame(sink, r, 5, target, QImage(), m);
    ASSERT_EQ(sink.Fills.size(), 67u);
    EXPECT_EQ(sink.Fills[0].Rect, QRectF(0, 19.2, 3.6, 21.6));   // long bar: 3.6 mm at 6 px/mm, centred
    EXPECT_NEAR(sink.Fills[66].Rect.left(), 66 * 7.2, 1e-9);

    target.BarcodeSymbols = nullptr;
    RecordingSink none;
    DrawFrame(none, r, 5, target, QImage(), m);
    EXPECT_TRUE(none.Fills.empty()) << "no symbols, no barcode";
}

TEST_F(BarcodeFrame, APdfPageHoldsTheBarsAtTheirPlaces)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    FrameRecord& r = doc.Frames[5];
    r.Style = LayoutCustomerBarcode;
    r.FontSize = 10;
    r.LeftMm = 10;
    r.TopMm = 100;
    r.WidthMm = 85;
    r.HeightMm = 10;
    r.InUse = true;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        FakeMeasurer m;
        ASSERT_TRUE(WritePagePdf(doc, file, m, &source));
    }
    // Drawn, not pasted in as a picture.
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(images.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput()).count(u'\n'), 2) << "only the header lines";

    // From 5 mm left of the frame, over its whole height.
    const QImage part = test::RasterizePdfPart(pdf, 5, 100, 95, 10);
    ASSERT_FALSE(part.isNull());
    const std::vector<test::PrintedBar> bars = test::ReadPrintedBars(part, 5, 100);
    ASSERT_EQ(bars.size(), 67u);
    const std::vector<BarKind> kinds = CustomerBarcodeBars(symbols);
    constexpr double kTolerance = 0.03;   // mm; the picture has 0.021 mm dots
    EXPECT_NEAR(bars[0].Left, 10, kTolerance) << "the first bar at the frame's left edge";
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].Left, 10 + 1.2 * static_cast<double>(i), kTolerance) << "pitch, bar " << i;
        EXPECT_NEAR(bars[i].Right - bars[i].Left, 0.6, kTolerance) << "width, bar " << i;
        const double longTop = 100 + (10 - 3.6) / 2;
        const double from = kinds[i] == BarKind::Descender || kinds[i] == BarKind::Timing ? 1.2 : 0;
        const double to = kinds[i] == BarKind::Ascender || kinds[i] == BarKind::Timing ? 2.4 : 3.6;
        EXPECT_NEAR(bars[i].Top, longTop + from, kTolerance) << "top, bar " << i;
        EXPECT_NEAR(bars[i].Bottom, longTop + to, kTolerance) << "bottom, bar " << i;
    }
}

} // namespace
} // namespace kavrel
