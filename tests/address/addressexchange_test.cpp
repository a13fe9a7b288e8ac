#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "common/textfile.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

TEST(AddressExchange, VCardsOfEveryVersion)
{
    const AddressImport v30 = ImportAddresses(ReadAll(Fixture("address/vcard30.vcf")));
    ASSERT_TRUE(v30.Ok) << v30.Error.toStdString();
    EXPECT_EQ(v30.Kind, "vCard");
    EXPECT_TRUE(v30.Problems.isEmpty());
    ASSERT_EQ(v30.Addresses.size(), 2u);
    const MergeTexts& a = v30.Addresses[0].Record.Fields;
    EXPECT_EQ(a[FieldName1], "山田 太郎");
    EXPECT_EQ(a[FieldIndex], "やまだ たろう");
    EXPECT_EQ(a[FieldCompany], "見本商事 営業部");
    EXPECT_EQ(a[FieldPostalCode], "100-0001");
    EXPECT_EQ(a[FieldAddress1], "東京都千代田区千代田１－１");
    EXPECT_EQ(a[FieldAddress2], "見本マンション１０１号");
    EXPECT_EQ(a[FieldTel1], "03-1234-5678");
    EXPECT_EQ(a[FieldTel2], "090-0000-0000");
    EXPECT_EQ(a[FieldMail], "taro@example.jp");
    EXPECT_EQ(a[FieldUrl], "https://example.jp/");
    EXPECT_EQ(a[FieldMemo], "年賀状は毎年\r\n子供２人, 犬１匹。長いメモは折り返されて次の行に続きます\r\nTEL: 03-9999-9999");
    EXPECT_EQ(v30.Addresses[1].Record.Fields[FieldName1], "見本大学");

    const AddressImport v40 = ImportAddresses(ReadAll(Fixture("address/vcard40.vcf")));
    ASSERT_EQ(v40.Addresses.size(), 1u);
    const MergeTexts& b = v40.Addresses[0].Record.Fields;
    EXPECT_EQ(b[FieldName1], "Ann Smith");
    EXPECT_EQ(b[FieldAddress1], "1 Main St, Springfield, IL");
    EXPECT_EQ(b[FieldAddress2], "Suite 5 USA");
    EXPECT_EQ(b[FieldPostalCode], "62701");
    EXPECT_EQ(b[FieldTel1], "+1-555-0100");
}

// An address in Latin letters keeps its words apart, street first; a CSV's フリガナ is the
// reading the list sorts by.
TEST(AddressExchange, LatinAddressesKeepTheirBlanksAndReadingsAreKept)
{
    const AddressImport card = ImportAddresses("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Taro Yamada\r\n"
                                               "ADR:;;Motomachi 1-2;Naka-ku\\, Hiroshima-shi;;730-0011;Japan\r\nEND:VCARD\r\n");
    ASSERT_EQ(card.Addresses.size(), 1u);
    EXPECT_EQ(card.Addresses[0].Record.Fields[FieldAddress1], "Motomachi 1-2, Naka-ku, Hiroshima-shi");
    EXPECT_EQ(card.Addresses[0].Record.Fields[FieldAddress2], "");

    const AddressImport csv = ImportAddresses(QStringLiteral("氏名,フリガナ,郵便番号\r\n山田 太郎,ヤマダ タロウ,1000001\r\n").toUtf8());
    ASSERT_EQ(csv.Addresses.size(), 1u);
    EXPECT_EQ(csv.Addresses[0].Record.Fields[FieldIndex], "ヤマダ タロウ");
}

