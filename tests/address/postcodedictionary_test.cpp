/*
 * Tests of BuildPostcodeIndex and PostcodeDictionary on the published KEN_ALL layout. They cover
 * row counts and skipped rows, towns split across rows, representative and whole-city codes,
 * identical index bodies from each edition and zip, longest-prefix address lookup, normalization
 * of typed postcodes, refusal of damaged sources and indexes, and an import that writes the index
 * whole or not at all.
 */
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

// Optionally copies the build result out, for tests that check its counts and messages.
PostcodeDictionary Built(const QString& fixture, PostcodeImportResult* out = nullptr)
{
    PostcodeImportResult result;
    const QByteArray index = BuildPostcodeIndex(ReadAll(Fixture("postcode/" + fixture)), result);
    EXPECT_TRUE(result.Ok) << fixture.toStdString() << ": " << result.Error.toStdString();
    PostcodeDictionary d;
    QString error;
    EXPECT_TRUE(d.LoadBytes(index, &error)) << error.toStdString();
    if (out)
        *out = result;
    return d;
}

QStringList Lines(const std::vector<PostcodeArea>& areas)
{
    QStringList lines;
    for (const PostcodeArea& a : areas)
        lines << a.Code + u' ' + a.Address() + (a.Note.isEmpty() ? QString() : u'（' + a.Note + u'）');
    return lines;
}

// Of 15 rows, 2 are skipped and named by row number, leaving 11 areas under 9 codes, since some
// codes cover more than one place.
TEST(PostcodeDictionary, PublishedFileJoinsSplitTownsAndSkipsBadRows)
{
    PostcodeImportResult r;
    const PostcodeDictionary d = Built("KEN_ALL.CSV", &r);
    EXPECT_EQ(r.Format, "KEN_ALL.CSV (Shift_JIS)");
    EXPECT_EQ(r.Rows, 15);
    EXPECT_EQ(r.Skipped, (QStringList{"6行目: 郵便番号「100000」が7桁の数字ではありません",
                             "11行目: 項目が5個あります（15個のはずです）"}));
    EXPECT_EQ(r.Areas, 11);
    EXPECT_EQ(r.Codes, 9);

    // Lookup accepts the code with its hyphen. The published town is spread over rows, and those
    // rows are joined into one Town and one Note.
    const std::vector<PostcodeArea> split = d.Lookup(u"048-2402");
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].Town, "大江");
    EXPECT_EQ(split[0].TownKana, "オオエ");
    EXPECT_EQ(split[0].Note, "１丁目、２丁目「６５１、６６２、６６８番地」以外、３丁目５、１３－４、２０、６７８、６８７番地");
    EXPECT_EQ(split[0].CityKana, "ヨイチグンニキチョウ");
    EXPECT_EQ(split[0].PrefectureKana, "ホッカイドウ");

    // A representative code stops at the city, with no town and an empty TownKana.
    const std::vector<PostcodeArea> city = d.Lookup(u"1000000");
    ASSERT_EQ(city.size(), 1u);
    EXPECT_TRUE(city[0].Representative);
    EXPECT_EQ(city[0].Address(), "東京都千代田区");
    EXPECT_EQ(city[0].TownKana, "");

    // A full-width code with a full-width hyphen finds the same two places.
    EXPECT_EQ(Lines(d.Lookup(u"３９９－９３０１")), (QStringList{"3999301 長野県北安曇郡白馬村北城", "3999301 長野県北安曇郡白馬村神城"}));
    EXPECT_EQ(Lines(d.Lookup(u"4980000")), (QStringList{"4980000 三重県桑名郡木曽岬町", "4980000 愛知県弥富市"}));
    // Rows that differ only in their notes are one place with both notes.
    EXPECT_EQ(Lines(d.Lookup(u"0600042")), (QStringList{"0600042 北海道札幌市中央区大通西（１～１９丁目、２０丁目）"}));
    const std::vector<PostcodeArea> numbered = d.Lookup(u"9071801");
    ASSERT_EQ(numbered.size(), 1u);
    EXPECT_EQ(numbered[0].Address(), "沖縄県八重山郡与那国町");
    EXPECT_FALSE(numbered[0].Representative);

    // An unknown code and a code that is too short both give no areas.
    EXPECT_TRUE(d.Lookup(u"1000002").empty());
    EXPECT_TRUE(d.Lookup(u"100").empty());
}

