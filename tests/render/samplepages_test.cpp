#include "document/templatefile.h"
#include "render/pageoutput.h"
#include "render/textlayout.h"
#include "render/textmeasure.h"

#include "support/testsupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

// The bundled templates print each postal-code digit inside Japan Post's printed boxes.
namespace kavrel {
namespace {

constexpr double kDpi = 508;   // 20 pixels a millimetre
constexpr double kPerMm = kDpi / 25.4;

// Inner left edges of the seven boxes from the first one's; each box 5.7 x 8 mm, 12 mm down.
constexpr double kBoxLefts[] = {0, 7.0, 14.0, 21.6, 28.4, 35.2, 42.0};

TEST(SamplePages, PostalCodeDigitsFallInsideTheBoxesOnEveryCardAndHalf)
{
    const QDir samples(test::Fixture(QStringLiteral("../../samples/templates")));
    int frames = 0;
    for (const QString& name : samples.entryList(QDir::Files)) {
        Document doc;
        ASSERT_TRUE(ReadTemplateFile(samples.filePath(name), doc).Ok) << name.toStdString();
        // A reply-paid double card is two cards side by side.
        const double card = doc.PaperWidthMm == 200 ? 100 : doc.PaperWidthMm;
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            FrameRecord& f = doc.Frames[slot];
            if (!f.InUse || f.Style != LayoutPostalCode || f.FontSize <= 0)
                continue;
            f.Text = QStringLiteral("1234567");
        }
        const QImage page = DrawPageBitmap(doc, SharedTextMeasurer(), kDpi);
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            const FrameRecord& f = doc.Frames[slot];
            if (!f.InUse || f.Style != LayoutPostalCode || f.FontSize <= 0)
                continue;
            ++frames;
            SCOPED_TRACE(QStringLiteral("%1, frame %2").arg(name).arg(slot).toStdString());
            const int half = static_cast<int>(f.LeftMm / card);
            const double first = (half + 1) * card - 8 - 47.7;
            // Every inked pixel of the row's band lies in a box, and every box has ink.
            int inked[7] = {};
            int outside = 0;
            for (int y = qRound(9 * kPerMm); y < qRound(23 * kPerMm); ++y)
                for (int x = qRound((first - 4) * kPerMm); x < qRound((first + 51) * kPerMm); ++x) {
                    if (qGray(page.pixel(x, y)) >= 128)
                        continue;
                    const double xm = (x + 0.5) / kPerMm;
                    const double ym = (y + 0.5) / kPerMm;
                    int box = -1;
                    for (int b = 0; b < 7; ++b)
                        if (xm > first + kBoxLefts[b] && xm < first + kBoxLefts[b] + 5.7 && ym > 12 && ym < 20)
                            box = b;
                    if (box < 0)
                        ++outside;
                    else
                        ++inked[box];
                }
            EXPECT_EQ(outside, 0);
            for (int b = 0; b < 7; ++b)
                EXPECT_GT(inked[b], 0) << "box " << b + 1;
        }
    }
    // The postcards, the envelope and both halves of the reply-paid card.
    EXPECT_GE(frames, 6);
}

} // namespace
} // namespace kavrel
