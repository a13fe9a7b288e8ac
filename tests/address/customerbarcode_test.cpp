/*
 * Tests of how a customer barcode is built, using plain strings and hand-built area lists with no
 * dictionary. ExtractAddressNumber turns the rest of an address into its number string, and
 * KanjiNumeralDigits reads kanji numerals. AreaNameLength measures how much of an address the area
 * name covers. BarcodePositions and BarcodeCheckDigit lay out the 20 positions and the check
 * symbol. MakeCustomerBarcode chains these steps and returns either symbols or an Error message
 * with no symbols. Every test is a table of cases, and each case's own text is streamed as its
 * failure message.
 */
#include "address/customerbarcode.h"
#include "render/barcodelayout.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Joins the text of each symbol from BarcodeSymbolText with single spaces, so a whole barcode
// compares as one readable string such as "1 0 0 0 0 1 3 CC4 … 3".
QString Tokens(const std::vector<int>& symbols)
{
    QStringList tokens;
    for (int s : symbols)
        tokens.append(BarcodeSymbolText(s));
    return tokens.join(u' ');
}

// Builds a BarcodeAreas that reads as a dictionary hit for the given names; every other field
// stays as a default BarcodeAreas has it.
BarcodeAreas Areas(std::initializer_list<AreaName> names)
{
    BarcodeAreas areas;
    // The "not in the dictionary" case passes a default BarcodeAreas{} and expects that error, so
    // a helper meant to succeed sets Found.
    areas.Found = true;
    areas.Areas = names;
    return areas;
}

// Each row feeds only the part after the area name and isolates one rule. For example, in "1丁目3番2号
// 郵便プラザ503室" the markers 丁目, 番 and 号 become hyphens and the building name adds only a separator,
// giving 1-3-2-503.
TEST(CustomerBarcode, EachExtractionRuleOnItsOwn)
{
    const struct {
        const char* rest;
        const char* number;
    } cases[] = {
        {"1丁目3番2号 郵便プラザ503室", "1-3-2-503"},
        {"東3丁目-20-5 郵便・A&bコーポB604号", "3-20-5B604"},   // lower case, & and ・ dropped, AB a run
        {"1/2.3", "123"},                                       // / and . go, leaving nothing between
        {"5-6-3 ABCビル10F", "5-6-3-10"},                       // a run of letters, a floor's F at the end
        {"6丁目7-14 ABCビル2F201号室", "6-7-14-2-201"},          // the F between floor and room
        {"9丁目7-6 郵便シティA棟1F1号", "9-7-6A1-1"},            // no hyphen beside a lone letter
        {"綾部6-7 LプラザB106", "6-7LB106"},
        {"3丁目80-25 J1ビル2-B", "3-80-25J1-2B"},               // even a written hyphen before a letter
        {"Ｆ棟１０１", "F101"},                                  // full width; F not after a digit is a letter
        {"十一丁目六番地一号 郵便タワー601", "11-6-1-601"},       // kanji numerals before 丁目, 番地, 号
        {"第二十一地割大淵川480", "21-480"},                       // 地割
        {"四丁六番十九号", "4-6-19"},                              // 丁, 番
        {"七線 西28", "7-28"},                                     // 線
        {"三の五", "3"},                                            // の makes 三 a number; 五 stays a word
        {"二ノ十一番", "2-11"},
        {"第一ビル101", "101"},                                    // 一 not before a marker: a word
        {"1ー3ー2 コーポ101", "1-3-2-101"},                        // long vowel marks between digits
        {"１－３‐２―５", "1-3-2-5"},
        {"--1--2", "1-2"},
        {"", ""},
        {"郵便プラザ", ""},
    };
    // Streaming the input as the message makes a failing row name itself among the many cases.
    for (const auto& c : cases)
        EXPECT_EQ(ExtractAddressNumber(QString::fromUtf8(c.rest)), QString::fromUtf8(c.number)) << c.rest;
}

