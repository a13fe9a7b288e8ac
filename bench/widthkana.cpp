/*
 * Times the width and kana conversions on one short mixed name of half-width katakana, digits and
 * hiragana. It also times proper casing on a text that mixes ASCII with full-width letters.
 */
#include "common/widthkana.h"

#include <benchmark/benchmark.h>

// The template search converts every name in the folder several ways per click.
static const QString kName = QStringLiteral("ﾈﾝｶﾞｼﾞｮｳ 2025 ひらがな");

static void BM_ToFullWidth(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ToFullWidth(kName));
}
BENCHMARK(BM_ToFullWidth);

static void BM_ToHalfWidth(benchmark::State& state)
{
    // The conversion to full width is done once, outside the loop, so only ToHalfWidth is timed.
    const QString full = kavrel::ToFullWidth(kName);
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ToHalfWidth(full));
}
BENCHMARK(BM_ToHalfWidth);

static void BM_FullWidthThenHiragana(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ToHiragana(kavrel::ToFullWidth(kName)));
}
BENCHMARK(BM_FullWidthThenHiragana);

static void BM_ToProperCase(benchmark::State& state)
{
    const QString text = QStringLiteral("hello wORLD o'neil ａｂｃ ｄＥＦ");
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::ToProperCase(text));
}
BENCHMARK(BM_ToProperCase);

BENCHMARK_MAIN();
