// Damaged and extreme inputs for the readers of address data: the address book's group lists and
// record files, and CSV files. Whatever the bytes, a reader returns soon, with a result it can
// stand behind or a clean failure.
#include "address/addressreader.h"
#include "address/csvaddress.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kavrel {
namespace {

using test::WriteAll;

constexpr qsizetype kTwoMiB = 2 * 1024 * 1024;

QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    return bytes;
}

// What a disk, another program or a hand can leave in a text file of the address book.
QList<std::pair<const char*, QByteArray>> OddTextFiles()
{
    QByteArray manyLines;
    while (manyLines.size() < kTwoMiB)
        manyLines += "\x83\x4F\x83\x8B\x81\x5B\x83\x76\r\n";   // グループ in CP932
    return {
        {"empty", QByteArray()},
        {"only a byte-order mark", "\xEF\xBB\xBF"},
        {"binary", RandomBytes(4096, 15)},
        {"binary, 2 MiB", RandomBytes(kTwoMiB, 16)},
        {"one huge line", QByteArray(kTwoMiB, 'x')},
        {"2 MiB of short lines", manyLines},
        {"NUL bytes", QByteArray("1\r\na\0b\r\n\0\0\r\n", 13)},
        {"invalid CP932", "\x81\x20\xFF\xFE\x80\xA0\xFD\r\n\xEF\r\n\x81"},
        {"truncated UTF-8", "\xEF\xBB\xBF\xE3\x81\r\n\xF0\x9F\r\n\xE3"},
        {"lone CRs", "\r\r\r1\r\r"},
        {"huge position", "99999999999999999999999\r\nA\r\nB"},
        {"negative position", "-5\r\nA\r\nB"},
        {"position beyond any double", "1" + QByteArray(400, '0') + "\r\nA"},
        {"position nan", "nan\r\nA"},
    };
}

// A current-layout record with a memo and both honorific lines.
QByteArray GoodRecord()
{
    QStringList lines;
    for (int n = 0; n < 12; ++n)
        lines << QStringLiteral("項目%1#$%&続き").arg(n);
    lines << QString::fromUtf16(kRecordHeader);
    for (int n = 13; n < 23; ++n)
        lines << QStringLiteral("データ%1").arg(n);
    lines << QStringLiteral("メモ1") << QStringLiteral("<ﾒﾓ2>") << QStringLiteral("メモ2") << QStringLiteral("[TextEnd]")
          << QStringLiteral("様") << QStringLiteral("殿");
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

// Runs `read` on a thread of its own: still blocked after a few seconds, it hangs. A reader stuck
// in opening `fifo` is let go by opening the other end, so that the test fails and goes on.
bool ReturnsInTime(const std::function<void()>& read, const QString& fifo)
{
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    done.wait();
    return false;
}

class ReaderFuzzAddress : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path() + QStringLiteral("/");
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("Add_Data/Gro0")));
    }

    QString Data(const QString& name) const { return root_ + QStringLiteral("Add_Data/") + name; }

    static void MakeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }

    static void ExpectSensibleGroups(const AddressGroups& groups)
    {
        EXPECT_GE(groups.Selected, -1);
        EXPECT_LT(groups.Selected, groups.Names.size());
        for (const QString& name : groups.Names)
            EXPECT_LE(name.size(), kRecordReadLimit);
    }

    static void ExpectSensibleTexts(const MergeTexts& texts)
    {
        // Nothing grows beyond what the read part of a file can give (with the line breaks the
        // memo adds and the commas that stand for four bytes).
        for (const QString& text : texts)
            EXPECT_LE(text.size(), 2 * kRecordReadLimit + 16);
    }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(ReaderFuzzAddress, GroupListsOfAnyContentGiveAPositionInsideTheList)
{
    for (const char* name : {"addex.ini", "add.ini"}) {
        QFile::remove(Data("addex.ini"));
        for (const auto& [what, bytes] : OddTextFiles()) {
            SCOPED_TRACE(std::string(name) + ": " + what);
            ASSERT_TRUE(WriteAll(Data(QString::fromLatin1(name)), bytes));
            ExpectSensibleGroups(LoadAddressGroups(root_));
        }
    }
}

