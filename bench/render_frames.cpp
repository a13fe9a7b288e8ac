/*
 * Times redrawing every frame of the bench document onto surfaces that are kept across iterations.
 * One case keeps a fixed zoom and the other changes the zoom each time, and the document copy is
 * always made outside the timed part.
 */
#include "render_document.h"

#include "editor/framesurface.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace kavrel;

using bench::RedrawAll;

void BM_RedrawAllFramesAtZoom(benchmark::State& state)
{
    const int zoom = static_cast<int>(state.range(0));
    const Document original = bench::BenchDocument();
    bench::Surfaces surfaces = bench::SurfacesFor(original);
    for (auto _ : state) {
        // The copy is made with timing paused, so each redraw starts from the untouched original
        // and the copy's cost stays out of the result.
        state.PauseTiming();
        Document doc = original;
        state.ResumeTiming();
        RedrawAll(doc, surfaces, 3 * zoom);
        benchmark::DoNotOptimize(surfaces[kLastSlot].Image.constBits());
    }
}
BENCHMARK(BM_RedrawAllFramesAtZoom)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Zooming in and out: every redraw is at another scale than the one before.
void BM_RedrawAllFramesCyclingZoom(benchmark::State& state)
{
    const Document original = bench::BenchDocument();
    std::array<FrameSurface, kLastSlot + 1> surfaces;
    int zoom = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document doc = original;
        // zoom runs 1, 2, 3, 4, 1 and so on (4 % 4 + 1 = 1), so the scale passed on is 3, 6, 9,
        // 12, then 3 again.
        zoom = zoom % 4 + 1;
        state.ResumeTiming();
        RedrawAll(doc, surfaces, 3 * zoom);
    }
}
BENCHMARK(BM_RedrawAllFramesCyclingZoom)->Unit(benchmark::kMillisecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
