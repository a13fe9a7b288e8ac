/*
 * Tests of the built program's postcode and address subcommands. Each test runs the program with a
 * temporary home and checks its exit code, standard output and standard error. In these cases exit
 * 0 is success, 1 a failure with data or files, and 2 a usage error. Other tests cover how names
 * and queries with control characters are shown, writes that hit a full disk, imports running at
 * the same time, and record files whose names are in CP932. The postcode index goes under the
 * home's data folder unless --dict names another file.
 */
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "address/postcodedictionary.h"
#include "common/textfile.h"

#include "support/specialfiles.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;

using test::ProgramRun;

class AddressCommands : public testing::Test {
protected:
    ProgramRun Kavrel(const QStringList& args, const test::SmallDisk* disk = nullptr)
    {
        // Every run gets the fixture's home and NoPlatform; a small disk, when one is given, is
        // passed on to the run.
        return test::Kavrel(args, {.Home = home_.path(), .NoPlatform = true, .Disk = disk});
    }

    QTemporaryDir home_;
};

TEST_F(AddressCommands, PostcodeImportAndLookups)
{
    // Before any import there is no index, so a lookup fails and its error names KEN_ALL.
    ProgramRun r = Kavrel({"postcode", "1000001"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("KEN_ALL")) << r.Err.toStdString();

    r = Kavrel({"postcode", "import", Fixture("postcode/KEN_ALL.CSV")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // Bad rows in the fixture are reported by line number, and the import still succeeds.
    EXPECT_TRUE(r.Err.contains("KEN_ALL.CSV: 6行目: ")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("KEN_ALL.CSV: 11行目: ")) << r.Err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home_.filePath("data/kavrel/postcode.idx")));

    // A file of another kind: the first twenty rows and how many more, then the reason; the index
    // imported before stays.
    const QString wrong = home_.filePath("addresses.csv");
    QByteArray rows;
    // Thirty rows of two fields each, so every row fails. The report shows the first twenty, then
    // a count of the other ten (30 − 20), then why nothing was imported.
    for (int i = 1; i <= 30; ++i)
        rows += "name" + QByteArray::number(i) + ",address\r\n";
    ASSERT_TRUE(test::WriteAll(wrong, rows));
    r = Kavrel({"postcode", "import", wrong});
    EXPECT_EQ(r.Exit, 1);
    const QStringList errLines = r.Err.split(u'\n', Qt::SkipEmptyParts);
    // Twenty row lines, one count line and one reason line: 22.
    ASSERT_EQ(errLines.size(), 22) << r.Err.toStdString();
    EXPECT_EQ(errLines[0], wrong + ": 1行目: 項目が2個あります（15個のはずです）");
    EXPECT_EQ(errLines[19], wrong + ": 20行目: 項目が2個あります（15個のはずです）");
    EXPECT_EQ(errLines[20], wrong + ": ほか10行も読めませんでした");
    EXPECT_TRUE(errLines[21].contains("郵便番号のデータとして読める行がありません")) << errLines[21].toStdString();
    // A failed import leaves the index from the earlier import in place.
    EXPECT_TRUE(QFileInfo::exists(home_.filePath("data/kavrel/postcode.idx")));

    // A code with or without a hyphen; a code shared by two areas, giving two lines; an address
    // with ヶ and full-width digits that matches the が spelling; several words joined into one
    // address; and an unknown code, which gives exit 1 and no output.
    const struct {
        QStringList query;
        int exit;
        QString out;
    } cases[] = {
        {{"100-0001"}, 0, "1000001 東京都千代田区千代田\n"},
        {{"1000000"}, 0, "1000000 東京都千代田区\n"},
        {{"4980000"}, 0, "4980000 三重県桑名郡木曽岬町\n4980000 愛知県弥富市\n"},
        {{"東京都千代田区霞ヶ関３－１"}, 0, "1000013 東京都千代田区霞が関（次のビルを除く）\n"},
        {{"千代田区", "千代田", "1-1"}, 0, "1000001 東京都千代田区千代田\n"},
        {{"9999999"}, 1, ""},
    };
    for (const auto& c : cases) {
        r = Kavrel(QStringList{"postcode"} + c.query);
        EXPECT_EQ(r.Exit, c.exit) << c.query.join(' ').toStdString() << r.Err.toStdString();
        EXPECT_EQ(r.Out, c.out) << c.query.join(' ').toStdString();
    }
    // No query and import without a file are usage errors; an archive that does not exist is a
    // failure.
    EXPECT_EQ(Kavrel({"postcode"}).Exit, 2);
    EXPECT_EQ(Kavrel({"postcode", "import"}).Exit, 2);
    EXPECT_EQ(Kavrel({"postcode", "import", home_.filePath("none.zip")}).Exit, 1);
}

// A zip holding one stored member under name: the shape Japan Post's archives have.
QByteArray StoredZip(const QByteArray& name, const QByteArray& data)
{
    // CRC-32 as zip uses it, computed one bit at a time: start with all ones, use the reflected
    // polynomial, and invert at the end.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= static_cast<unsigned char>(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only in that case.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // Helpers that append the bytes of a 16-bit or 32-bit value as they lie in memory.
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // The member is stored with method 0, so the compressed and uncompressed sizes are both the
    // data's size.
    const auto size = static_cast<quint32>(data.size());
    // Flag 0x800: the name is UTF-8.
    QByteArray local = u32(0x04034b50) + u16(20) + u16(0x800) + u16(0) + u16(0) + u16(0x5821) + u32(crc) + u32(size)
        + u32(size) + u16(static_cast<quint16>(name.size())) + u16(0) + name + data;
    // The central directory entry repeats the local header's fields, with offset 0 because the
    // local header starts the archive.
    const QByteArray central = u32(0x02014b50) + u16(20) + u16(20) + u16(0x800) + u16(0) + u16(0) + u16(0x5821) + u32(crc)
        + u32(size) + u32(size) + u16(static_cast<quint16>(name.size())) + u16(0) + u16(0) + u16(0) + u16(0) + u32(0)
        + u32(0) + name;
    // End record: one entry on this disk and in total, the central directory's size, and its
    // offset, which equals the local part's length.
    const QByteArray end = u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(static_cast<quint32>(central.size()))
        + u32(static_cast<quint32>(local.size())) + u16(0);
    return local + central + end;
}

TEST_F(AddressCommands, PostcodeOfficesChangesAndStatus)
{
    // Town areas and office codes are imported with an explicit month, and the additions file then
    // adds to the same index.
    ProgramRun r = Kavrel({"postcode", "import", Fixture("postcode/quirks_ken_all.csv"), "--month", "2024-01"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = Kavrel({"postcode", "import", Fixture("postcode/JIGYOSYO.CSV"), "--month", "2024-01"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // One bad row of the office file is reported and three offices are kept.
    EXPECT_TRUE(r.Out.contains("事業所3件")) << r.Out.toStdString();
    EXPECT_TRUE(r.Err.contains("JIGYOSYO.CSV: 2行目: 項目が12個あります")) << r.Err.toStdString();
    r = Kavrel({"postcode", "import", Fixture("postcode/ADD_2402.CSV")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("2024年2月の追加: 2件を追加しました")) << r.Out.toStdString();

    r = Kavrel({"postcode", "--status"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // The status line counts areas and codes, names the encoding, and shows the month of the data
    // along with the applied additions.
    EXPECT_TRUE(r.Out.contains("住所の郵便番号: 20地域、郵便番号20件（Shift_JIS版）、2024年1月の更新まで（2024年2月の追加も反映）"))
        << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("事業所の個別郵便番号: 3件、郵便番号3件、2024年1月の更新まで")) << r.Out.toStdString();

    // An office code or an office name finds the office's line. An address in a 番地 range lists the
    // ranged area before the plain village code. An address with a building floor finds that
    // floor's code.
    const struct {
        QStringList query;
        QString out;
    } cases[] = {
        {{"100-8799"}, "1008799 東京都千代田区霞が関３丁目２－５ 株式会社霞が関商事（事業所、取扱局 銀座）\n"},
        {{"霞ヶ関商事"}, "1008799 東京都千代田区霞が関３丁目２－５ 株式会社霞が関商事（事業所、取扱局 銀座）\n"},
        {{"山梨県北都留郡小菅村100番地"}, "4090211 山梨県北都留郡小菅村（小菅村の次に１～６６３番地がくる場合）\n"
                                           "4090200 山梨県北都留郡小菅村\n"},
        {{"東京都千代田区霞が関3-2-5", "霞が関ビル12階"}, "1006012 東京都千代田区霞が関霞が関ビル（１２階）\n"},
    };
    for (const auto& c : cases) {
        r = Kavrel(QStringList{"postcode"} + c.query);
        EXPECT_EQ(r.Out, c.out) << c.query.join(' ').toStdString() << r.Err.toStdString();
    }

    // The index never goes to standard output: refused, nothing written there.
    r = Kavrel({"postcode", "import", Fixture("postcode/quirks_ken_all.csv"), "--dict", "-"});
    // --dict - would mean standard output, which is refused with nothing written there.
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(r.Err.contains("標準出力")) << r.Err.toStdString();
    // Month 13 is refused, and --status takes no query.
    EXPECT_EQ(Kavrel({"postcode", "import", Fixture("postcode/quirks_ken_all.csv"), "--month", "2024-13"}).Exit, 1);
    EXPECT_EQ(Kavrel({"postcode", "--status", "1000001"}).Exit, 2);
}

// Names from a zip and words of a query reach the terminal with their controls escaped.
TEST_F(AddressCommands, PostcodeNamesAndQueriesShownSafely)
{
    // The member name holds control characters, a newline and a direction override.
    const QString zip = home_.filePath("ken_all.zip");
    ASSERT_TRUE(test::WriteAll(zip,
        StoredZip("\x1b]0;x\x07KEN\nALL\xe2\x80\xae.csv", test::ReadAll(Fixture("postcode/KEN_ALL.CSV")))));
    ProgramRun r = Kavrel({"postcode", "import", zip});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.startsWith("\\x1b]0;x\\x07KEN\\x0aALL\\u202e.csv KEN_ALL.CSV (Shift_JIS): ")) << r.Out.toStdString();
    // Each character is shown as a backslash escape, so the name stays on one line and the output
    // has exactly two newlines.
    EXPECT_EQ(r.Out.count(u'\n'), 2) << r.Out.toStdString();

    // A query word with a direction override is escaped in the error too, and the raw character
    // never appears there.
    r = Kavrel({"postcode", QStringLiteral("東京都\u202E千代田区")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("\\u202e")) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains(QChar(0x202E)));
}

// The sample excerpt knows the postcode of every sample address.
TEST_F(AddressCommands, SampleDictionaryCoversTheSampleAddresses)
{
    // Imports the sample excerpt into its own index, then looks up the first address line of each
    // sample record in groups 0 and 1. Each must match exactly one area, with the record's code
    // after normalising and a non-empty town: 8 records in all.
    const QString dict = home_.filePath("sample.idx");
    const QString samples = QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/";
    const ProgramRun r = Kavrel({"postcode", "import", samples + "KEN_ALL-見本.CSV", "--dict", dict});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // An empty error stream shows that every row of the excerpt reads.
    EXPECT_EQ(r.Err, "");
    const PostcodeDictionary d = PostcodeDictionary::Open(dict);
    int checked = 0;
    for (int group = 0; group < 2; ++group) {
        const QString folder = GroupFolder(samples, group);
        for (const QString& name : ListAddressRecords(folder)) {
            MergeTexts texts;
            ReadAddressRecord(folder + u'/' + name, false, texts);
            const std::vector<PostcodeArea> areas = d.LookupAddress(texts[FieldAddress1]);
            ASSERT_EQ(areas.size(), 1u) << name.toStdString();
            EXPECT_EQ(areas[0].Code, NormalizePostcode(texts[FieldPostalCode])) << name.toStdString();
            EXPECT_FALSE(areas[0].Town.isEmpty()) << name.toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8);
}

TEST_F(AddressCommands, ListImportExport)
{
    const QString root = home_.filePath("book");
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "/Add_Data");

    ProgramRun r = Kavrel({"address", "list", "--data", root});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // Each group as index, name and record count, separated by tabs.
    EXPECT_EQ(r.Out, "0\t友人\t5件\n1\t仕事\t3件\n2\t自分\t1件\n");
    r = Kavrel({"address", "list", "--data", root, "--group", "1"});
    // Mark column (■ or □), file name, person name and code.
    EXPECT_EQ(r.Out, "■\t■山﨑四郎.txt\t山﨑 四郎\t060-0001\n"
                     "■\t■渡邊五郎.txt\t渡邊 五郎\t900-0015\n"
                     "□\t鈴木六郎.txt\t鈴木 六郎\t730-0011\n");

    r = Kavrel({"address", "import", Fixture("address/vcard21-sjis.vcf"), "--group", "1", "--data", root});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, Fixture("address/vcard21-sjis.vcf") + " (vCard): 2件を追加しました\n");
    // A field that cannot be read is reported per card while both cards are still added, so group
    // 1 grows from 3 to 5.
    EXPECT_TRUE(r.Err.contains("2件目: ORG を読めませんでした")) << r.Err.toStdString();
    EXPECT_EQ(ListAddressRecords(GroupFolder(root + u'/', 1)).size(), 5);

    const QString out = home_.filePath("group1.csv");
    r = Kavrel({"address", "export", "--group", "1", "--data", root, out});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, out + ": 5件\n");
    // The fields command finds no column of the export unused.
    r = Kavrel({"fields", out});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_FALSE(r.Out.contains("使いません")) << r.Out.toStdString();

    r = Kavrel({"address", "import", out, "--group", "0", "--data", root});
    // The exported CSV imports back as CSV.
    EXPECT_EQ(r.Out, out + " (CSV): 5件を追加しました\n");
    // A group that does not exist is a failure, import without --group is a usage error, and so is
    // an unknown subcommand.
    EXPECT_EQ(Kavrel({"address", "list", "--group", "7", "--data", root}).Exit, 1);
    EXPECT_EQ(Kavrel({"address", "import", out, "--data", root}).Exit, 2);
    EXPECT_EQ(Kavrel({"address", "frobnicate"}).Exit, 2);
}

// Damaged vCards on disk: every card is added, those that did not end are named.
TEST_F(AddressCommands, DamagedVCardsLoseNoCard)
{
    const QString root = home_.filePath("book");
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "/Add_Data");
    const QString folder = GroupFolder(root + u'/', 0);
    const struct {
        const char* fixture;
        int added;
        QString problems;
    } cases[] = {
        {"address/vcard-missing-end.vcf", 3,
            "3件目: END:VCARD がありません（読めたところまで取り込みました）\n"
            "1件目: END:VCARD がありません（読めたところまで取り込みました）\n"},
        {"address/vcard-nested.vcf", 2, ""},
        {"address/vcard21-agent.vcf", 2, ""},
    };
    // Running total of records in group 0, raised by each case's count of added cards.
    qsizetype records = ListAddressRecords(folder).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString file = Fixture(c.fixture);
        const ProgramRun r = Kavrel({"address", "import", file, "--group", "0", "--data", root});
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out, file + QStringLiteral(" (vCard): %1件を追加しました\n").arg(c.added));
        QString said;
        // Each expected problem line is prefixed with the file path, as the program writes it; in
        // the missing-end case the third card is reported before the first.
        for (const QString& line : c.problems.split(u'\n', Qt::SkipEmptyParts))
            said += file + ": " + line + u'\n';
        EXPECT_EQ(r.Err, said);
        records += c.added;
        EXPECT_EQ(ListAddressRecords(folder).size(), records);
    }
}

// File names reach the terminal with their control characters and direction overrides escaped:
// "\u202e" would show the rest of the line back to front.
TEST_F(AddressCommands, FileNamesAreShownWithTheirControlsEscaped)
{
    const QString root = home_.filePath("book");
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "/Add_Data");
    // The name holds a direction override and an escape byte, and it is a copy of a valid vCard,
    // so the import must succeed.
    const QString odd = home_.filePath(QStringLiteral("名簿\u202Efcv.\x1b[2J.vcf"));
    ASSERT_TRUE(QFile::copy(Fixture("address/vcard30.vcf"), odd));
    const ProgramRun r = Kavrel({"address", "import", odd, "--group", "0", "--data", root});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, home_.filePath(QStringLiteral("名簿\\u202efcv.\\x1b[2J.vcf")) + " (vCard): 2件を追加しました\n");
    // For a file that does not exist under a similar name, the error shows the name escaped as
    // well.
    const ProgramRun missing = Kavrel({"address", "import", odd + "x", "--group", "0", "--data", root});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_FALSE(missing.Err.contains(QChar(0x202E)));
    EXPECT_TRUE(missing.Err.contains("\\u202e")) << missing.Err.toStdString();
}