TEST(AddressExchange, OlderPhonesShiftJisAndBrokenFields)
{
    const AddressImport r = ImportVCards(ReadAll(Fixture("address/vcard21-sjis.vcf")));
    ASSERT_TRUE(r.Ok);
    ASSERT_EQ(r.Addresses.size(), 2u);
    const MergeTexts& a = r.Addresses[0].Record.Fields;
    EXPECT_EQ(a[FieldName1], "佐藤 次郎");
    EXPECT_EQ(a[FieldIndex], "ｻﾄｳ ｼﾞﾛｳ");
    EXPECT_EQ(a[FieldPostalCode], "980-0811");
    EXPECT_EQ(a[FieldAddress1], "宮城県仙台市青葉区一番町１－２");
    EXPECT_EQ(a[FieldTel1], "090-1111-2222");
    EXPECT_EQ(a[FieldMemo], "昔の携帯から");
    // What decodes is kept; what does not is named.
    const MergeTexts& b = r.Addresses[1].Record.Fields;
    EXPECT_EQ(b[FieldName1], "鈴木 六郎");
    EXPECT_EQ(b[FieldTel1], "082-000-0000");
    EXPECT_EQ(b[FieldCompany], "");
    EXPECT_EQ(r.Problems, (QStringList{"2件目: ORG を読めませんでした", "2件目: NOTE を読めませんでした"}));
}

// A card that names no charset is UTF-8 when its bytes are, and Shift_JIS otherwise (as older
// phones and PC tools write it); a value that is neither is named as a problem.
TEST(AddressExchange, CardsWithoutACharsetInUtf8OrShiftJis)
{
    const QString card = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN:高橋;花子;;;\r\n"
                                        "ADR;HOME:;;本町１－２;大阪市中央区;大阪府;541-0053;\r\n"
                                        "TEL;CELL:090-3333-4444\r\nEND:VCARD\r\n");
    for (const QByteArray& bytes : {card.toUtf8(), EncodeCp932(card)}) {
        const AddressImport r = ImportVCards(bytes);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        ASSERT_EQ(r.Addresses.size(), 1u);
        const MergeTexts& a = r.Addresses[0].Record.Fields;
        EXPECT_EQ(a[FieldName1], "高橋 花子");
        EXPECT_EQ(a[FieldPostalCode], "541-0053");
        EXPECT_EQ(a[FieldAddress1], "大阪府大阪市中央区本町１－２");
        EXPECT_TRUE(r.Problems.isEmpty()) << r.Problems.join(' ').toStdString();
    }
    // 0x82 0x20 is a broken Shift_JIS pair and no UTF-8 either.
    const AddressImport broken =
        ImportVCards("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ok;Name;;;\r\nNOTE:\x82 \r\nEND:VCARD\r\n");
    ASSERT_EQ(broken.Addresses.size(), 1u);
    EXPECT_EQ(broken.Addresses[0].Record.Fields[FieldName1], "Ok Name");
    EXPECT_EQ(broken.Problems, QStringList{"1件目: NOTE を読めませんでした"});
}

