// The address book on groups of 10 000 records, the first with ten years of New Year card history:
// opening a group in the window, switching between two such groups, one edit saved from the form,
// one undo step, marking 1 000 records 出 as after a merge run, filtering as a search is typed;
// and imports of many records of one name, at two sizes, to show that choosing free names grows
// linearly and that an import is forced to disk once.

#include "window_main.h"

#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/addressrecord.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/ui/addressbookwindow.h"
#include "common/outputfile.h"
#include "address/ui/recordlistmodel.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

constexpr int kRecords = 10000;

const char16_t kFamily[] = u"佐藤鈴木高橋田中伊藤渡辺山本中村小林加藤吉田山田佐々木山口松本井上木村林清水";
const char16_t kCity[] = u"千代田区中央区港区新宿区文京区台東区墨田区江東区品川区目黒区";

// Two groups of 10 000 records each (written with one import each, as a user's would be).
struct Book {
    QTemporaryDir Dir;
    QString Root;
    Book()
    {
        Root = Dir.path() + u'/';

        QString error;
        for (int g = 0; g < 2; ++g) {
            AddGroup(Root, QStringLiteral("大きなグループ%1").arg(g), &error);
            AddressImport read;
            read.Ok = true;
            for (int i = 0; i < kRecords; ++i) {
                ImportedAddress a;
                AddressRecord& r = a.Record;
                r.Fields[FieldPostalCode] = QStringLiteral("%1%2").arg(100 + i % 900).arg(i % 10000, 4, 10, QChar(u'0'));
                r.Fields[FieldAddress1] = QStringLiteral("東京都") + QStringView(kCity).mid((i % 10) * 3, 3).toString()
                    + QStringLiteral("見本町%1－%2").arg(i % 9 + 1).arg(i % 50 + 1);
                r.Fields[FieldName1] = QStringView(kFamily).mid((i % 20) * 2, 2).toString() + QStringLiteral(" 太郎%1").arg(i + g * kRecords);
                if (i % 2 == 0)
                    r.Fields[FieldIndex] = QStringLiteral("よみ%1").arg(i);
                r.Fields[FieldMemo] = QStringLiteral("メモ");
                r.Honorific1 = QString();
                a.Marked = i % 3 != 0;
                read.Addresses.push_back(std::move(a));
            }
            AddAddresses(GroupFolder(Root, g), std::move(read));
        }
        // Ten years of history for every record of the first group.
        CardHistory history;
        for (const QString& name : ListAddressRecords(GroupFolder(Root, 0)))
            for (int year = 2018; year < 2028; ++year)
                history.SetMarks(HistoryName(name), year, 1 + (name.size() + year) % 7);
        WriteOutputFile(GroupFolder(Root, 0) + u'/' + kCardHistoryFile, history.Encode());
        AddGroup(Root, QStringLiteral("空"), &error);
    }
};

Book& TheBook()
{
    static Book book;
    return book;
}

void BM_AddressBookOpenGroup(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        window.ChooseGroup(2);
        QApplication::processEvents();
        state.ResumeTiming();
        window.ChooseGroup(0);
        QApplication::processEvents();
    }
    if (window.Records()->rowCount() != kRecords)
        state.SkipWithError("the group did not list");
}
BENCHMARK(BM_AddressBookOpenGroup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AddressBookSwitchGroups(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    int group = 0;
    for (auto _ : state) {
        group = 1 - group;
        window.ChooseGroup(group);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddressBookSwitchGroups)->Unit(benchmark::kMillisecond)->Iterations(6);

// Choosing a record of a large group, typing into a field and pressing 保存, with the list and
// the form following.
void BM_AddressBookEditAndSave(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    window.ChooseGroup(0);
    AddressSession* session = window.Session();
    int n = 0;
    for (auto _ : state) {
        const QString name = window.Records()->At(5000 + n % 100).FileName;
        window.ChooseRecord(name);
        window.FieldEdit(FieldTel1)->setText(QStringLiteral("03-%1").arg(n++));
        emit window.FieldEdit(FieldTel1)->textEdited(window.FieldEdit(FieldTel1)->text());
        if (!window.SaveCurrent())
            state.SkipWithError("not saved");
        QApplication::processEvents();
    }
    session->History().clear();
}
BENCHMARK(BM_AddressBookEditAndSave)->Unit(benchmark::kMillisecond)->Iterations(30);

// One undo of an edit (and its redo) in a large group.
void BM_AddressBookUndoStep(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    window.ChooseGroup(0);
    AddressSession* session = window.Session();
    window.ChooseRecord(window.Records()->At(1234).FileName);
    window.FieldEdit(FieldTel2)->setText(QStringLiteral("090"));
    emit window.FieldEdit(FieldTel2)->textEdited(QStringLiteral("090"));
    window.SaveCurrent();
    bool undo = true;
    for (auto _ : state) {
        if (!(undo ? session->Undo() : session->Redo()))
            state.SkipWithError("the step failed");
        undo = !undo;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddressBookUndoStep)->Unit(benchmark::kMillisecond)->Iterations(40);

// 出 for 1 000 records of the large group (with its history) in one step, as after a run.
void BM_AddressBookRecordSent(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    window.ChooseGroup(0);
    AddressSession* session = window.Session();
    QStringList names;
    for (int i = 0; i < 1000; ++i)
        names << session->Records()[static_cast<size_t>(i * 7)].FileName;
    bool on = true;
    for (auto _ : state) {
        if (!session->SetCardMark(names, MarkSent, on, 2030, addressstep::kRecordSent))
            state.SkipWithError("not marked");
        on = !on;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddressBookRecordSent)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AddressBookFilterKeystroke(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    window.ChooseGroup(0);
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("Search"));
    const QStringList typed = {QStringLiteral("山"), QStringLiteral("山田"), QStringLiteral("山田 "),
        QStringLiteral("山田 港"), QStringLiteral("山田 港区"), QString()};
    size_t i = 0;
    for (auto _ : state) {
        search->setText(typed[static_cast<int>(i++ % static_cast<size_t>(typed.size()))]);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddressBookFilterKeystroke)->Unit(benchmark::kMillisecond);

// An import of n contacts of one name (cards without a name are all "無題"): every record gets
// a free name, all of it forced to disk once.
void BM_AddressImportSameName(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    QByteArray cards;
    for (int i = 0; i < n; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:同じ 名前\r\nEND:VCARD\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString root = dir.path() + u'/';
        QString error;
        AddGroup(root, QStringLiteral("g"), &error);
        const QString file = dir.filePath(QStringLiteral("cards.vcf"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(cards);
        out.close();
        state.ResumeTiming();
        const GroupImport r = ImportIntoGroup(GroupFolder(root, 0), file);
        if (!r.Ok || r.Added != n)
            state.SkipWithError("not imported");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddressImportSameName)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
