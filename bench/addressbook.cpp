// The address book window on a group of 10 000 records: listing the group, and filtering the
// list as a search is typed, a keystroke at a time.

#include "window_main.h"

#include "address/addressreader.h"
#include "address/addressrecord.h"
#include "address/addressstore.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/recordlistmodel.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace kavrel;

constexpr int kRecords = 10000;

const char16_t kFamily[] = u"佐藤鈴木高橋田中伊藤渡辺山本中村小林加藤吉田山田佐々木山口松本井上木村林清水";
const char16_t kCity[] = u"千代田区中央区港区新宿区文京区台東区墨田区江東区品川区目黒区";

struct Book {
    QTemporaryDir Dir;
    QString Root;
    Book()
    {
        Root = Dir.path() + u'/';
        QString error;
        AddGroup(Root, QStringLiteral("大きなグループ"), &error);
        const QString folder = GroupFolder(Root, 0);
        for (int i = 0; i < kRecords; ++i) {
            AddressRecord r;
            r.Fields[FieldPostalCode] = QStringLiteral("%1-%2").arg(100 + i % 900).arg(i % 10000, 4, 10, QChar(u'0'));
            r.Fields[FieldAddress1] = QStringLiteral("東京都") + QStringView(kCity).mid((i % 10) * 3, 3).toString()
                + QStringLiteral("見本町%1－%2").arg(i % 9 + 1).arg(i % 50 + 1);
            r.Fields[FieldName1] = QStringView(kFamily).mid((i % 20) * 2, 2).toString() + QStringLiteral(" 太郎%1").arg(i);
            r.Fields[FieldIndex] = QStringLiteral("よみ%1").arg(i);
            r.Fields[FieldMemo] = QStringLiteral("メモ");
            r.Honorific1 = QString();
            SaveRecord(folder, QString(), r, i % 3 != 0);
        }
    }
};

Book& TheBook()
{
    static Book book;
    return book;
}

void BM_AddressBookListGroup(benchmark::State& state)
{
    Book& book = TheBook();
    AddressBookWindow window(book.Root);
    window.show();
    QString error;
    AddGroup(book.Root, QStringLiteral("空"), &error);
    for (auto _ : state) {
        state.PauseTiming();
        window.ChooseGroup(1);
        state.ResumeTiming();
        window.ChooseGroup(0);
        QApplication::processEvents();
    }
    if (window.Records()->rowCount() != kRecords)
        state.SkipWithError("the group did not list");
    RenameGroup(book.Root, 1, QStringLiteral("空"), &error);
}
BENCHMARK(BM_AddressBookListGroup)->Unit(benchmark::kMillisecond)->Iterations(5);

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

} // namespace

KAVREL_WINDOW_BENCHMARK_MAIN()