// A group exported and read back by CSV merge printing prints the same, and imports the same.
// Cards that do not end where they should: none is dropped. A card without its END is kept as
// far as it was read and said by its number; a card begun inside another comes back to it.
TEST(AddressExchange, CardsWithoutTheirEndAreKept)
{
    const auto names = [](const AddressImport& r) {
        QStringList out;
        for (const ImportedAddress& a : r.Addresses)
            out << a.Record.Fields[FieldName1];
        out.sort();
        return out;
    };
    const auto find = [](const AddressImport& r, const QString& name) -> const MergeTexts* {
        for (const ImportedAddress& a : r.Addresses)
            if (a.Record.Fields[FieldName1] == name)
                return &a.Record.Fields;
        return nullptr;
    };

    const AddressImport missing = ImportVCards(ReadAll(Fixture("address/vcard-missing-end.vcf")));
    ASSERT_TRUE(missing.Ok);
    EXPECT_EQ(names(missing), (QStringList{"最後の 三郎", "次の 二郎", "終わりのない 一郎"}));
    const MergeTexts* first = find(missing, "終わりのない 一郎");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)[FieldTel1], "03-1111-1111");
    EXPECT_EQ((*first)[FieldMemo], "ENDが抜けています");
    const MergeTexts* last = find(missing, "最後の 三郎");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((*last)[FieldAddress1], "神奈川県横浜市本町１－１");
    EXPECT_EQ(missing.Problems, (QStringList{"3件目: END:VCARD がありません（読めたところまで取り込みました）",
                                    "1件目: END:VCARD がありません（読めたところまで取り込みました）"}));

    // The outer card keeps what comes after the inner one's end.
    const AddressImport nested = ImportVCards(ReadAll(Fixture("address/vcard-nested.vcf")));
    EXPECT_EQ(names(nested), (QStringList{"内側 桜", "外側 花子"}));
    const MergeTexts* outer = find(nested, "外側 花子");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ((*outer)[FieldTel1], "045-111-1111");
    EXPECT_EQ((*outer)[FieldMail], "hanako@example.jp");
    EXPECT_EQ((*outer)[FieldMemo], "内側のカードの後の行");
    EXPECT_TRUE(nested.Problems.isEmpty());

    // A 2.1 agent's card is a line of the card it belongs to.
    const AddressImport agent = ImportVCards(ReadAll(Fixture("address/vcard21-agent.vcf")));
    EXPECT_EQ(names(agent), (QStringList{"普通 四郎", "社長 太郎"}));
    const MergeTexts* boss = find(agent, "社長 太郎");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ((*boss)[FieldTel1], "03-3333-3333");
    EXPECT_EQ((*boss)[FieldMail], "shacho@example.jp");
    EXPECT_EQ((*boss)[FieldMemo], "代理人: 秘書 次子 03-3333-3334");
    EXPECT_TRUE(agent.Problems.isEmpty());

    // A hundred thousand cards that never end cost what so many cards cost, and say so in a few lines.
    QByteArray many;
    for (int i = 0; i < 100000; ++i)
        many += "BEGIN:VCARD\r\nFN:A" + QByteArray::number(i) + "\r\n";
    const AddressImport endless = ImportVCards(many);
    EXPECT_EQ(endless.Addresses.size(), 100000u);
    ASSERT_EQ(endless.Problems.size(), 101);
    EXPECT_EQ(endless.Problems.back(), "ほか99900件の問題がありました");
}

TEST(AddressExchange, CsvJointNamesBeyondFourGoToTheMemo)
{
    const QByteArray csv = QStringLiteral(
        "氏名,連名,連名2,連名敬称2,氏名4,氏名5,敬称5,氏名6,メモ\r\n"
        "山田 太郎,山田 花子,一郎,くん,桃,梅,ちゃん,竹,見本\r\n"
        "鈴木 次郎,,,,,,,,\r\n")
                               .toUtf8();
    const AddressImport imported = ImportCsvAddresses(csv);
    ASSERT_TRUE(imported.Ok) << imported.Error.toStdString();
    ASSERT_EQ(imported.Addresses.size(), 2u);
    const AddressRecord& family = imported.Addresses[0].Record;
    EXPECT_EQ(family.Extra.Name3, "一郎");
    EXPECT_EQ(family.Extra.Honorific3, "くん");
    EXPECT_EQ(family.Extra.Name4, "桃");
    EXPECT_EQ(family.Extra.Honorific4, "");   // 様
    EXPECT_EQ(family.Fields[FieldMemo], "見本\r\n連名: 梅 ちゃん、竹 様");
    ASSERT_EQ(imported.Problems.size(), 1u);
    EXPECT_TRUE(imported.Problems[0].startsWith("2行目: 連名が5人以上あります")) << imported.Problems[0].toStdString();
    EXPECT_EQ(imported.Addresses[1].Record.Extra, ExtraNames());
}