TEST_F(ReaderFuzzAddress, RecordsOfAnyContentReadWithinBounds)
{
    const QString path = Data("Gro0/record.txt");
    QList<std::pair<const char*, QByteArray>> files = OddTextFiles();
    // The good record cut anywhere, and with bytes changed at random.
    const QByteArray good = GoodRecord();
    for (qsizetype cut = 0; cut < good.size(); cut += 7)
        files.append({"cut", good.left(cut)});
    QRandomGenerator random(1515);
    for (int round = 0; round < 100; ++round) {
        QByteArray bytes = good;
        for (int e = 0; e < 1 + static_cast<int>(random.bounded(6)); ++e)
            bytes[random.bounded(static_cast<quint32>(bytes.size()))] = static_cast<char>(random.bounded(256));
        files.append({"mutated", bytes});
    }
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(WriteAll(path, bytes));
        for (bool honorific : {false, true}) {
            MergeTexts texts;
            texts.fill(QStringLiteral("前の値"));
            ReadAddressRecord(path, honorific, texts);
            ExpectSensibleTexts(texts);
        }
    }
    // Sanity of the seed: the good record reads whole.
    ASSERT_TRUE(WriteAll(path, good));
    MergeTexts texts;
    ReadAddressRecord(path, true, texts);
    EXPECT_EQ(texts[0], QStringLiteral("項目0,続き"));
    EXPECT_EQ(texts[FieldMemo], QStringLiteral("データ22\r\nメモ1"));
    EXPECT_TRUE(texts[FieldName1].endsWith(QStringLiteral(" 様")));
    EXPECT_TRUE(texts[FieldName2].endsWith(QStringLiteral(" 殿")));
}

// FIFOs (and links to them) where the address book keeps files: nothing waits for a writer, a
// FIFO record reads as an empty file and is not listed among the records.
TEST_F(ReaderFuzzAddress, FifosNeverBlockTheReaders)
{
    const QString fifo = dir_.path() + QStringLiteral("/fifo");
    MakeFifo(fifo);
    ASSERT_TRUE(WriteAll(Data("Gro0/a.txt"), GoodRecord()));
    ASSERT_TRUE(QFile::link(fifo, Data("Gro0/b.txt")));
    MakeFifo(Data("Gro0/c.txt"));

    EXPECT_TRUE(ReturnsInTime([&] { EXPECT_EQ(ListAddressRecords(GroupFolder(root_, 0)), QStringList({"a.txt"})); }, fifo));
    for (const QString& record : {Data("Gro0/b.txt"), Data("Gro0/c.txt")}) {
        MergeTexts texts;
        texts.fill(QStringLiteral("前の値"));
        EXPECT_TRUE(ReturnsInTime([&] { ReadAddressRecord(record, true, texts); }, record)) << record.toStdString();
        EXPECT_TRUE(texts[0].isEmpty());
        EXPECT_TRUE(ReturnsInTime([&] { EXPECT_TRUE(ReadAddressLines(record).isEmpty()); }, record));
    }

    // Group lists: a FIFO addex.ini counts as missing, a FIFO add.ini as unreadable.
    ASSERT_TRUE(QFile::link(fifo, Data("addex.ini")));
    MakeFifo(Data("add.ini"));
    AddressGroups groups;
    EXPECT_TRUE(ReturnsInTime([&] { groups = LoadAddressGroups(root_); }, Data("add.ini")));
    EXPECT_EQ(groups.Selected, 0);
    ExpectSensibleGroups(groups);
}

// ---- CSV ------------------------------------------------------------------------------------

// Whatever a parse returns must hold together: a failure says why in one line, a success has rows
// whose every value lies inside the stored text.
void ExpectCleanCsvResult(const CsvAddressBook& book)
{
    if (!book.Ok) {
        EXPECT_FALSE(book.Error.isEmpty());
        EXPECT_FALSE(book.Error.contains(u'\n'));
        EXPECT_FALSE(book.Error.contains(u'\r'));
        EXPECT_LE(book.Error.size(), 400) << book.Error.left(100).toStdString();
        return;
    }
    ASSERT_FALSE(book.Rows.empty());
    const auto inside = [&](CsvSpan span) { return qsizetype(span.Start) + span.Length <= book.Store.size(); };
    for (size_t row = 0; row < book.Rows.size(); ++row) {
        const CsvAddress& address = book.Rows[row];
        for (const CsvSpan& span : address.Fields)
            ASSERT_TRUE(inside(span));
        for (CsvSpan span : {address.FamilyName, address.GivenName, address.Honorific1, address.Honorific2})
            ASSERT_TRUE(inside(span));
        CsvMergeTexts(book, row, true);
        EXPECT_FALSE(CsvDisplayName(book, row).isEmpty());
    }
}