// The CSV and the dictionary index are put in place whole or not at all: a full disk leaves an
// older file as it was and no temporary behind.
TEST_F(AddressCommands, WritersOnAFullDiskLeaveNothingHalfWritten)
{
    const QString root = home_.filePath("book");
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "/Add_Data");
    const struct {
        const char* what;
        QString file;
        QStringList args;
    } cases[] = {
        {"export", "group0.csv", {"address", "export", "--group", "0", "--data", root}},
        {"postcode import", "postcode.idx", {"postcode", "import", Fixture("postcode/KEN_ALL.CSV"), "--dict"}},
    };
    for (const auto& c : cases) {
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (older ? " over an older file" : ""));
            // For each writer, a small disk is made, given an older file or not, and then filled,
            // so the write fails.
            test::SmallDisk disk(64);
            ASSERT_TRUE(disk.Ok());
            const QString out = disk.FilePath(c.file);
            if (older) {
                ASSERT_TRUE(test::WriteAll(out, "older"));
            }
            ASSERT_TRUE(disk.Fill());
            // The listing is taken after filling. After the failed run it must be the same, so no
            // temporary file remains.
            const QStringList before = disk.Listing();
            const ProgramRun r = Kavrel(c.args + QStringList{out}, &disk);
            EXPECT_EQ(r.Exit, 1);
            EXPECT_TRUE(r.Err.contains(out + " に書き込めません: " + disk.Reason())) << r.Err.toStdString();
            EXPECT_EQ(disk.Listing(), before);
            // The older file keeps its bytes; without one, the read gives an empty array.
            EXPECT_EQ(test::ReadAll(out), older ? QByteArray("older") : QByteArray());
        }
    }
}

