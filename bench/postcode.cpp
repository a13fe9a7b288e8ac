// The postcode dictionary: importing files of the published shape and size (about 124 000 rows,
// either edition), lookups in the index in place and from the command line against starting
// the program, and the inputs that once cost minutes or gigabytes, each at two sizes to show
// the cost grows in step with the input. Memory is the peak of a child process that does the
// work once, less that of one that does nothing ("peak_MiB").

#include "address/customerbarcode.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "common/textfile.h"
#include "childprocess.h"
#include "postcodesample.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>


namespace {

using namespace kavrel;
using namespace kavrel::bench;

constexpr int kRows = kPublishedRows;

// first, then count lines each, written a piece at a time.
void WriteRepeated(const QString& path, const QByteArray& first, const QByteArray& each, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(first);
    const QByteArray block = each.repeated(1000);
    for (qint64 i = 0; i < count; i += 1000)
        file.write(i + 1000 <= count ? block : each.repeated(static_cast<qsizetype>(count - i)));
}

struct Files {
    QTemporaryDir Dir;
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

Files& Scratch()
{
    static Files files;
    return files;
}

QString Generated(const QString& name, const std::function<void(const QString&)>& write)
{
    const QString path = Scratch().Path(name);
    if (!QFileInfo::exists(path))
        write(path);
    return path;
}

void Import(benchmark::State& state, const QString& source)
{
    const QString index = Scratch().Path(QStringLiteral("import.idx"));
    PostcodeImportResult result;
    for (auto _ : state) {
        QFile::remove(index);
        result = ImportPostcodeFile(source, index);
    }
    state.counters["rows"] = result.Rows;
    state.counters["areas"] = result.Areas;
    state.counters["skipped"] = result.SkippedCount;
    state.counters["source_MiB"] = static_cast<double>(QFileInfo(source).size()) / (1 << 20);
    state.counters["index_MiB"] = result.Ok ? static_cast<double>(QFileInfo(index).size()) / (1 << 20) : 0;
    state.counters["peak_MiB"] = PeakMiB([&] {
        QFile::remove(index);
        ImportPostcodeFile(source, index);
    });
    if (!result.Ok)
        state.SetLabel(result.Error.left(40).toStdString());
}

// The two editions at their published size.
void BM_ImportShiftJis(benchmark::State& state)
{
    Import(state, Generated(QStringLiteral("KEN_ALL.CSV"), [](const QString& p) { WriteKenAll(p, kRows, false); }));
}
BENCHMARK(BM_ImportShiftJis)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportUtf8(benchmark::State& state)
{
    Import(state, Generated(QStringLiteral("utf_ken_all.csv"), [](const QString& p) { WriteKenAll(p, kRows, true); }));
}
BENCHMARK(BM_ImportUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);

// A valid file of twice and four times the published size (the largest a source may be is a
// little more than four times).
void BM_ImportLargeValidFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Import(state, Generated(QStringLiteral("large%1.csv").arg(rows), [rows](const QString& p) { WriteKenAll(p, rows, false); }));
}
BENCHMARK(BM_ImportLargeValidFile)->Arg(2 * kRows)->Arg(4 * kRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// One bracket opened and never closed, then continuation rows.
void BM_ImportOpenBracket(benchmark::State& state)
{
    const qint64 rows = state.range(0);
    const QByteArray head = EncodeCp932(QStringLiteral("01101,\"060  \",\"0600000\",\"ﾎｯｶｲﾄﾞｳ\",\"ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\",\"ｲｶ\","
                                                       "\"北海道\",\"札幌市中央区\",\"大通西（\",0,0,0,0,0,0\r\n"));
    const QByteArray each = EncodeCp932(QStringLiteral("01101,\"060  \",\"0600000\",\"ﾎｯｶｲﾄﾞｳ\",\"ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\",\"ｲ\","
                                                       "\"北海道\",\"札幌市中央区\",\"１丁目、\",0,0,0,0,0,0\r\n"));
    Import(state, Generated(QStringLiteral("open%1.csv").arg(rows), [&](const QString& p) { WriteRepeated(p, head, each, rows); }));
}
BENCHMARK(BM_ImportOpenBracket)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One place with many rows that differ only in their notes.
QString NotesFile(qint64 rows)
{
    return Generated(QStringLiteral("notes%1.csv").arg(rows), [rows](const QString& p) {
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QString text;
        for (qint64 i = 0; i < rows; ++i)
            text += QStringLiteral("01101,\"060  \",\"0600042\",\"ﾎｯｶｲﾄﾞｳ\",\"ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ\",\"ｵｵﾄﾞｵﾘﾆｼ(%1ﾊﾞﾝﾁ)\","
                                   "\"北海道\",\"札幌市中央区\",\"大通西（%1番地）\",0,0,0,0,0,0\r\n")
                        .arg(i + 1);
        file.write(EncodeCp932(text));
    });
}

void BM_ImportNotesOfOnePlace(benchmark::State& state)
{
    Import(state, NotesFile(state.range(0)));
}
BENCHMARK(BM_ImportNotesOfOnePlace)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Its code looked up: the place once, its notes joined up to a length worth reading; and an
// address of it, which weighs every row's note.
void BM_LookupNotesOfOnePlace(benchmark::State& state)
{
    const QString index = Scratch().Path(QStringLiteral("notes%1.idx").arg(state.range(0)));
    if (!QFileInfo::exists(index))
        ImportPostcodeFile(NotesFile(state.range(0)), index);
    const PostcodeDictionary d = PostcodeDictionary::Open(index);
    size_t found = 0;
    for (auto _ : state) {
        found += d.Lookup(u"0600042").size();
        found += d.LookupAddress(u"北海道札幌市中央区大通西19999番地").size();
    }
    if (found == 0)
        state.SkipWithError("nothing found");
}
BENCHMARK(BM_LookupNotesOfOnePlace)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A file of one-column junk: counted and refused, the first twenty rows named.
void BM_ImportJunk(benchmark::State& state)
{
    const qint64 megabytes = state.range(0);
    Import(state, Generated(QStringLiteral("junk%1.csv").arg(megabytes),
                      [&](const QString& p) { WriteRepeated(p, QByteArray(), "junk-junk-junk-junk\r\n", megabytes * 1024 * 1024 / 21); }));
}
BENCHMARK(BM_ImportJunk)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

// A source or an index far beyond any published size (sparse files: they take no disk): refused
// by their size before anything is read.
QString Sparse(const QString& name, qint64 bytes)
{
    return Generated(name, [bytes](const QString& p) {
        QFile file(p);
        if (file.open(QIODevice::WriteOnly))
            file.resize(bytes);
    });
}

void BM_ImportHugeSource(benchmark::State& state)
{
    Import(state, Sparse(QStringLiteral("huge%1.csv").arg(state.range(0)), state.range(0) << 20));
}
BENCHMARK(BM_ImportHugeSource)->Arg(255)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadHugeIndex(benchmark::State& state)
{
    const QString index = Sparse(QStringLiteral("huge%1.idx").arg(state.range(0)), state.range(0) << 20);
    bool loaded = true;
    for (auto _ : state) {
        PostcodeDictionary d;
        loaded = d.Load(index);
    }
    if (loaded)
        state.SkipWithError("a huge index was taken");
    state.counters["index_MiB"] = static_cast<double>(state.range(0));
    state.counters["peak_MiB"] = PeakMiB([&] { PostcodeDictionary().Load(index); });
}
BENCHMARK(BM_LoadHugeIndex)->Arg(3072)->Arg(6144)->Unit(benchmark::kMicrosecond);

// The index of the published size, read in place.
const QString& PublishedIndex()
{
    static const QString index = [] {
        const QString path = Scratch().Path(QStringLiteral("published.idx"));
        ImportPostcodeFile(Generated(QStringLiteral("KEN_ALL.CSV"), [](const QString& p) { WriteKenAll(p, kRows, false); }), path);
        return path;
    }();
    return index;
}

void BM_OpenIndex(benchmark::State& state)
{
    const QString& index = PublishedIndex();   // built before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(PostcodeDictionary::Open(index).AreaCount());
    state.counters["index_MiB"] = static_cast<double>(QFileInfo(index).size()) / (1 << 20);
}
BENCHMARK(BM_OpenIndex)->Unit(benchmark::kMicrosecond);

void BM_LookupCode(benchmark::State& state)
{
    const PostcodeDictionary d = PostcodeDictionary::Open(PublishedIndex());
    int i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("%1").arg(100000 + (i++ * 7919) % kRows, 7, 10, QChar(u'0'));
        found += d.Lookup(code).size();
    }
    if (found == 0)
        state.SkipWithError("no code found");
}
BENCHMARK(BM_LookupCode)->Unit(benchmark::kMicrosecond);

void BM_LookupAddress(benchmark::State& state)
{
    const PostcodeDictionary d = PostcodeDictionary::Open(PublishedIndex());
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
BENCHMARK(BM_LookupAddress)->Unit(benchmark::kMicrosecond);

// Whole processes: a lookup from the command line against the program printing its version.
void BM_ProcessVersion(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(RunProcess({Kavrel(), "--version"}).Seconds);
}
BENCHMARK(BM_ProcessVersion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessLookupCode(benchmark::State& state)
{
    const std::string index = PublishedIndex().toStdString();
    for (auto _ : state)
        state.SetIterationTime(RunProcess({Kavrel(), "postcode", "--dict", index, "0100001"}).Seconds);
}
BENCHMARK(BM_ProcessLookupCode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessLookupAddress(benchmark::State& state)
{
    const PostcodeDictionary d = PostcodeDictionary::Open(PublishedIndex());
    const std::vector<PostcodeArea> areas = d.Lookup(u"0100001");
    if (areas.empty()) {
        state.SkipWithError("no area");
        return;
    }
    const std::string address = (areas[0].Address() + QStringLiteral("１－２－３")).toStdString();
    const std::string index = PublishedIndex().toStdString();
    for (auto _ : state)
        state.SetIterationTime(RunProcess({Kavrel(), "postcode", "--dict", index, address}).Seconds);
}
BENCHMARK(BM_ProcessLookupAddress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A barcode of a long address for a code with very many areas: the address is folded once.
void BM_BarcodeLongAddressManyAreas(benchmark::State& state)
{
    const qint64 areas = state.range(0);
    const qint64 length = state.range(1);
    const QString index = Scratch().Path(QStringLiteral("many%1.idx").arg(areas));
    if (!QFileInfo::exists(index)) {
        QString text;
        for (qint64 i = 0; i < areas; ++i)
            text += QStringLiteral("13101,\"100  \",\"1000013\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ｶ\",\"東京都\",\"千代田区\",\"町%1\",0,0,0,0,0,0\r\n").arg(i);
        PostcodeImportResult result;
        QFile file(index);
        if (file.open(QIODevice::WriteOnly))
            file.write(BuildPostcodeIndex(EncodeCp932(text), result));
    }
    const PostcodeDictionary d = PostcodeDictionary::Open(index);
    const QString address = QStringLiteral("東京都千代田区町%1").arg(areas - 1) + QString(length, u'一');
    CustomerBarcode barcode;
    for (auto _ : state)
        barcode = MakeCustomerBarcode(u"1000013", address, d);
    if (barcode.Postcode.isEmpty())
        state.SkipWithError("no barcode");
    state.counters["peak_MiB"] = PeakMiB([&] { MakeCustomerBarcode(u"1000013", address, d); });
}
BENCHMARK(BM_BarcodeLongAddressManyAreas)
    ->Args({50000, 10000})
    ->Args({100000, 10000})
    ->Args({100000, 20000})
    ->Args({100000, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