TEST(ReaderFuzzCsv, DamagedFilesFailCleanlyOrReadWhole)
{
    const QByteArray good = "氏名,郵便番号,住所,印刷\r\n山田 太郎,100-0001,\"東京都\r\n千代田区\",○\r\n佐藤,\"\"\"\",,\r\n";
    struct Case {
        const char* What;
        QByteArray Bytes;
        bool Ok;
    };
    const Case cases[] = {
        {"unclosed quote", "氏名,住所\r\n山田,\"東京都\r\n", false},
        {"unclosed quote in the header", "\"氏名,住所\r\n山田,東京\r\n", false},
        {"NUL byte", QByteArray("氏名\r\n山\0田\r\n", 16), false},
        {"binary", RandomBytes(8192, 17), false},
        {"ragged row", "氏名,住所\r\n山田\r\n", false},
        {"row too long", "氏名,住所\r\n山田,東京,余り\r\n", false},
        {"only a header", "氏名,住所\r\n", false},
        {"only a header without line end", "氏名,住所", false},
        {"empty", QByteArray(), false},
        {"only blank lines", "\r\n\r\n\n", false},
        {"header of unknown columns in many lines", "\"a\r\nb\",\"c\nd\"\r\nx,y\r\n", false},
        {"huge unknown header", QByteArray(kTwoMiB, 'h') + "\r\nx\r\n", false},
        {"huge field", "氏名,住所\r\n山田,\"" + QByteArray(kTwoMiB, 'x') + "\"\r\n", true},
        {"huge unquoted field", "氏名\r\n" + QByteArray(kTwoMiB, 'y'), true},
        {"truncated UTF-8", "\xEF\xBB\xBF氏名\r\n\xE5\xB1", false},
        {"invalid CP932", "\x8E\x81\x96\xBC\r\n\x81\x20\r\n", false},
        {"lone CRs as line ends", "氏名,住所\r山田,東京\r", true},
        {"quote inside a field", "氏名\r\n山\"田\r\n", true},
        {"tab separated", "氏名\t住所\r\n山田\t東京\r\n", true},
        {"good", good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const CsvAddressBook book = ParseCsvAddresses(c.Bytes);
        EXPECT_EQ(book.Ok, c.Ok) << book.Error.left(200).toStdString();
        ExpectCleanCsvResult(book);
    }

    // The good file with bytes changed, cut or doubled at random.
    QRandomGenerator random(4180);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        for (int e = 0; e < 1 + static_cast<int>(random.bounded(5)) && !bytes.isEmpty(); ++e) {
            const qsizetype at = random.bounded(static_cast<quint32>(bytes.size()));
            switch (random.bounded(4)) {
            case 0: bytes[at] = "\",\r\n\t\x81\xff\0a"[random.bounded(9)]; break;
            case 1: bytes.truncate(at); break;
            case 2: bytes.insert(at, bytes.mid(at, 1 + random.bounded(30))); break;
            default: bytes[at] = static_cast<char>(random.bounded(256)); break;
            }
        }
        SCOPED_TRACE(round);
        ExpectCleanCsvResult(ParseCsvAddresses(bytes));
        if (HasFatalFailure())
            return;
    }
}

TEST(ReaderFuzzCsv, FilesThatAreNoFilesFailAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link.csv")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
    for (const QString& path : {fifo, dir.filePath("link.csv"), dir.filePath("folder.csv"), dir.filePath("missing.csv")}) {
        SCOPED_TRACE(path.toStdString());
        CsvAddressBook book;
        EXPECT_TRUE(ReturnsInTime([&] { book = ReadCsvAddresses(path); }, path));
        EXPECT_FALSE(book.Ok);
        EXPECT_TRUE(book.Error.startsWith(path));
        EXPECT_FALSE(book.Error.contains(u'\n'));
    }
    // A 2 MiB file on disk reads whole.
    QByteArray big = "氏名,住所\r\n";
    while (big.size() < kTwoMiB)
        big += "山田 太郎,東京都千代田区千代田1-1\r\n";
    ASSERT_TRUE(WriteAll(dir.filePath("big.csv"), big));
    const CsvAddressBook book = ReadCsvAddresses(dir.filePath("big.csv"));
    ASSERT_TRUE(book.Ok) << book.Error.toStdString();
    EXPECT_EQ(qsizetype(book.Rows.size()), big.count('\n') - 1);
}

} // namespace
} // namespace kavrel
