/*
 * Tests of the postcode data path. BuildPostcodeIndex turns a published CSV (Shift_JIS or UTF-8
 * edition, plain or zipped) into index bytes that PostcodeDictionary loads. ImportPostcodeFile
 * writes that index to a file and layers the offices' list and monthly additions and deletions
 * onto it, refusing files out of order or of the other edition and leaving the index as it was.
 * ParseTownNote turns a town's note into conditions that LookupAddress uses to rank codes.
 * Fixtures come from the "postcode/" test folder.
 */
#include "address/customerbarcode.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "address/postcodenotes.h"
#include "render/barcodelayout.h"

#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

// Builds and loads in memory, expecting a clean build with no skipped row. Failures are EXPECTs,
// so the caller still gets a dictionary to test against.
PostcodeDictionary Built(const QString& fixture)
{
    PostcodeImportResult result;
    const QByteArray index = BuildPostcodeIndex(ReadAll(Fixture("postcode/" + fixture)), result);
    EXPECT_TRUE(result.Ok) << fixture.toStdString() << ": " << result.Error.toStdString();
    EXPECT_EQ(result.SkippedCount, 0) << result.Skipped.join(u'\n').toStdString();
    PostcodeDictionary d;
    QString error;
    EXPECT_TRUE(d.LoadBytes(index, &error)) << error.toStdString();
    return d;
}

// Keeps the order LookupAddress returns, since tests check which code ranks first.
QStringList Codes(const std::vector<PostcodeArea>& areas)
{
    QStringList codes;
    for (const PostcodeArea& a : areas)
        codes << a.Code;
    return codes;
}

// Formats an area as "code address（note）"; the full-width parentheses appear only when there is a
// note.
QString Line(const PostcodeArea& a)
{
    return a.Code + u' ' + a.Address() + (a.Note.isEmpty() ? QString() : u'（' + a.Note + u'）');
}

// The conditions a note gives, written short: "丁目2:651" is 2丁目 651番地, "¬" an exclusion.
QString Describe(const std::vector<NoteCondition>& conditions)
{
    QStringList parts;
    for (const NoteCondition& c : conditions) {
        // Indexed by the numeric value of c.Unit, so the order of kUnits must follow that enum.
        // The final "?" is what an unreadable note such as "１２号棟" produces.
        static const char16_t* const kUnits[] = {u"全域", u"丁目", u"番地", u"地割", u"階", u"地階", u"ビル", u"名", u"その他", u"?"};
        QString part = (c.Exclude ? QStringLiteral("¬") : QString()) + QString::fromUtf16(kUnits[static_cast<int>(c.Unit)]);
        // A Low below 0 means the condition has no number. A High equal to Low prints one number,
        // and kNoLimit prints an open range such as "番地966-".
        if (c.Low >= 0)
            part += QString::number(c.Low) + (c.High == c.Low ? QString() : u'-' + (c.High == kNoLimit ? QString() : QString::number(c.High)));
        // Sub-numbers follow a colon: "丁目8:1-9" is 8丁目 1 to 9番地.
        if (c.SubLow >= 0)
            part += u':' + QString::number(c.SubLow) + (c.SubHigh == c.SubLow ? QString() : u'-' + QString::number(c.SubHigh));
        // Name is set for name conditions; the expected "名宮ノ前" and "名桜ケ丘" show の and ヶ stored as ノ
        // and ケ.
        parts << part + c.Name;
    }
    return parts.join(u' ');
}