// A card's further people come as X-KAVREL-NAMEn with X-KAVREL-HONORIFICn (other readers ignore
// X- properties): name 2 and the joint names 3 and 4 are kept in their places, the rest in the
// memo, and said; a card without them is read as before.
TEST(AddressExchange, VCardJointNamesBeyondFourGoToTheMemo)
{
    const QByteArray vcf = QStringLiteral(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:山田 太郎\r\nX-KAVREL-HONORIFIC1:先生\r\n"
        "X-KAVREL-NAME2:山田 花子\r\nX-KAVREL-NAME3:一郎\r\nX-KAVREL-HONORIFIC3:くん\r\n"
        "X-KAVREL-NAME4:桃\r\nX-KAVREL-HONORIFIC4:なし\r\nX-KAVREL-NAME5:梅\r\nX-KAVREL-HONORIFIC5:ちゃん\r\n"
        "X-KAVREL-NAME6:竹\r\nNOTE:見本\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:鈴木 次郎\r\nEND:VCARD\r\n")
                              .toUtf8();
    const AddressImport imported = ImportAddresses(vcf);
    ASSERT_TRUE(imported.Ok) << imported.Error.toStdString();
    ASSERT_EQ(imported.Addresses.size(), 2u);
    const AddressRecord& family = imported.Addresses[0].Record;
    EXPECT_EQ(family.Fields[FieldName1], "山田 太郎");
    EXPECT_EQ(family.Honorific1, "先生");
    EXPECT_EQ(family.Fields[FieldName2], "山田 花子");
    EXPECT_EQ(family.Honorific2, "");   // 様
    EXPECT_EQ(family.Extra.Name3, "一郎");
    EXPECT_EQ(family.Extra.Honorific3, "くん");
    EXPECT_EQ(family.Extra.Name4, "桃");
    EXPECT_EQ(family.Extra.Honorific4, "-");
    EXPECT_EQ(family.Fields[FieldMemo], "見本\r\n連名: 梅 ちゃん、竹 様");
    ASSERT_EQ(imported.Problems.size(), 1u);
    EXPECT_TRUE(imported.Problems[0].startsWith("1件目: 連名が5人以上あります")) << imported.Problems[0].toStdString();
    const AddressRecord& single = imported.Addresses[1].Record;
    EXPECT_EQ(single.Extra, ExtraNames());
    EXPECT_TRUE(single.Fields[FieldName2].isEmpty());
    EXPECT_EQ(single.Honorific1, "");
}

TEST(AddressExchange, ExportedCsvMapsBackExactly)
{
    QTemporaryDir dir;
    const QString samples = QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/";
    const QString folder = GroupFolder(samples, 0);
    int count = 0;
    const QByteArray csv = ExportGroupCsv(folder, &count);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(csv.contains("\r\n"));
    const QStringList records = ListAddressRecords(folder);
    ASSERT_EQ(count, records.size());

    const CsvAddressBook book = ParseCsvAddresses(csv);
    ASSERT_TRUE(book.Ok) << book.Error.toStdString();
    EXPECT_TRUE(book.UnknownColumns.isEmpty()) << book.UnknownColumns.join(',').toStdString();
    ASSERT_EQ(book.Rows.size(), static_cast<size_t>(records.size()));
    for (size_t i = 0; i < book.Rows.size(); ++i) {
        MergeTexts fromFile;
        ReadAddressRecord(folder + u'/' + records[static_cast<int>(i)], true, fromFile);
        EXPECT_EQ(CsvMergeTexts(book, i, true), fromFile) << records[static_cast<int>(i)].toStdString();
        EXPECT_EQ(book.Rows[i].Marked, IsMarkedRecord(records[static_cast<int>(i)]));
    }

    const QString target = dir.filePath("Add_Data/Gro0");
    test::WriteAll(dir.filePath("export.csv"), csv);
    const GroupImport imported = ImportIntoGroup(target, dir.filePath("export.csv"));
    ASSERT_TRUE(imported.Ok) << imported.Error.toStdString();
    EXPECT_EQ(imported.Kind, "CSV");
    EXPECT_EQ(imported.Added, count);
    // Named after name 1 now, with the marks they had.
    const auto printed = [](const QString& from) {
        std::vector<std::pair<QString, bool>> all;
        for (const QString& name : ListAddressRecords(from)) {
            MergeTexts texts;
            ReadAddressRecord(from + u'/' + name, true, texts);
            QString joined;
            for (const QString& t : texts)
                joined += t + u'|';
            all.push_back({joined, IsMarkedRecord(name)});
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    EXPECT_EQ(printed(target), printed(folder));
    EXPECT_TRUE(ListAddressRecords(target).contains("■山田 太郎.txt"));
}

} // namespace
} // namespace kavrel