// Names and texts from record files reach the terminal with their control characters escaped.
TEST_F(AddressCommands, ListShowsControlCharactersOfRecordsAsEscapes)
{
    const QString root = home_.filePath("book");
    const QString folder = GroupFolder(root + u'/', 0);
    // Group list file for the root: group 0, named 友人.
    ASSERT_TRUE(test::WriteAll(root + "/Add_Data/addex.ini", "0\r\n友人\r\n"));
    // The record file name holds a bell byte and its text an escape byte. The code is on the first
    // line and the name on the fifth, as the listing shows.
    ASSERT_TRUE(test::WriteAll(folder + "/a\x07.txt", "100-0001\r\n\r\n\r\n\r\nA\x1b[2JB\r\n"));
    const ProgramRun r = Kavrel({"address", "list", "--group", "0", "--data", root});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, "□\ta\\x07.txt\tA\\x1b[2JB\t100-0001\n");
}

// Two imports into one group at once, each of twenty contacts of the same names: every record of
// both is there after every round, none written over another.
TEST_F(AddressCommands, ConcurrentImportsLoseNoRecord)
{
    const QString root = home_.filePath("book");
    QString error;
    ASSERT_TRUE(AddGroup(root + u'/', "友人", &error)) << error.toStdString();
    QByteArray cards;
    // Twenty cards with the same name, told apart only by their notes.
    for (int i = 0; i < 20; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:同じ 名前\r\nNOTE:" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    const QString vcf = home_.filePath("same.vcf");
    ASSERT_TRUE(test::WriteAll(vcf, cards));
    const QString folder = GroupFolder(root + u'/', 0);
    // Each round starts two imports of the same file at the same time. After round n the folder
    // holds 40 × n records and each note appears 2 × n times, so neither import wrote over a file
    // the other made.
    for (int round = 1; round <= 20; ++round) {
        QProcess a, b;
        for (QProcess* p : {&a, &b}) {
            p->setProcessEnvironment(test::ProgramEnvironment({.Home = home_.path(), .NoPlatform = true}));
            p->start(test::BuiltProgram("kavrel"), {"address", "import", vcf, "--group", "0", "--data", root});
        }
        for (QProcess* p : {&a, &b}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        const QStringList names = ListAddressRecords(folder);
        ASSERT_EQ(names.size(), 40 * round) << "round " << round;
        // Every note of both files, as often as the rounds so far.
        std::map<QString, int> notes;
        for (const QString& name : names) {
            MergeTexts texts;
            ReadAddressRecord(folder + u'/' + name, false, texts);
            ++notes[texts[FieldMemo]];
        }
        // Twenty different notes, one per card of the file.
        ASSERT_EQ(notes.size(), 20u);
        for (const auto& [note, count] : notes)
            EXPECT_EQ(count, 2 * round) << note.toStdString();
    }
    // No temporary left behind.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression("^\\.")).isEmpty());
}

// Record files named in CP932 bytes, as copied from Windows, are listed, exported and merged like
// any other; a name in no known encoding is reported by every command that leaves it out.
TEST_F(AddressCommands, RecordsNamedInCp932AreReadAndOthersReported)
{
    const QString root = home_.filePath("book");
    const QString folder = GroupFolder(root + u'/', 0);
    ASSERT_TRUE(test::WriteAll(root + "/Add_Data/addex.ini", "0\r\n友人\r\n"));
    // Record text encoded in CP932.
    const QByteArray record = EncodeCp932("100-0001\r\n東京都千代田区千代田１－１\r\n\r\n\r\n窓野 花子\r\n");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray local = QFile::encodeName(folder);
    const QByteArray windowsName = EncodeCp932("■窓野花子.txt");
    // The CP932 name is not valid UTF-8, so listing must decode it some other way.
    ASSERT_FALSE(QByteArrayView(windowsName).isValidUtf8());
    // The second name reads as neither UTF-8 nor CP932.
    for (const QByteArray& name : {windowsName, QByteArray("\xff\xfe\x80.txt")}) {
        // Written by the raw name: Qt's own names are UTF-8.
        FILE* f = std::fopen((local + '/' + name).constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), f);
        std::fclose(f);
    }
    ProgramRun r = Kavrel({"address", "list", "--data", root, "--group", "0"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, "■\t■窓野花子.txt\t窓野 花子\t100-0001\n");
    // The CP932 name is listed decoded. The other file is left out, named with escaped bytes on
    // the error stream, and the exit code is still 0.
    EXPECT_TRUE(r.Err.contains("\\xff\\xfe\\x80.txt")) << r.Err.toStdString();

    const QString csv = home_.filePath("out.csv");
    r = Kavrel({"address", "export", "--group", "0", "--data", root, csv});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(test::ReadAll(csv)).contains("窓野 花子"));
    EXPECT_TRUE(r.Err.contains("\\xff\\xfe\\x80.txt")) << r.Err.toStdString();

    const QString pdf = home_.filePath("out.pdf");
    // Mail merge of the whole group into a PDF; pdftotext then reads the text back to find the
    // CP932-named record.
    r = Kavrel({"merge", QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/templates/はがき宛名", "--data", root, "--group", "0",
        "--all", "--pdf", pdf});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("\\xff\\xfe\\x80.txt")) << r.Err.toStdString();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("窓野"));
}