// Notes are given as published, with full-width digits, kanji numerals, 「…」以外 exceptions and
// ranges. In the second case, 2丁目 is included while 651, 662 and 668番地 inside it become three
// exclusions.
TEST(PostcodeData, NotesAsConditions)
{
    const struct {
        const char16_t* note;
        const char16_t* conditions;
    } cases[] = {
        {u"１～１９丁目", u"丁目1-19"},
        {u"１丁目、２丁目「６５１、６６２、６６８番地」以外、３丁目５、１３－４、２０、６７８、６８７番地",
            u"丁目1 丁目2 ¬丁目2:651 ¬丁目2:662 ¬丁目2:668 丁目3:5 丁目3:13 丁目3:20 丁目3:678 丁目3:687"},
        {u"次のビルを除く", u"¬ビル"},
        {u"地階・階層不明", u"地階"},
        {u"１２階", u"階12"},
        {u"その他", u"その他"},
        {u"４００、４００－２番地", u"番地400 番地400:2"},
        {u"９６６番地以上", u"番地966-"},
        {u"第１地割～第５地割", u"地割1-5"},
        {u"二十一地割", u"地割21"},
        {u"丁目", u"丁目"},
        {u"宮の前、桜ヶ丘", u"名宮ノ前 名桜ケ丘"},
        {u"１～３番地を除く", u"¬番地1-3"},
        {u"５～７丁目、８丁目１～９番地", u"丁目5-7 丁目8:1-9"},
        {u"１２号棟", u"?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseTownNote(QString::fromUtf16(c.note))), QString::fromUtf16(c.conditions))
            << QString::fromUtf16(c.note).toStdString();
}

// Every published form of a town in both editions: the code an address needs comes first.
TEST(PostcodeData, ReverseLookupReadsTheNotes)
{
    // The same lookups run over both editions, and SCOPED_TRACE names the file in any failure.
    for (const char* edition : {"quirks_ken_all.csv", "utf_quirks_ken_all.csv"}) {
        SCOPED_TRACE(edition);
        const PostcodeDictionary d = Built(QString::fromLatin1(edition));
        const struct {
            const char16_t* address;
            QStringList codes;   // the first ones, in order
        } cases[] = {
            // "…の次に…番地がくる場合": the village without a town, its numbers read
            {u"山梨県北都留郡小菅村100番地", {"4090211", "4090200"}},
            {u"北都留郡小菅村７００番地", {"4090200", }},
            // 丁目 ranges, in digits, kanji and the hyphen form
            {u"北海道札幌市中央区大通西25丁目1-3", {"0640820"}},
            {u"札幌市中央区大通西二十五丁目", {"0640820"}},
            {u"札幌市中央区大通西5-1", {"0600042"}},
            {u"札幌市東区北6条東8丁目1-1", {"0650006"}},
            {u"札幌市東区北六条東3丁目", {"0600906"}},
            // 丁目 with 番地 lists and exceptions
            {u"余市郡仁木町大江3丁目678", {"0482402"}},
            {u"余市郡仁木町大江2丁目651", {"0482403"}},
            {u"余市郡仁木町大江2丁目100", {"0482402"}},
            {u"余市郡仁木町大江4丁目1", {"0482403"}},
            // a building's floors, its basement, and the town without the building
            {u"東京都千代田区霞が関3-2-5 霞が関ビル12階", {"1006012"}},
            {u"東京都千代田区霞が関3-2-5 霞が関ビル１F", {"1006001"}},
            {u"東京都千代田区霞が関3-2-5 霞が関ビル地下1階", {"1006090"}},
            {u"東京都千代田区霞が関3-2-5 霞が関ビル", {"1006090"}},
            {u"東京都千代田区霞ヶ関1-3-2", {"1000013"}},
            // the town's own code before the city's representative one; 大字 left out
            {u"東京都千代田区千代田1-1", {"1000001"}},
            {u"東京都千代田区丸の内1-1", {"1000000"}},
            {u"長野県北安曇郡白馬村大字北城1", {"3999301"}},
            {u"白馬村北城1", {"3999301"}},
        };
        for (const auto& c : cases) {
            const QString address = QString::fromUtf16(c.address);
            const QStringList found = Codes(d.LookupAddress(address));
            // Only the leading codes are compared, because LookupAddress may list further
            // candidates after them. For example, 小菅村100番地 yields 4090211 first, then the
            // village-wide 4090200.
            EXPECT_EQ(found.mid(0, c.codes.size()), c.codes) << address.toStdString() << " gave " << found.join(' ').toStdString();
        }
        // This village code has an empty Town and is not representative, even though its address
        // stops at the village.
        const std::vector<PostcodeArea> village = d.Lookup(u"4090211");
        ASSERT_EQ(village.size(), 1u);
        EXPECT_EQ(village[0].Address(), "山梨県北都留郡小菅村");
        EXPECT_EQ(village[0].Town, "");
        EXPECT_FALSE(village[0].Representative);
        // For a building row, Town joins the base town and the building, and the floor stays in
        // Note.
        const std::vector<PostcodeArea> floor = d.Lookup(u"1006012");
        ASSERT_EQ(floor.size(), 1u);
        EXPECT_EQ(floor[0].Town, "霞が関霞が関ビル");
        EXPECT_EQ(floor[0].BaseTown, "霞が関");
        EXPECT_EQ(floor[0].Building, "霞が関ビル");
        EXPECT_EQ(floor[0].Note, "１２階");
    }
}

// The two editions write some characters differently; the index holds one form.
TEST(PostcodeData, BothEditionsGiveTheSameAreas)
{
    // Each edition is built separately; the area counts, and every address row in order, must
    // agree.
    const PostcodeDictionary sjis = Built("quirks_ken_all.csv");
    const PostcodeDictionary utf8 = Built("utf_quirks_ken_all.csv");
    ASSERT_EQ(sjis.AreaCount(), utf8.AreaCount());
    const std::vector<PostcodeAddressRow> a = sjis.AddressRows(), b = utf8.AddressRows();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Town, b[i].Town);
        EXPECT_EQ(a[i].TownKana, b[i].TownKana);
        EXPECT_EQ(a[i].CityKana, b[i].CityKana);
        // AddressRow holds the code as a number, so it is padded back to seven digits for Lookup:
        // 482402 becomes "0482402".
        const QStringList x{Line(sjis.Lookup(QString::number(a[i].Code).rightJustified(7, u'0'))[0])};
        const QStringList y{Line(utf8.Lookup(QString::number(b[i].Code).rightJustified(7, u'0'))[0])};
        EXPECT_EQ(x, y);
    }
    const std::vector<PostcodeArea> range = utf8.Lookup(u"0600042");
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].Note, QStringLiteral("１\uFF5E１９丁目")) << "the wave dash as CP932 has it";
    EXPECT_EQ(range[0].TownKana, "オオドオリニシ");
    EXPECT_EQ(sjis.Lookup(u"0482402")[0].TownKana, "オオエ");
}

