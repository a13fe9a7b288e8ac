#include "render_document.h"

#include "render/framerenderer.h"
#include "render/textlayout.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

// 52 text frames of address texts in an 8 x 7 grid of 25 x 40 mm, half with an automatic size,
// all in the given layouts (alternating).
Document AddressDocument(int layoutA, int layoutB)
{
    Document doc;
    const QString faces[] = {QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ Ｐゴシック")};
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        const int i = slot - 1;
        r.InUse = true;
        r.LeftMm = static_cast<std::int16_t>(2 + (i % 8) * 26);
        r.TopMm = static_cast<std::int16_t>(2 + (i / 8) * 42);
        r.WidthMm = 25;
        r.HeightMm = 40;
        r.FontName = faces[i % 2];
        r.FontSize = i % 2 == 0 ? 0.0f : 10.0f;
        r.Style = static_cast<std::int16_t>(i % 4 < 2 ? layoutA : layoutB);
        r.Text = QStringLiteral("東京都中央区銀座%1-2-3\r\nみほんビル%2階\r\n山田 太郎 様").arg(slot).arg(slot % 9 + 1);
    }
    return doc;
}

// With freshTexts every redraw has texts not seen before, so no shaping comes from the cache.
void Redraw52(benchmark::State& state, const Document& original, bool freshTexts = false)
{
    int round = 0;
    constexpr int zoom = 4;
    bench::Surfaces surfaces = bench::SurfacesFor(original);
    for (auto _ : state) {
        state.PauseTiming();
        Document doc = original;
        if (freshTexts) {
            ++round;
            for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
                doc.Frames[slot].Text += QString::number(round);
        }
        state.ResumeTiming();
        bench::RedrawAll(doc, surfaces, 3 * zoom);
        benchmark::DoNotOptimize(surfaces[kLastSlot].Image.constBits());
    }
}

// The same texts written across (left and centred) and down (plain and with kanji numerals).
void BM_Redraw52HorizontalFramesAtZoom4(benchmark::State& state)
{
    Redraw52(state, AddressDocument(LayoutLeft, LayoutCenter));
}
BENCHMARK(BM_Redraw52HorizontalFramesAtZoom4)->Unit(benchmark::kMillisecond);

void BM_Redraw52VerticalFramesAtZoom4(benchmark::State& state)
{
    Redraw52(state, AddressDocument(LayoutVertical, LayoutVerticalKanji));
}
BENCHMARK(BM_Redraw52VerticalFramesAtZoom4)->Unit(benchmark::kMillisecond);

void BM_Redraw52HorizontalFramesNewTexts(benchmark::State& state)
{
    Redraw52(state, AddressDocument(LayoutLeft, LayoutCenter), true);
}
BENCHMARK(BM_Redraw52HorizontalFramesNewTexts)->Unit(benchmark::kMillisecond);

void BM_Redraw52VerticalFramesNewTexts(benchmark::State& state)
{
    Redraw52(state, AddressDocument(LayoutVertical, LayoutVerticalKanji), true);
}
BENCHMARK(BM_Redraw52VerticalFramesNewTexts)->Unit(benchmark::kMillisecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