// "…一円" is the whole city, unless "一円" is the town's own name.
TEST(PostcodeDictionary, WholeCityRows)
{
    // Two rows in the published 15-field layout, in one literal: a village whole under "…一円", and
    // a town actually named 一円.
    const QByteArray rows =
        "13402,\"10017\",\"1001701\",\"トウキョウト\",\"アオガシマムラ\",\"アオガシマムライチエン\","
        "\"東京都\",\"青ヶ島村\",\"青ヶ島村一円\",0,0,0,0,0,0\r\n"
        "25443,\"52203\",\"5220317\",\"シガケン\",\"イヌカミグンタガチョウ\",\"イチエン\","
        "\"滋賀県\",\"犬上郡多賀町\",\"一円\",0,0,0,0,0,0\r\n";
    PostcodeImportResult r;
    PostcodeDictionary d;
    ASSERT_TRUE(d.LoadBytes(BuildPostcodeIndex(rows, r)));
    const std::vector<PostcodeArea> island = d.Lookup(u"1001701");
    ASSERT_EQ(island.size(), 1u);
    EXPECT_EQ(island[0].Address(), "東京都青ヶ島村");
    EXPECT_EQ(island[0].Note, "青ヶ島村一円");
    EXPECT_FALSE(island[0].Representative);
    // An address naming no town still resolves to the whole-village row, whose note keeps
    // "青ヶ島村一円".
    EXPECT_EQ(Lines(d.LookupAddress(u"東京都青ヶ島村無番地")), QStringList{"1001701 東京都青ヶ島村（青ヶ島村一円）"});
    EXPECT_EQ(Lines(d.Lookup(u"5220317")), QStringList{"5220317 滋賀県犬上郡多賀町一円"});
}

// Every published form gives the same index; only the header says which edition it was.
TEST(PostcodeDictionary, EditionsAndZipsAgree)
{
    // Only the first 128 bytes, which record the edition, may differ between builds.
    constexpr qsizetype kHeader = 128;
    PostcodeImportResult r;
    const QByteArray plain = BuildPostcodeIndex(ReadAll(Fixture("postcode/KEN_ALL.CSV")), r);
    ASSERT_TRUE(r.Ok);
    for (const char* other : {"ken_all.zip", "utf_ken_all.csv", "utf_ken_all.zip"}) {
        const QByteArray index = BuildPostcodeIndex(ReadAll(Fixture(QStringLiteral("postcode/") + other)), r);
        ASSERT_TRUE(r.Ok) << other << ": " << r.Error.toStdString();
        EXPECT_EQ(index.mid(kHeader), plain.mid(kHeader)) << other;
    }
    // r holds the last build, utf_ken_all.zip, so Format reads UTF-8 and Member names the CSV
    // inside the zip.
    EXPECT_EQ(r.Format, "UTF-8");
    EXPECT_EQ(r.Member, "utf_ken_all.csv");
    EXPECT_TRUE(r.Skipped.isEmpty());
}

TEST(PostcodeDictionary, AddressGivesTheCodesOfItsLongestKnownPrefix)
{
    const PostcodeDictionary d = Built("KEN_ALL.CSV");
    const struct {
        const char16_t* address;
        QStringList codes;
        int matched;
    } cases[] = {
        {u"東京都千代田区千代田１－１", {"1000001"}, 10},
        {u"千代田区千代田1-1", {"1000001"}, 7},
        {u"東京都 千代田区　霞ヶ関３丁目", {"1000013"}, 12},
        {u"東京都千代田区霞ケ関", {"1000013"}, 10},
        {u"東京都千代田区丸の内１", {"1000000"}, 7},
        {u"東京都千代田区", {"1000000"}, 7},
        {u"北海道札幌市中央区大通西５", {"0600042"}, 12},
        {u"長野県北安曇郡白馬村", {}, 0},
        {u"神奈川県横浜市", {}, 0},
        {u"", {}, 0},
    };
    for (const auto& c : cases) {
        // It starts at -1, so a call that never sets it fails the check.
        qsizetype matched = -1;
        QStringList codes;
        for (const PostcodeArea& a : d.LookupAddress(c.address, &matched))
            codes << a.Code;
        EXPECT_EQ(codes, c.codes) << QString::fromUtf16(c.address).toStdString();
        EXPECT_EQ(matched, c.matched) << QString::fromUtf16(c.address).toStdString();
    }
}