// 年賀状の一年 from the command line: marks set and cleared on named records, all or nothing,
// and one line per record with its three marks.
TEST_F(AddressCommands, HistoryAndMark)
{
    const QString root = home_.filePath("book");
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "/Add_Data");
    const QStringList base{"address", "mark", "--data", root, "--group", "0", "--year", "2027"};
    // Marks for one year: sent on two records, mourning on one, then sent cleared on one of them.
    ProgramRun r = Kavrel(base + QStringList{"--sent", "■山田太郎.txt", "佐藤次郎.txt"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = Kavrel(base + QStringList{"--mourning", "■山田太郎.txt"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = Kavrel(base + QStringList{"--sent", "--clear", "佐藤次郎.txt"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    r = Kavrel({"address", "history", "--data", root, "--group", "0", "--year", "2027"});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // One line per record with three mark columns in the order sent, received, mourning; '-' means
    // the mark is not set.
    EXPECT_EQ(r.Out, "■山田太郎.txt\t出-喪\n■株式会社見本商事.txt\t---\n■髙橋一郎.txt\t---\n■𠮷田三郎.txt\t---\n佐藤次郎.txt\t---\n");
    r = Kavrel({"address", "history", "--data", root, "--group", "0", "--year", "2026"});
    // Marks are kept per year, so the record has none in the year before.
    EXPECT_TRUE(r.Out.startsWith("■山田太郎.txt\t---\n")) << r.Out.toStdString();

    // A record that is not there: named, and nothing changed.
    const QByteArray before = test::ReadAll(GroupFolder(root + u'/', 0) + "/.kavrel-nenga.txt");
    // One missing record fails the whole command, and the history file keeps its bytes.
    r = Kavrel(base + QStringList{"--received", "佐藤次郎.txt", "いない人.txt"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("いない人.txt")) << r.Err.toStdString();
    EXPECT_EQ(test::ReadAll(GroupFolder(root + u'/', 0) + "/.kavrel-nenga.txt"), before);
    // A year out of range, a missing mark, two marks: refused.
    EXPECT_EQ(Kavrel({"address", "mark", "--data", root, "--group", "0", "--year", "1899", "--sent", "佐藤次郎.txt"}).Exit, 1);
    // Years out of range are refused, and so are a missing mark and two marks at once.
    EXPECT_EQ(Kavrel({"address", "history", "--data", root, "--group", "0", "--year", "2201"}).Exit, 1);
    EXPECT_EQ(Kavrel(base + QStringList{"佐藤次郎.txt"}).Exit, 2);
    EXPECT_EQ(Kavrel(base + QStringList{"--sent", "--received", "佐藤次郎.txt"}).Exit, 2);
    // The history file is no record.
    EXPECT_EQ(Kavrel({"address", "list", "--data", root}).Out.split(u'\n').first(), "0\t友人\t5件");
}

// An import that meets a full disk adds nothing, says so, and leaves no temporary: running it
// again later makes no duplicates.
TEST_F(AddressCommands, AnImportOnAFullDiskAddsNothing)
{
    // A small disk holds the group and one existing record, and it is filled before the import.
    test::SmallDisk disk(4096);
    ASSERT_TRUE(disk.Ok());
    const QString root = disk.Folder();
    QString error;
    ASSERT_TRUE(AddGroup(root + u'/', "友人", &error)) << error.toStdString();
    const QString folder = GroupFolder(root + u'/', 0);
    ASSERT_TRUE(test::WriteAll(folder + "/先にいた人.txt", "100-0001\r\n"));
    // Small cards first, then one whose note does not fit.
    QByteArray cards;
    // Twelve small cards, then one whose note is 64 × 1024 bytes long.
    for (int i = 0; i < 12; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:人" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:長いメモ\r\nNOTE:" + QByteArray(64 * 1024, 'x') + "\r\nEND:VCARD\r\n";
    const QString vcf = home_.filePath("cards.vcf");
    ASSERT_TRUE(test::WriteAll(vcf, cards));
    ASSERT_TRUE(disk.Fill());
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const ProgramRun r = Kavrel({"address", "import", vcf, "--group", "0", "--data", root}, &disk);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(disk.Reason())) << r.Err.toStdString();
    // All 13 cards were read, and none was added.
    EXPECT_TRUE(r.Err.contains("13件のうち、何も追加していません")) << r.Err.toStdString();
    // The folder listing, hidden files included, is unchanged, so no temporary file or partial
    // record remains.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

} // namespace
} // namespace kavrel