// Each test gets a fresh temporary directory and imports into postcode.idx there. Imports within
// one test build on each other, and no state passes between tests.
class PostcodeImport : public testing::Test {
protected:
    QString Index() const { return dir_.filePath("postcode.idx"); }
    // The full lists are imported with month 202401, so that February's changes are next in order.
    PostcodeImportResult Import(const QString& fixture, int month = 0)
    {
        return ImportPostcodeFile(Fixture("postcode/" + fixture), Index(), month);
    }
    // A copy of a fixture under another name.
    QString Copy(const QString& fixture, const QString& name)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(test::WriteAll(path, ReadAll(Fixture("postcode/" + fixture))));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(PostcodeImport, OfficesBesideTheAreasAndTheirBarcode)
{
    ASSERT_TRUE(Import("quirks_ken_all.csv", 202401).Ok);
    // Two broken rows are named; the others are read.
    PostcodeImportResult r = Import("JIGYOSYO.CSV", 202401);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Kind, PostcodeFileKind::Offices);
    EXPECT_EQ(r.Offices, 3);
    EXPECT_EQ(r.Skipped, (QStringList{"2行目: 項目が12個あります（13個のはずです）",
                             "4行目: 郵便番号「10087」が7桁の数字ではありません"}));
    PostcodeDictionary d = PostcodeDictionary::Open(Index());
    EXPECT_EQ(d.AreaCount(), 18) << "the areas stay";
    std::vector<PostcodeOffice> office = d.Offices(u"100-8799");
    ASSERT_EQ(office.size(), 1u);
    EXPECT_EQ(office[0].Name, "株式会社霞が関商事");
    EXPECT_EQ(office[0].Address(), "東京都千代田区霞が関３丁目２－５");
    EXPECT_EQ(office[0].NameKana, "カブシキガイシヤ カスミガセキシヨウジ");
    EXPECT_FALSE(office[0].PostOfficeBox);
    EXPECT_TRUE(d.Offices(u"1008691")[0].PostOfficeBox);
    int total = 0;
    // Searching by name finds the office when the name is written 霞ヶ関 instead of 霞が関.
    EXPECT_EQ(d.FindOffices(u"霞ヶ関商事", 10, &total).size(), 1u) << "by name, any spelling";
    EXPECT_EQ(d.FindOffices(u"東京都千代田区千代田１－１", 10).size(), 2u) << "at its address, the box at the town";
    EXPECT_EQ(d.FindOffices(u"東京都千代田区", 10, &total, false).size(), 0u);
    // The limit of 1 caps the returned list, while total still counts all 3 matches.
    EXPECT_EQ(d.FindOffices(u"東京都千代田区", 1, &total).size(), 1u);
    EXPECT_EQ(total, 3);

