// Pages built from the worst records the fuzzing found: each must draw within a couple of seconds.
#include "render_document.h"

#include "document/frametable.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

Document ExtremePage(int kind)
{
    Document doc;
    doc.PaperWidthMm = 210;
    doc.PaperHeightMm = 297;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        FrameRecord& r = doc.Frames[slot];
        r.FontName = DefaultFontFace();
        r.Text = QStringLiteral("枠%1").arg(slot);
        r.FontSize = 0;
        r.WidthMm = 80;
        r.HeightMm = 20;
        r.InUse = true;
        switch (kind) {
        case 0:   // automatic size in a frame of width -1 and height 32767
            r.WidthMm = -1;
            r.HeightMm = 32767;
            break;
        case 1:   // a text of a million characters
            if (slot == 1)
                r.Text = QString(1000000, u'あ');
            break;
        default:  // a font name of half a million characters
            if (slot == 1)
                r.FontName = QString(500000, u'x');
            break;
        }
    }
    return doc;
}

void BM_ExtremePage(benchmark::State& state)
{
    const Document doc = ExtremePage(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawPageBitmap(doc, SharedTextMeasurer(), 96).constBits());
}
// 0: 52 run-away automatic sizes, 1: a million-character text, 2: a half-million-character font name.
BENCHMARK(BM_ExtremePage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

KAVREL_BENCHMARK_MAIN()
