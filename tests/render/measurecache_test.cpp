/*
 * Checks that CachedTextMeasurer answers a repeated request without reaching the measurer beneath
 * it, and that it returns the same figures that measurer would. CountingMeasurer wraps a
 * FontTextMeasurer and counts every call that gets through the cache. The first test covers which
 * requests count as different and what happens at capacity. The second renders a page twice
 * through one cache, then compares both bitmaps with a render that has no cache.
 */
#include "render/measurecache.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textlayout.h"

#include "support/testsupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Counts the measurements that reach the fonts.
class CountingMeasurer : public TextMeasurer {
public:
    // Each call counts once, so Calls equals the number of measurements the cache let through.
    QSizeF Measure(const QString& text, const FontSpec& font) override
    {
        ++Calls;
        return inner.Measure(text, font);
    }
    int Calls = 0;
    FontTextMeasurer inner;
};

TEST(MeasureCache, AskedAgainItAnswersFromMemoryWithTheSameFigures)
{
    CountingMeasurer fonts;
    // A capacity of three entries: the three distinct requests below fill it, and the fourth
    // overflows it.
    CachedTextMeasurer cache(fonts, 3);
    const FontSpec gothic{QStringLiteral("IPAPGothic"), 12};
    const QSizeF first = cache.Measure(QStringLiteral("山田太郎"), gothic);
    EXPECT_EQ(cache.Measure(QStringLiteral("山田太郎"), gothic), first);
    EXPECT_EQ(fonts.Calls, 1);
    // Asks the inner measurer directly, without counting, so Calls stays at 1.
    EXPECT_EQ(first, fonts.inner.Measure(QStringLiteral("山田太郎"), gothic));
    // Any difference of text, face, size or style is another measurement.
    FontSpec bold = gothic;
    bold.Bold = true;
    FontSpec larger = gothic;
    // Only a tenth of a point apart, which shows that sizes are compared exactly.
    larger.PointSize = 12.1;
    cache.Measure(QStringLiteral("山田花子"), gothic);
    cache.Measure(QStringLiteral("山田太郎"), bold);
    EXPECT_EQ(fonts.Calls, 3);
    // Full at its capacity: it starts afresh instead of growing.
    cache.Measure(QStringLiteral("山田太郎"), larger);
    EXPECT_EQ(fonts.Calls, 4);
    // The fourth distinct key met a full cache, so the cache emptied and then stored only that one
    // entry.
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(MeasureCache, ASecondPageOfTheSameFramesMeasuresNothing)
{
    Document doc;
    for (int slot = 11; slot <= 16; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        r.Text = QStringLiteral("東京都千代田区千代田１－１\r\n山田　太郎");
        r.FontName = QStringLiteral("IPAPMincho");
        r.FontSize = slot % 2 ? 0 : 11;   // automatic sizes measure most
        r.Style = static_cast<std::int16_t>(slot % 5);
        r.LeftMm = 10;
        r.TopMm = static_cast<std::int16_t>(20 * (slot - 10));
        r.WidthMm = 80;
        r.HeightMm = 15;
        r.InUse = true;
    }
    CountingMeasurer fonts;
    CachedTextMeasurer cache(fonts);
    QImage first = DrawPageBitmap(doc, cache, 96);
    const int measured = fonts.Calls;
    EXPECT_GT(measured, 0);
    // Same document and same cache: every text was measured on the first page, so no call may
    // reach the fonts now.
    const QImage second = DrawPageBitmap(doc, cache, 96);
    EXPECT_EQ(fonts.Calls, measured);
    EXPECT_EQ(first, second);
    // And the same page as without the memory.
    CountingMeasurer plain;
    // The plain counter measures straight through the fonts, so a matching bitmap shows the cache
    // changes no figure.
    EXPECT_EQ(DrawPageBitmap(doc, plain, 96), first);
}

} // namespace
} // namespace kavrel
