// Checking an address book of 10 000 records against postcode data of the published size, half
// of the records with a code their address does not have: in the process, as the whole
// `kavrel address check` run, and in the address book window, where the longest time the window
// does not answer is what counts.

#include "address/addresscheck.h"
#include "address/addressreader.h"
#include "address/addressrecord.h"
#include "address/addressstore.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/addresscheckpane.h"
#include "childprocess.h"
#include "postcodesample.h"
#include "window_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace kavrel;
using namespace kavrel::bench;

constexpr int kRecords = 10000;

struct Book {
    QTemporaryDir Dir;
    QString Root, Index;
    bool Ok = false;

    Book()
    {
        Root = Dir.path() + u'/';
        Index = Dir.filePath(QStringLiteral("postcode.idx"));
        const QString source = Dir.filePath(QStringLiteral("KEN_ALL.CSV"));
        WriteKenAll(source, kPublishedRows, false);
        if (!ImportPostcodeFile(source, Index).Ok)
            return;
        QString error;
        if (!AddGroup(Root, QStringLiteral("友人"), &error))
            return;
        const PostcodeDictionary d = PostcodeDictionary::Open(Index);
        const QString folder = GroupFolder(Root, 0);
        QDir().mkpath(folder);
        // Addresses of towns spread over the data; every second record has its neighbour's code.
        for (int i = 0; i < kRecords; ++i) {
            const quint32 code = 100001 + static_cast<quint32>(i) * 12;
            const std::vector<PostcodeArea> areas = d.Lookup(QStringLiteral("%1").arg(code, 7, 10, QLatin1Char('0')));
            if (areas.empty())
                continue;
            AddressRecord r;
            r.Fields[FieldName1] = QStringLiteral("利用者 %1").arg(i);
            r.Fields[FieldPostalCode] = QStringLiteral("%1").arg(i % 2 ? code + 1 : code, 7, 10, QLatin1Char('0'));
            r.Fields[FieldAddress1] = areas[0].Address() + QStringLiteral("%1-%2").arg(i % 30 + 1).arg(i % 7 + 1);
            QFile file(folder + QStringLiteral("/%1.txt").arg(i, 5, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) || file.write(EncodeAddressRecord(r)) < 0)
                return;
        }
        Ok = true;
    }
};

Book& TheBook()
{
    static Book book;
    return book;
}

void BM_CheckGroup(benchmark::State& state)
{
    Book& book = TheBook();
    if (!book.Ok) {
        state.SkipWithError("no book");
        return;
    }
    const PostcodeDictionary d = PostcodeDictionary::Open(book.Index);
    AddressCheck check;
    for (auto _ : state)
        check = CheckAddressGroup(GroupFolder(book.Root, 0), d);
    state.counters["records"] = check.Checked;
    state.counters["problems"] = static_cast<double>(check.Problems.size());
    state.counters["peak_MiB"] = PeakMiB([&] { CheckAddressGroup(GroupFolder(book.Root, 0), d); });
}
BENCHMARK(BM_CheckGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckCommand(benchmark::State& state)
{
    Book& book = TheBook();
    if (!book.Ok) {
        state.SkipWithError("no book");
        return;
    }
    const std::string root = book.Root.toStdString(), index = book.Index.toStdString();
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = RunProcess({Kavrel(), "address", "check", "--data", root, "--group", "0", "--dict", index});
        if (!run.Ok) {
            state.SkipWithError("kavrel address check failed");
            break;
        }
        state.SetIterationTime(run.Seconds);
        peak = std::max(peak, run.PeakMiB);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_CheckCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 住所録の点検… in the window, to the list filled; a timer ticking every 5 ms meanwhile measures
// the longest stretch in which the window could not have answered.
void BM_CheckPane(benchmark::State& state)
{
    Book& book = TheBook();
    if (!book.Ok) {
        state.SkipWithError("no book");
        return;
    }
    AddressBookWindow window(book.Root);
    window.SetLayoutFile(QString());
    window.SetPostcodeIndexPath(book.Index);
    window.show();
    AddressCheckPane* pane = window.CheckPane();
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        tick.start(5);
        pane->Start();
        while (!pane->IsUpToDate())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        longest = std::max(longest, since.elapsed());
    }
    state.counters["problems"] = static_cast<double>(pane->Result().Problems.size());
    state.counters["longest_stall_ms"] = static_cast<double>(longest);
}
BENCHMARK(BM_CheckPane)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
