// Opening the preview of a merge run: from CSV rows (1 000 and 10 000 records: the dialog is shown,
// the pages in view are drawn, a page far down is then shown), and from an address book group of
// 10 000 record files, from making the run's job to its first page drawn.

#include "window_main.h"

#include "address/addressexchange.h"
#include "address/addressstore.h"
#include "address/csvaddress.h"
#include "print/mergesource.h"
#include "print/mergejob.h"
#include "print/ui/pagepreview.h"
#include "render/fonts.h"

#include <QElapsedTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>

namespace {

using namespace kavrel;

QByteArray Addresses(int rows)
{
    QString text = QStringLiteral("印刷,郵便番号,住所1,氏名\r\n");
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("○,100-%1,東京都千代田区千代田%2丁目,山田 太郎%3\r\n")
                    .arg(i % 10000, 4, 10, QLatin1Char('0'))
                    .arg(i % 9 + 1)
                    .arg(i);
    return text.toUtf8();
}

Document Card()
{
    Document doc;
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    for (int slot = kFirstMergeSlot; slot <= kLastSlot; ++slot)
        doc.Frames[slot].Text = MergeFieldCaptions()[slot - kFirstMergeSlot];
    for (int slot : {31, 32, 35}) {
        FrameRecord& r = doc.Frames[slot];
        r.InUse = true;
        r.FontName = QStringLiteral("ＭＳ 明朝");
        r.LeftMm = 12;
        r.TopMm = static_cast<std::int16_t>(20 + (slot - 31) * 12);
        r.WidthMm = 76;
        r.HeightMm = 10;
        r.FontSize = 12;
    }
    return doc;
}

void BM_OpenMergePreview(benchmark::State& state)
{
    InstallFontSubstitutions();
    const int records = static_cast<int>(state.range(0));
    const Document card = Card();
    const CsvSource source(ParseCsvAddresses(Addresses(records)));
    const std::vector<int> entries = MarkedEntries(source);
    const QPageLayout layout(QPageSize(QSizeF(100, 148), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    for (auto _ : state) {
        // As the print dialog's preview makes it: the job (which reads the records once), its pages.
        MergeRequest request;
        request.Doc = &card;
        request.Source = &source;
        request.Entries = entries;
        MergeJob job(std::move(request), PageServices{});
        const std::unique_ptr<OutputPages> pages = job.Pages(0, 0, 1);
        PagePreviewDialog preview(nullptr, *pages, layout);
        preview.show();
        QCoreApplication::processEvents();
        preview.ShowPage(records - 2);
        QCoreApplication::processEvents();
        while (!preview.PageCountKnown())
            QCoreApplication::processEvents();
        if (preview.PageCount() != records || preview.PagesDrawn() == 0)
            state.SkipWithError("the preview drew nothing");
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_OpenMergePreview)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A group of 10 000 record files, written with one import as a user's would be.
struct Group {
    QTemporaryDir Dir;
    QString Folder;
    Group()
    {
        const QString root = Dir.path() + u'/';
        QString error;
        AddGroup(root, QStringLiteral("大きなグループ"), &error);
        AddressImport read;
        read.Ok = true;
        for (int i = 0; i < 10000; ++i) {
            ImportedAddress a;
            a.Record.Fields[FieldPostalCode] = QStringLiteral("100-%1").arg(i, 4, 10, QLatin1Char('0'));
            a.Record.Fields[FieldAddress1] = QStringLiteral("東京都千代田区千代田%1丁目").arg(i % 9 + 1);
            a.Record.Fields[FieldName1] = QStringLiteral("山田 太郎%1").arg(i);
            a.Marked = true;
            read.Addresses.push_back(std::move(a));
        }
        AddAddresses(GroupFolder(root, 0), std::move(read));
        Folder = GroupFolder(root, 0);
    }
};

// From the moment the preview is asked for to its first page drawn, as the print dialog makes it.
void BM_MergePreviewFirstPageFromTheAddressBook(benchmark::State& state)
{
    InstallFontSubstitutions();
    static Group group;
    const Document card = Card();
    const AddressGroupSource source(group.Folder);
    const std::vector<int> entries = MarkedEntries(source);
    const QPageLayout layout(QPageSize(QSizeF(100, 148), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    for (auto _ : state) {
        MergeRequest request;
        request.Doc = &card;
        request.Source = &source;
        request.Entries = entries;
        MergeJob job(std::move(request), PageServices{});
        const std::unique_ptr<OutputPages> pages = job.Pages(0, 0, 1);
        PagePreviewDialog preview(nullptr, *pages, layout);
        preview.show();
        QCoreApplication::processEvents();
        if (preview.PagesDrawn() == 0)
            state.SkipWithError("the preview drew nothing");
        state.PauseTiming();
        // The count, finished while the window is open, is the run's.
        while (!preview.PageCountKnown())
            QCoreApplication::processEvents();
        if (preview.PageCount() != static_cast<int>(entries.size()))
            state.SkipWithError("the preview counted wrong");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergePreviewFirstPageFromTheAddressBook)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
