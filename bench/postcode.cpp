// The postcode dictionary: importing a file of the published shape and size (about 124 000 rows,
// Shift_JIS, long towns split over rows), the index's size, and lookups by code and by address.

#include "render_document.h"

#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "common/outputfile.h"
#include "common/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace kavrel;

constexpr int kRows = 124000;

const char16_t kTownKanji[] = u"山川田中本村上下東西南北大小新古町里原野沢谷島崎浜松竹梅桜花宮寺神前後内外高岡平石井橋口坂栄港緑青白黒金銀木林森";
const char16_t kKana[] = u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";

QString Pick(std::mt19937& rng, const char16_t* from, size_t count, int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(QChar(from[rng() % count]));
    return s;
}

// 47 prefectures, 1900 cities, a representative row per city, towns of 2 to 4 characters, some
// with notes, one row in 200 split in two as the published file does with long names.
QByteArray GeneratedKenAll()
{
    std::mt19937 rng(7);
    const size_t kanji = std::size(kTownKanji) - 1, kana = std::size(kKana) - 1;
    QString text;
    text.reserve(kRows * 110);
    int row = 0;
    int code = 100000;
    for (int city = 0; row < kRows; ++city) {
        const int pref = city % 47;
        const QString prefName = Pick(rng, kTownKanji, kanji, 2) + QStringLiteral("県");
        const QString cityName = Pick(rng, kTownKanji, kanji, 2) + QStringLiteral("市");
        const QString head = QStringLiteral("%1,\"%2\",").arg(pref * 1000 + city % 1000, 5, 10, QChar(u'0')).arg(code / 10000, 3, 10, QChar(u'0'));
        const auto line = [&](int c, const QString& kanaTown, const QString& town) {
            text += head + QStringLiteral("\"%1\",\"ｹﾝ\",\"ｼ\",\"%2\",\"%3\",\"%4\",\"%5\",0,0,0,0,0,0\r\n")
                               .arg(c, 7, 10, QChar(u'0')).arg(kanaTown, prefName, cityName, town);
            ++row;
        };
        line(code++, QStringLiteral("ｲｶﾆｹｲｻｲｶﾞﾅｲﾊﾞｱｲ"), QStringLiteral("以下に掲載がない場合"));
        for (int t = 0; t < 64 && row < kRows; ++t) {
            QString town = Pick(rng, kTownKanji, kanji, 2 + static_cast<int>(rng() % 3));
            QString kanaTown = Pick(rng, kKana, kana, 4 + static_cast<int>(rng() % 6));
            if (rng() % 200 == 0 && row + 2 <= kRows) {
                line(code, kanaTown + QStringLiteral("(1-19ﾁｮｳﾒ､"), town + QStringLiteral("（１～１９丁目、"));
                line(code++, QStringLiteral("ﾂｷﾞﾉﾋﾞﾙｦﾉｿﾞｸ)"), QStringLiteral("次のビルを除く）"));
                continue;
            }
            if (rng() % 10 == 0)
                town += QStringLiteral("（%1丁目）").arg(rng() % 20 + 1);
            line(code++, kanaTown, town);
        }
    }
    return EncodeCp932(text);
}

const QByteArray& Source()
{
    static const QByteArray bytes = GeneratedKenAll();
    return bytes;
}

void BM_PostcodeImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("KEN_ALL.CSV"));
    const QString index = dir.filePath(QStringLiteral("postcode.idx"));
    WriteOutputFile(source, Source());
    PostcodeImportResult result;
    for (auto _ : state) {
        result = ImportPostcodeFile(source, index);
        if (!result.Ok)
            state.SkipWithError(result.Error.toUtf8().constData());
    }
    state.counters["rows"] = result.Rows;
    state.counters["areas"] = result.Areas;
    state.counters["source_MiB"] = static_cast<double>(Source().size()) / (1 << 20);
    state.counters["index_MiB"] = static_cast<double>(QFileInfo(index).size()) / (1 << 20);
}
BENCHMARK(BM_PostcodeImport)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Loaded {
    QTemporaryDir Dir;
    PostcodeDictionary Dictionary;
    Loaded()
    {
        const QString index = Dir.filePath(QStringLiteral("postcode.idx"));
        PostcodeImportResult result;
        WriteOutputFile(index, BuildPostcodeIndex(Source(), result));
        Dictionary.Load(index);
    }
};

Loaded& Dictionary()
{
    static Loaded loaded;
    return loaded;
}

void BM_PostcodeLoad(benchmark::State& state)
{
    Loaded& d = Dictionary();
    const QString index = d.Dir.filePath(QStringLiteral("postcode.idx"));
    for (auto _ : state) {
        PostcodeDictionary fresh;
        benchmark::DoNotOptimize(fresh.Load(index));
    }
    // The dictionary holds the index's bytes and a few pointers into them, nothing else.
    state.counters["memory_MiB"] = static_cast<double>(d.Dictionary.MemoryBytes()) / (1 << 20);
}
BENCHMARK(BM_PostcodeLoad)->Unit(benchmark::kMillisecond);

void BM_PostcodeLookupCode(benchmark::State& state)
{
    const PostcodeDictionary& d = Dictionary().Dictionary;
    int i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("%1").arg(100000 + (i++ * 7919) % kRows, 7, 10, QChar(u'0'));
        found += d.Lookup(code).size();
    }
    if (found == 0)
        state.SkipWithError("no code found");
    state.counters["found_per_lookup"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PostcodeLookupCode)->Unit(benchmark::kMicrosecond);

void BM_PostcodeLookupAddress(benchmark::State& state)
{
    const PostcodeDictionary& d = Dictionary().Dictionary;
    // Addresses as typed: the area's own text, a blank, a house number.
    std::vector<QString> addresses;
    for (int i = 0; i < 1000; ++i) {
        const std::vector<PostcodeArea> areas = d.Lookup(QStringLiteral("%1").arg(100001 + i * 97, 7, 10, QChar(u'0')));
        if (!areas.empty())
            addresses.push_back(areas[0].Prefecture + u' ' + areas[0].City + areas[0].Town + QStringLiteral("１－２－３"));
    }
    size_t i = 0, found = 0;
    for (auto _ : state)
        found += d.LookupAddress(addresses[i++ % addresses.size()]).size();
    if (found == 0)
        state.SkipWithError("no address found");
}
BENCHMARK(BM_PostcodeLookupAddress)->Unit(benchmark::kMicrosecond);

} // namespace

KAVREL_BENCHMARK_MAIN()
