// Reading vCard files that cost the most per byte, each at two sizes so that the growth shows: a
// note folded over a million short lines, and a note made of nothing but escapes. The time is the
// reader's and the record's encoding; "peak MiB" is the peak of a child process that does the same
// once, so that each size reports its own.

#include "render_document.h"

#include "address/addressexchange.h"
#include "address/addressrecord.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kavrel;

// One card whose note is folded over `lines` physical lines of " xy" (4 bytes each with CR LF).
QByteArray FoldedNote(qsizetype lines)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:長い メモ\r\nNOTE:";
    card.reserve(card.size() + lines * 4 + 32);
    for (qsizetype i = 0; i < lines; ++i)
        card += "\r\n xy";
    card += "\r\nEND:VCARD\r\n";
    return card;
}

// One card whose note is `bytes` of escapes: "\n", "\,", "\;" and "\\" by turns.
QByteArray EscapedNote(qsizetype bytes)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:長い メモ\r\nNOTE:";
    const QByteArray escapes = QByteArray("\\n\\,\\;\\\\").repeated(1 << 16);
    for (qsizetype written = 0; written < bytes; written += escapes.size())
        card += escapes;
    card += "\r\nEND:VCARD\r\n";
    return card;
}

// What an import does with a file short of writing it: read the cards, encode each record.
qsizetype Import(const QByteArray& file)
{
    const AddressImport read = ImportVCards(file);
    qsizetype bytes = 0;
    for (const ImportedAddress& a : read.Addresses)
        bytes += EncodeAddressRecord(a.Record).size();
    return bytes;
}

// The peak memory of a child process that imports the file once, in MiB.
double ChildPeakMiB(const QByteArray& file)
{
    const pid_t child = ::fork();
    if (child == 0) {
        benchmark::DoNotOptimize(Import(file));
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void Run(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Import(file));
    state.counters["input MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["peak MiB"] = ChildPeakMiB(file);
}

void BM_FoldedLines(benchmark::State& state) { Run(state, FoldedNote(state.range(0))); }
BENCHMARK(BM_FoldedLines)->Arg(800'000)->Arg(1'600'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EscapedNote(benchmark::State& state) { Run(state, EscapedNote(state.range(0))); }
BENCHMARK(BM_EscapedNote)->Arg(8'000'000)->Arg(16'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

KAVREL_BENCHMARK_MAIN()
