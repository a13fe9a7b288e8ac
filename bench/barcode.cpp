/*
 * Benchmarks building a customer barcode from a postcode and an address in three cases: a
 * full-width address with its areas given directly, a half-width kana address with areas given
 * directly, and the same kind of call where the areas come from a postcode dictionary built in
 * memory. Each loop passes the result to DoNotOptimize so that the timed call is not dropped.
 */
#include "address/customerbarcode.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"

#include <benchmark/benchmark.h>

// Merge printing makes a barcode for every record: the dictionary lookup, the split at the town
// and the extraction, once per page.

static void BM_BarcodeOfAnAddress(benchmark::State& state)
{
    kavrel::BarcodeAreas areas;
    areas.Found = true;
    // One area: prefecture, city and town, with Found set so that the barcode call takes these
    // areas as a lookup that succeeded.
    areas.Areas = {{QStringLiteral("東京都"), QStringLiteral("千代田区"), QStringLiteral("霞が関")}};
    const QString address = QStringLiteral("東京都千代田区霞が関１丁目３番２号　郵便プラザ５０３室");
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::MakeCustomerBarcode(u"100-0013", address, areas));
}
BENCHMARK(BM_BarcodeOfAnAddress);

static void BM_BarcodeOfAHalfWidthKanaAddress(benchmark::State& state)
{
    kavrel::BarcodeAreas areas;
    areas.Found = true;
    areas.Areas = {{QStringLiteral("神奈川県"), QStringLiteral("横浜市西区"), QStringLiteral("みなとみらい")}};
    // The address starts at the city, without the prefecture, and uses half-width kana and ASCII
    // digits, while the town in the areas is written in hiragana.
    const QString address = QStringLiteral("横浜市西区ﾐﾅﾄﾐﾗｲ2-3-1 ﾗﾝﾄﾞﾏｰｸﾀﾜｰ10F");
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::MakeCustomerBarcode(u"220-8101", address, areas));
}
BENCHMARK(BM_BarcodeOfAHalfWidthKanaAddress);

static void BM_BarcodeByTheDictionary(benchmark::State& state)
{
    // Two rows in the postcode CSV layout for one district: the catch-all row for 4600000 and the
    // row for 4600008, which the timed postcode 460-0008 matches.
    const QByteArray rows = "23106,\"460  \",\"4600000\",\"アイチケン\",\"ナゴヤシナカク\",\"イカニケイサイガナイバアイ\","
                            "\"愛知県\",\"名古屋市中区\",\"以下に掲載がない場合\",0,0,0,0,0,0\n"
                            "23106,\"460  \",\"4600008\",\"アイチケン\",\"ナゴヤシナカク\",\"サカエ\","
                            "\"愛知県\",\"名古屋市中区\",\"栄\",0,0,1,0,0,0\n";
    kavrel::PostcodeImportResult result;
    kavrel::PostcodeDictionary dictionary;
    // The index is built from the bytes and loaded in one step; if loading fails, the benchmark is
    // skipped rather than timing lookups against an empty dictionary.
    if (!dictionary.LoadBytes(kavrel::BuildPostcodeIndex(rows, result))) {
        state.SkipWithError("no dictionary");
        return;
    }
    const QString address = QStringLiteral("愛知県名古屋市中区栄２－２－２ 見本ビル５階");
    for (auto _ : state)
        benchmark::DoNotOptimize(kavrel::MakeCustomerBarcode(u"460-0008", address, dictionary));
}
BENCHMARK(BM_BarcodeByTheDictionary);

BENCHMARK_MAIN();