    // The office code alone, then CC4 to the twentieth position.
    const CustomerBarcode barcode = MakeCustomerBarcode(u"100-8799", u"", d);
    ASSERT_TRUE(barcode.Ok()) << barcode.Error.toStdString();
    std::vector<int> expected{1, 0, 0, 8, 7, 9, 9};
    expected.resize(kBarcodePositions, kBarcodeCC4);
    expected.push_back(BarcodeCheckDigit(expected));
    EXPECT_EQ(barcode.Symbols, expected);
    EXPECT_EQ(MakeCustomerBarcode(u"1008799", u"東京都千代田区霞が関3-2-5", d).Symbols, expected);

    // A new address file keeps the offices.
    ASSERT_TRUE(Import("utf_quirks_ken_all.csv", 202401).Ok);
    d = PostcodeDictionary::Open(Index());
    EXPECT_EQ(d.OfficeCount(), 3);
    EXPECT_EQ(d.Status().Addresses.Edition, "UTF-8");
    // The address file by itself says what it is.
    EXPECT_EQ(MakeCustomerBarcode(u"4090211", u"山梨県北都留郡小菅村100番地", d).AddressNumber, "100");
}

TEST_F(PostcodeImport, MonthlyChangesInOrderOnce)
{
    // Changes need the list they change.
    PostcodeImportResult r = Import("ADD_2402.CSV");
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("全国一括")) << r.Error.toStdString();

    ASSERT_TRUE(Import("quirks_ken_all.csv", 202401).Ok);
    r = Import("DEL_2402.CSV");
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Kind, PostcodeFileKind::AddressDeletions);
    EXPECT_EQ(r.Month, 202402);
    EXPECT_EQ(r.Changed, 1);
    // DEL_2402 changes one row and counts another it cannot find, without failing.
    EXPECT_EQ(r.Unchanged, 1) << "a row not there to delete is counted, not failed";
    PostcodeDictionary d = PostcodeDictionary::Open(Index());
    EXPECT_TRUE(d.Lookup(u"3999301").empty());
    // The address month moves on only when both of a month's files are in: it is still 202401
    // after February's deletions and 202402 after its additions. March's additions alone leave it
    // at 202402 and set AddMonth.
    EXPECT_EQ(d.Status().Addresses.Month(), 202401) << "additions of February still to come";

    r = Import("ADD_2402.CSV");
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Changed, 2);
    d = PostcodeDictionary::Open(Index());
    EXPECT_EQ(d.Lookup(u"4240817")[0].Address(), "静岡県静岡市清水区新入船町");
    EXPECT_EQ(d.Status().Addresses.Month(), 202402);
    EXPECT_TRUE(d.Status().Addresses.AddExact);

    // Again, out of order, the other edition, a name that says no month: refused, the index kept.
    const QByteArray before = ReadAll(Index());
    const struct {
        QString path;
        const char* says;
    } refused[] = {
        {Fixture("postcode/ADD_2402.CSV"), "2024年2月の追加は読み込み済みです"},
        {Copy("ADD_2402.CSV", "ADD_2405.CSV"), "2024年5月の追加の前に2024年3月の追加を読み込んでください"},
        {Fixture("postcode/utf_add_2402.csv"), "UTF-8版"},
        {Copy("ADD_2402.CSV", "ADD_2413.CSV"), "ファイル名の年月が読めません"},
    };
    for (const auto& c : refused) {
        r = ImportPostcodeFile(c.path, Index());
        EXPECT_FALSE(r.Ok) << c.path.toStdString();
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.says))) << r.Error.toStdString();
        EXPECT_EQ(ReadAll(Index()), before);
    }

    // March, zipped as published.
    r = Import("add_2403.zip");
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Member, "ADD_2403.CSV");
    EXPECT_EQ(PostcodeDictionary::Open(Index()).Lookup(u"1000006")[0].Town, "有楽町");

    // The offices' changes.
    EXPECT_FALSE(Import("JADD2402.CSV").Ok);
    ASSERT_TRUE(Import("JIGYOSYO.CSV", 202401).Ok);
    ASSERT_TRUE(Import("JADD2402.CSV").Ok);
    r = Import("JDEL2402.CSV");
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Changed, 1);
    d = PostcodeDictionary::Open(Index());
    EXPECT_EQ(d.Offices(u"1008790")[0].Name, "有楽商事株式会社");
    EXPECT_TRUE(d.Offices(u"1008798").empty());
    EXPECT_EQ(d.Status().Offices.Month(), 202402);
    EXPECT_EQ(d.Status().Addresses.Month(), 202402) << "March has its additions only";
    EXPECT_EQ(d.Status().Addresses.AddMonth, 202403);

    // A UTF-8 index takes the UTF-8 edition's changes only.
    ASSERT_TRUE(Import("utf_quirks_ken_all.csv", 202401).Ok);
    EXPECT_TRUE(Import("utf_add_2402.csv").Ok);
    r = Import("DEL_2402.CSV");
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("Shift_JIS版")) << r.Error.toStdString();
}