// Numerals with place values multiply and add: 千二百三十四 is 1000+200+30+4 = 1234, and 一万二千 is 12000.
// Runs with 〇 read digit by digit, so 一〇五 is 105. Any other character in the run, as in "四十x",
// yields an empty string.
TEST(CustomerBarcode, KanjiNumerals)
{
    const struct {
        const char* run;
        const char* digits;
    } cases[] = {
        {"一", "1"}, {"十", "10"}, {"十一", "11"}, {"二十一", "21"}, {"百五", "105"}, {"千二百三十四", "1234"},
        {"一〇五", "105"}, {"二〇", "20"}, {"壱弐参", "123"}, {"拾", "10"}, {"一万二千", "12000"}, {"万", "10000"},
        {"四十x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KanjiNumeralDigits(QString::fromUtf8(c.run)), QString::fromUtf8(c.digits)) << c.run;
    // Forty 九s followed by 万 would need far more digits than any address holds, and the result is
    // empty rather than a huge number.
    EXPECT_TRUE(KanjiNumeralDigits(QString(40, u'九') + u'万').isEmpty()) << "beyond any address: no number";
}

// End to end from typed postcode, full address and one area. Each case must succeed, yield the
// expected number and the postcode without its hyphen, and produce 21 symbols whose last is the
// check digit of the first 20.
TEST(CustomerBarcode, WorkedExamplesFromAddressToData)
{
    const struct {
        const char* postcode;
        AreaName area;
        const char* address;
        const char* number;
    } cases[] = {
        {"100-0013", {"東京都", "千代田区", "霞が関"}, "東京都千代田区霞が関1丁目3番2号 郵便プラザ503室", "1-3-2-503"},
        {"263-0023", {"千葉県", "千葉市稲毛区", "緑町"}, "千葉市稲毛区緑町3丁目30-8　郵便ビル403号", "3-30-8-403"},
        {"014-0113", {"秋田県", "大仙市", "堀見内"}, "秋田県大仙市堀見内　南田茂木　添60-1", "60-1"},
        {"110-0016", {"東京都", "台東区", "台東"}, "東京都台東区台東5-6-3　ABCビル10F", "5-6-3-10"},
        {"060-0906", {"北海道", "札幌市東区", "北六条東（１～７丁目）"}, "北海道札幌市東区北六条東4丁目　郵便センター6号館", "4-6"},
        {"065-0006", {"北海道", "札幌市東区", "北六条東（８～２０丁目）"}, "北海道札幌市東区北六条東8丁目　郵便センター10号館", "8-10"},
        {"407-0033", {"山梨県", "韮崎市", "龍岡町下條南割"}, "山梨県韮崎市龍岡町下條南割　韮崎400", "400"},
        {"273-0102", {"千葉県", "鎌ケ谷市", "右京塚"}, "千葉県鎌ヶ谷市右京塚　東3丁目-20-5　郵便・A&bコーポB604号", "3-20-5B604"},
        {"198-0036", {"東京都", "青梅市", "河辺町"}, "東京都青梅市河辺町十一丁目六番地一号　郵便タワー601", "11-6-1-601"},
        {"027-0203", {"岩手県", "宮古市", "津軽石"}, "岩手県宮古市大字津軽石第二十一地割大淵川480", "21-480"},
        {"590-0016", {"大阪府", "堺市堺区", "中田出井町"}, "大阪府堺市堺区中田出井町四丁六番十九号", "4-6-19"},
        {"080-0831", {"北海道", "帯広市", "稲田町南"}, "北海道帯広市稲田町南七線　西28", "7-28"},
        {"317-0055", {"茨城県", "日立市", "宮田町"}, "茨城県日立市宮田町6丁目7-14　ABCビル2F", "6-7-14-2"},
        {"650-0046", {"兵庫県", "神戸市中央区", "港島中町"}, "神戸市中央区港島中町9丁目7-6　郵便シティA棟1F1号", "9-7-6A1-1"},
        {"623-0011", {"京都府", "綾部市", "青野町"}, "京都府綾部市青野町綾部6-7　LプラザB106", "6-7LB106"},
        {"228-0024", {"神奈川県", "座間市", "入谷"}, "神奈川県座間市入谷6丁目3454-5　郵便ハイツ6-1108", "6-3454-5-6-1108"},
        {"064-0804", {"北海道", "札幌市中央区", "南四条西"}, "札幌市中央区南四条西29丁目1524-23　第2郵便ハウス501", "29-1524-23-2-501"},
        {"910-0067", {"福井県", "福井市", "新田塚"}, "福井県福井市新田塚3丁目80-25　J1ビル2-B", "3-80-25J1-2B"},
    };
    for (const auto& c : cases) {
        const CustomerBarcode b = MakeCustomerBarcode(QString::fromUtf8(c.postcode), QString::fromUtf8(c.address), Areas({c.area}));
        // ASSERT rather than EXPECT, so that a failed build stops before Symbols is indexed and
        // measured.
        ASSERT_TRUE(b.Ok()) << c.address << ": " << b.Error.toStdString();
        EXPECT_EQ(b.AddressNumber, QString::fromUtf8(c.number)) << c.address;
        EXPECT_EQ(b.Postcode, QString::fromUtf8(c.postcode).remove(u'-'));
        ASSERT_EQ(b.Symbols.size(), 21u);
        // The check digit covers positions 1 to 20 only, so the span excludes the check symbol
        // itself.
        EXPECT_EQ(b.Symbols.back(), BarcodeCheckDigit(std::span(b.Symbols).first(20)));
    }
}

// BarcodePositions always gives 20 symbols: seven postcode digits, then the number, padded with
// CC4 or cut at the twentieth. A letter takes two symbols, CC1, CC2 or CC3 for A–J, K–T or U–Z,
// then its place in that group: A is CC1 0, J is CC1 9, Z is CC3 5. In "3-80-25J1-2B" the B would
// need positions 20 and 21, so only its CC1 remains.
TEST(CustomerBarcode, CheckDigitCutsAndLetters)
{
    const struct {
        const char* what;
        const char* postcode;
        const char* number;
        const char* tokens;
    } cases[] = {
        {"the check digit example", "1000013", "1-3-2-503", "1 0 0 0 0 1 3 1 - 3 - 2 - 5 0 3 CC4 CC4 CC4 CC4 9"},
        {"short, CC4 fills", "3170055", "6-7-14-2", "3 1 7 0 0 5 5 6 - 7 - 1 4 - 2 CC4 CC4 CC4 CC4 CC4 CC1"},
        {"a digit at the cut", "0640804", "29-1524-23-2-501", "0 6 4 0 8 0 4 2 9 - 1 5 2 4 - 2 3 - 2 - 3"},
        {"a cut inside a number", "2280024", "6-3454-5-6-1108", "2 2 8 0 0 2 4 6 - 3 4 5 4 - 5 - 6 - 1 1 2"},
        {"a letter cut in half keeps its control code", "9100067", "3-80-25J1-2B",
            "9 1 0 0 0 6 7 3 - 8 0 - 2 5 CC1 9 1 - 2 CC1 9"},
        {"a letter whole at 19 and 20", "9100067", "3-80-25J1-B", "9 1 0 0 0 6 7 3 - 8 0 - 2 5 CC1 9 1 - CC1 1 -"},
        {"letters A-J, K-T, U-Z", "0000000", "AKU", "0 0 0 0 0 0 0 CC1 0 CC2 0 CC3 0 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC8"},
        {"the last of each group", "0000000", "JTZ", "0 0 0 0 0 0 0 CC1 9 CC2 9 CC3 5 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4"},
    };
    for (const auto& c : cases) {
        std::vector<int> symbols = BarcodePositions(QString::fromUtf8(c.postcode), QString::fromUtf8(c.number));
        ASSERT_EQ(symbols.size(), 20u) << c.what;
        // The check symbol is appended here because BarcodePositions stops at 20.
        symbols.push_back(BarcodeCheckDigit(symbols));
        EXPECT_EQ(Tokens(symbols), QString::fromUtf8(c.tokens)) << c.what;
        int sum = 0;
        for (int s : symbols)
            sum += s;
        // The check digit is chosen so that the sum of all 21 symbol values is a multiple of 19.
        EXPECT_EQ(sum % 19, 0) << c.what;
    }
}

TEST(CustomerBarcode, AreaNamesAsAddressesWriteThem)
{
    const AreaName kasumigaseki{"東京都", "千代田区", "霞が関"};
    const AreaName tateshina{"長野県", "北佐久郡立科町", "茂田井"};
    const AreaName sapporo{"北海道", "札幌市中央区", "南四条西"};
    const AreaName kyoto{"京都府", "京都市中京区", "恵比須町"};
    const AreaName noTown{"東京都", "三宅島三宅村", ""};
    const struct {
        const char* what;
        const AreaName& area;
        const char* address;
        int length;   // -1: not this area
    } cases[] = {
        {"whole", kasumigaseki, "東京都千代田区霞が関1-3-2", 10},
        {"no prefecture", kasumigaseki, "千代田区霞が関1-3-2", 7},
        {"town only", kasumigaseki, "霞が関1-3-2", 3},
        {"ヶ for が and blanks", kasumigaseki, "東京都 千代田区　霞ヶ関1-3-2", 12},
        {"ケ", kasumigaseki, "東京都千代田区霞ケ関一丁目", 10},
        {"another town", kasumigaseki, "東京都千代田区永田町1-7-1", -1},
        {"the town is missing", kasumigaseki, "東京都千代田区1-3-2", -1},
        {"county left out", tateshina, "長野県立科町茂田井211", 9},
        {"county written", tateshina, "長野県北佐久郡立科町大字茂田井211", 15},
        {"digits for kanji numerals in the town", sapporo, "札幌市中央区南4条西29丁目", 10},
        {"full-width digits", sapporo, "札幌市中央区南４条西29丁目", 10},
        {"a longer number is another town", sapporo, "札幌市中央区南十四条西1丁目", -1},
        {"a town is not cut out of a number", AreaName{"北海道", "札幌市北区", "北一"}, "札幌市北区北十一条", -1},
        {"Kyoto's street before the town", kyoto, "京都市中京区河原町通三条上る恵比須町534", 18},
        {"no street, no town", kyoto, "京都市中京区三条534", -1},
        {"city without town names", noTown, "東京都三宅島三宅村阿古657", 9},
        {"such a city must be named", noTown, "阿古657", -1},
        {"half-width katakana for hiragana", AreaName{"神奈川県", "横浜市西区", "みなとみらい"}, "横浜市西区ﾐﾅﾄﾐﾗｲ2-3-1", 11},
        {"a voiced mark joins its kana", AreaName{"千葉県", "千葉市美浜区", "ひび野"}, "千葉市美浜区ﾋﾋﾞ野2-3", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaNameLength(QString::fromUtf8(c.address), c.area), c.length) << c.what;
}

// Each failure leaves Symbols empty and puts one specific message in Error. The checks cover the
// postcode's form, the address, the dictionary hit, a representative code and the area name, and
// kanji numerals that no marker makes readable.
TEST(CustomerBarcode, NoBarcodeAndItsReason)
{
    const BarcodeAreas kasumigaseki = Areas({{"東京都", "千代田区", "霞が関"}});
    BarcodeAreas representative = Areas({{"東京都", "千代田区", ""}});
    // Areas does not set Representative, so it is set here on the mutable copy.
    representative.Representative = true;
    const struct {
        const char* what;
        const char* postcode;
        const char* address;
        const BarcodeAreas& areas;
        const char* error;
    } cases[] = {
        {"six digits", "100-001", "東京都千代田区霞が関1-3-2", kasumigaseki, "郵便番号が7桁の数字ではありません"},
        {"a letter", "100-001X", "東京都千代田区霞が関1-3-2", kasumigaseki, "郵便番号が7桁の数字ではありません"},
        {"no address", "1000013", " 　", kasumigaseki, "住所がありません"},
        {"not in the dictionary", "1000013", "東京都千代田区霞が関1-3-2", BarcodeAreas{}, "郵便番号が辞書にありません"},
        {"representative", "1000000", "東京都千代田区霞が関1-3-2", representative, "代表番号のためバーコードは付きません"},
        {"another area", "1000013", "東京都港区芝公園4-2-8", kasumigaseki, "住所が郵便番号の地域名で始まっていません"},
        {"kanji numerals alone", "1000013", "東京都千代田区霞が関一－三－二", kasumigaseki,
            "番地の漢数字を読み取れません（丁目・番地・号などを付けて下さい）"},
        {"a kanji numeral alone", "1000013", "東京都千代田区霞が関三", kasumigaseki,
            "番地の漢数字を読み取れません（丁目・番地・号などを付けて下さい）"},
    };
    for (const auto& c : cases) {
        const CustomerBarcode b = MakeCustomerBarcode(QString::fromUtf8(c.postcode), QString::fromUtf8(c.address), c.areas);
        EXPECT_EQ(b.Error, QString::fromUtf8(c.error)) << c.what;
        EXPECT_TRUE(b.Symbols.empty()) << c.what;
    }

    // A town without any number still has a barcode: the postal code and CC4; so has a building
    // whose name holds a kanji numeral.
    for (const char16_t* address : {u"東京都千代田区霞が関", u"東京都千代田区霞が関　第一ビル"}) {
        const CustomerBarcode bare = MakeCustomerBarcode(u"〒１００－００１３", address, kasumigaseki);
        ASSERT_TRUE(bare.Ok()) << bare.Error.toStdString();
        EXPECT_EQ(Tokens(bare.Symbols), QStringLiteral("1 0 0 0 0 1 3 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 CC4 3"));
    }
}

} // namespace
} // namespace kavrel
