#include "document/frametable.h"
#include "render/frameoptions.h"
#include "render/pageexport.h"
#include "render/textlayout.h"

#include "pdfwords.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A too-long line of a frame whose size is automatic is narrowed (長体) before its font shrinks.
namespace kavrel {
namespace {

FrameRecord Fitted(const QString& text, int top, bool narrowing)
{
    FrameRecord r;
    r.Text = text;
    r.FontName = QStringLiteral("IPAMincho");
    r.FontSize = 0;
    r.Style = LayoutCenter;
    r.LeftMm = 10;
    r.TopMm = static_cast<std::int16_t>(top);
    r.WidthMm = 70;
    r.HeightMm = 8;
    r.InUse = true;
    if (!narrowing)
        r.FlagText = WithFrameOptions(QString(), {false, false, true});
    return r;
}

TEST(Narrowing, LongLineIsNarrowedAtTheSameSizeUnlessTurnedOff)
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    const QString longLine = QStringLiteral("東京都千代田区見本町一丁目二番三号");   // 17 characters
    const auto put = [&](int slot, const FrameRecord& r) {
        const std::int16_t z = doc.Frames[slot].ZOrder;
        doc.Frames[slot] = r;
        doc.Frames[slot].ZOrder = z;
    };
    put(1, Fitted(QStringLiteral("見本"), 10, true));          // fits by its height
    put(2, Fitted(longLine, 30, true));                        // narrowed
    put(3, Fitted(longLine, 50, false));                       // shrunk, as before
    put(4, Fitted(longLine.left(14), 70, true));               // narrowed less
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("n.pdf"));
    QString error;
    ASSERT_TRUE(ExportDocument(doc, pdf, 96, &error)) << error.toStdString();
    const std::vector<test::PdfWord> words = test::PdfWords(pdf);
    const auto at = [&](double top) -> const test::PdfWord* {
        for (const test::PdfWord& w : words)
            if (w.YMinMm > top - 1 && w.YMinMm < top + 8)
                return &w;
        return nullptr;
    };
    const test::PdfWord* ref = at(10);
    const test::PdfWord* narrow = at(30);
    const test::PdfWord* shrunk = at(50);
    const test::PdfWord* less = at(70);
    ASSERT_TRUE(ref && narrow && shrunk && less);
    EXPECT_EQ(narrow->Text, longLine) << "kept as text";
    const auto height = [](const test::PdfWord* w) { return w->YMaxMm - w->YMinMm; };
    const auto perChar = [](const test::PdfWord* w) { return (w->XMaxMm - w->XMinMm) / w->Text.size(); };

    // The narrowed line keeps the size the frame's height gives; its characters are narrower,
    // not below half, and the line spans the frame.
    EXPECT_NEAR(height(narrow), height(ref), 0.05);
    EXPECT_LT(perChar(narrow), 0.9 * perChar(ref));
    EXPECT_GE(perChar(narrow), 0.5 * perChar(ref) - 0.01);
    EXPECT_NEAR(narrow->XMinMm, 10, 0.2);
    EXPECT_NEAR(narrow->XMaxMm, 80, 0.2);
    // A shorter line is narrowed less, at the same size.
    EXPECT_NEAR(height(less), height(ref), 0.05);
    EXPECT_GT(perChar(less), perChar(narrow) + 0.05);
    // Turned off, the size goes down instead and the characters keep their proportions.
    EXPECT_LT(height(shrunk), 0.8 * height(ref));
    EXPECT_NEAR(perChar(shrunk) / height(shrunk), perChar(ref) / height(ref), 0.05);
}

} // namespace
} // namespace kavrel