// 〒, blanks and hyphens, including ー, are dropped, and full-width digits become ASCII. Anything
// other than exactly seven digits gives an empty string.
TEST(PostcodeDictionary, TypedPostcodes)
{
    const struct {
        const char16_t* typed;
        const char* digits;
    } cases[] = {
        {u"1000001", "1000001"}, {u"100-0001", "1000001"}, {u"〒１００－０００１", "1000001"},
        {u" 100 0001 ", "1000001"}, {u"100ー0001", "1000001"}, {u"100-000", ""}, {u"10000011", ""},
        {u"100-000a", ""}, {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizePostcode(c.typed), QString::fromLatin1(c.digits)) << QString::fromUtf16(c.typed).toStdString();
}

TEST(PostcodeDictionary, DamagedSourcesAndIndexesAreRefused)
{
    PostcodeImportResult r;
    EXPECT_TRUE(BuildPostcodeIndex("", r).isEmpty());
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    // Both unreadable lines are skipped and counted, and the build then fails, because no row
    // remained.
    EXPECT_TRUE(BuildPostcodeIndex("a,b,c\r\nd\r\n", r).isEmpty());
    EXPECT_EQ(r.Skipped.size(), 2);
    EXPECT_EQ(r.Error, "郵便番号のデータとして読める行がありません");
    // The large offices' file, published beside the addresses: its own message, not a list of rows.
    const QByteArray offices = QStringLiteral(
        "13101,ｶﾌﾞｼｷｶﾞｲｼﾔｶﾌﾞﾚﾙ,株式会社かぶれる,東京都,千代田区,丸の内,１丁目９９,1008799,100  ,銀座,0,0,0\r\n"
        "13101,ｶﾌﾞﾚﾙｼﾝﾌﾞﾝｼﾔ,かぶれる新聞社,東京都,千代田区,大手町,２丁目９９,1008798,100  ,銀座,0,0,0\r\n")
                                   .toUtf8();
    EXPECT_TRUE(BuildPostcodeIndex(offices, r).isEmpty());
    EXPECT_TRUE(r.Error.startsWith("事業所の個別郵便番号のデータ（JIGYOSYO.CSV）です")) << r.Error.toStdString();
    QByteArray zip = ReadAll(Fixture("postcode/ken_all.zip"));
    // A single altered byte makes the zip unreadable, and the error names the zip rather than the
    // rows.
    zip[60] = static_cast<char>(zip[60] ^ 0x55);
    EXPECT_TRUE(BuildPostcodeIndex(zip, r).isEmpty());
    EXPECT_EQ(r.Error, "zip ファイルが壊れています");

    const QByteArray good = BuildPostcodeIndex(ReadAll(Fixture("postcode/KEN_ALL.CSV")), r);
    PostcodeDictionary d;
    QString error;
    // An index cut short by two bytes is refused, and the dictionary is left empty.
    EXPECT_FALSE(d.LoadBytes(good.left(good.size() - 2), &error));
    EXPECT_TRUE(d.IsEmpty());
    // An offset beyond the pool reads as nothing; the index is read in place and never left.
    QByteArray wild = good;
    wild[128 + 4] = '\xFF';   // the first area's prefecture
    wild[128 + 5] = '\xFF';
    ASSERT_TRUE(d.LoadBytes(wild, &error));
    EXPECT_EQ(d.Lookup(u"0482400")[0].Prefecture, "");
    EXPECT_EQ(d.Lookup(u"0482400")[0].City, "余市郡仁木町");
    // The intact index loads again over the altered one.
    EXPECT_TRUE(d.LoadBytes(good, &error));

    QTemporaryDir dir;
    // A failed Load leaves an empty dictionary that answers every lookup with nothing.
    EXPECT_FALSE(d.Load(dir.filePath("none.idx"), &error));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(d.Lookup(u"1000001").empty());
    EXPECT_TRUE(d.LookupAddress(u"東京都千代田区").empty());
}

TEST(PostcodeDictionary, ImportWritesTheIndexWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString index = dir.filePath("sub/postcode.idx");
    // The "sub" directory does not exist yet, and the import still succeeds.
    PostcodeImportResult r = ImportPostcodeFile(Fixture("postcode/utf_ken_all.zip"), index);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const QByteArray first = ReadAll(index);
    EXPECT_EQ(PostcodeDictionary::Open(index).AreaCount(), 11);

    r = ImportPostcodeFile(dir.filePath("missing.csv"), index);
    EXPECT_FALSE(r.Ok);
    test::WriteAll(dir.filePath("junk.zip"), "PK\x03\x04 not really");
    r = ImportPostcodeFile(dir.filePath("junk.zip"), index);
    EXPECT_FALSE(r.Ok);
    // Neither the missing source nor the false zip changes the index written by the first import.
    EXPECT_EQ(ReadAll(index), first);
}

} // namespace
} // namespace kavrel