TEST_F(PostcodeImport, SourcesAndIndexesThatAreNoData)
{
    // A FIFO is named for what it is, and not opened.
    const QString fifo = dir_.filePath("fifo.csv");
    // Opening a FIFO for reading waits for a writer, so the import must refuse it by its type or
    // the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PostcodeImportResult r = ImportPostcodeFile(fifo, Index());
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("FIFO")) << r.Error.toStdString();
    r = ImportPostcodeFile(dir_.filePath("none.csv"), Index());
    EXPECT_TRUE(r.Error.endsWith("ファイルがありません")) << r.Error.toStdString();

    // An index of gigabytes, or one whose header does not describe it, is refused by its size and
    // header without being read.
    const QString sparse = dir_.filePath("sparse.idx");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing gives a 6 GiB file without writing its data, and Load refuses it by size alone.
        ASSERT_TRUE(f.resize(6LL * 1024 * 1024 * 1024));
    }
    QString error;
    PostcodeDictionary d;
    EXPECT_FALSE(d.Load(sparse, &error));
    EXPECT_TRUE(error.contains("大きすぎます")) << error.toStdString();
    ASSERT_TRUE(Import("quirks_ken_all.csv").Ok);
    QByteArray bytes = ReadAll(Index());
    // Sixteen extra zero bytes make the length disagree with the header, and LoadBytes refuses the
    // index.
    bytes.append(16, '\0');
    EXPECT_FALSE(d.LoadBytes(bytes, &error));
    bytes = ReadAll(Index());
    bytes[8] = '\x7F';   // more areas than the file holds
    EXPECT_FALSE(d.LoadBytes(bytes, &error));
    // The failed loads leave the dictionary empty.
    EXPECT_TRUE(d.IsEmpty());
    // Offsets that point outside are read as nothing, not followed.
    bytes = ReadAll(Index());
    // Bytes just past the 128-byte header are overwritten with 0xFF. The index still loads, and
    // lookups may lose fields but must not return codes of the wrong size or wrong prefectures.
    for (int i = 0; i < 4 * 17; ++i)
        bytes[128 + i] = '\xFF';
    ASSERT_TRUE(d.LoadBytes(bytes, &error));
    for (const PostcodeArea& a : d.LookupAddress(u"東京都千代田区千代田"))
        EXPECT_EQ(a.Code.size(), 7);
    for (const PostcodeArea& a : d.Lookup(u"0600000"))
        EXPECT_TRUE(a.Prefecture.isEmpty() || a.Prefecture == "北海道");
}

} // namespace
} // namespace kavrel
