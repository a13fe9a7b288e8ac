/*
 * Tests the turning of Arabic digits into kanji for vertical text, both for bare numbers and for
 * whole addresses. KanjiNumber writes a number either as a value or digit by digit. KanjiAddress
 * also swaps dashes for ―, or writes the parts as 丁目, 番 and 号, depending on the FrameOptions it is
 * given. The last test runs the same conversion through ComposePage, where a BarcodeSource reports
 * how much of the address is a place name.
 */
#include "render/frameoptions.h"
#include "render/pagecomposition.h"
#include "render/textlayout.h"
#include "render/verticallayout.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// In value form, only numbers of one to four digits with no leading zero get place words such as
// 十, 百 and 千; anything else falls back to one kanji per digit.
TEST(VerticalNumbers, NumbersAsValues)
{
    const struct {
        const char* digits;
        const char16_t* value;
    } cases[] = {
        {"0", u"〇"}, {"3", u"三"}, {"10", u"十"}, {"23", u"二十三"}, {"105", u"百五"}, {"110", u"百十"},
        {"103", u"百三"}, {"1000", u"千"}, {"2019", u"二千十九"}, {"9999", u"九千九百九十九"},
        {"10000", u"一〇〇〇〇"},   // beyond 9999: digit by digit
        {"05", u"〇五"},           // a leading zero is no value
    };
    for (const auto& c : cases)
        EXPECT_EQ(KanjiNumber(QString::fromLatin1(c.digits), true), QString::fromUtf16(c.value)) << c.digits;
    // With the value flag off, even a short number like 103 is written digit by digit.
    EXPECT_EQ(KanjiNumber(QStringLiteral("103"), false), QStringLiteral("一〇三"));
}

// Real addresses as people write them, in each of the four forms.
TEST(VerticalNumbers, RealAddressesInEveryForm)
{
    const struct {
        const char16_t* address;
        const char16_t* digits;    // 一〇三, dashes
        const char16_t* values;    // 百三, dashes
        const char16_t* chome;     // 一〇三, 丁目番号
        const char16_t* both;      // 百三, 丁目番号
    } cases[] = {
        {u"東京都中央区銀座1-2-3", u"東京都中央区銀座一―二―三", u"東京都中央区銀座一―二―三",
            u"東京都中央区銀座一丁目二番三号", u"東京都中央区銀座一丁目二番三号"},
        {u"東京都中央区八丁堀2-12-105", u"東京都中央区八丁堀二―一二―一〇五", u"東京都中央区八丁堀二―十二―百五",
            u"東京都中央区八丁堀二丁目一二番一〇五号", u"東京都中央区八丁堀二丁目十二番百五号"},
        {u"三重県四日市市諏訪町１－５", u"三重県四日市市諏訪町一―五", u"三重県四日市市諏訪町一―五",
            u"三重県四日市市諏訪町一丁目五番", u"三重県四日市市諏訪町一丁目五番"},
        {u"東京都世田谷区三軒茶屋2丁目11-23", u"東京都世田谷区三軒茶屋二丁目一一―二三",
            u"東京都世田谷区三軒茶屋二丁目十一―二十三", u"東京都世田谷区三軒茶屋二丁目一一番二三号",
            u"東京都世田谷区三軒茶屋二丁目十一番二十三号"},
        {u"東京都品川区西五反田８‐４‐１３", u"東京都品川区西五反田八―四―一三", u"東京都品川区西五反田八―四―十三",
            u"東京都品川区西五反田八丁目四番一三号", u"東京都品川区西五反田八丁目四番十三号"},
        {u"山口県山口市一の坂町３−１", u"山口県山口市一の坂町三―一", u"山口県山口市一の坂町三―一",
            u"山口県山口市一の坂町三丁目一番", u"山口県山口市一の坂町三丁目一番"},
        {u"見本ハイツ503号室", u"見本ハイツ五〇三号室", u"見本ハイツ五〇三号室", u"見本ハイツ五〇三号室",
            u"見本ハイツ五〇三号室"},
        {u"見本ビル12階", u"見本ビル一二階", u"見本ビル十二階", u"見本ビル一二階", u"見本ビル十二階"},
        {u"見本団地3棟201号室", u"見本団地三棟二〇一号室", u"見本団地三棟二〇一号室", u"見本団地三棟二〇一号室",
            u"見本団地三棟二〇一号室"},
        {u"北海道札幌市中央区北1条西2-3-4", u"北海道札幌市中央区北一条西二―三―四", u"北海道札幌市中央区北一条西二―三―四",
            u"北海道札幌市中央区北一条西二丁目三番四号", u"北海道札幌市中央区北一条西二丁目三番四号"},
        // No number at all, a long number, a dash with no number after it, letters.
        {u"沖縄県島尻郡見本村字見本", u"沖縄県島尻郡見本村字見本", u"沖縄県島尻郡見本村字見本",
            u"沖縄県島尻郡見本村字見本", u"沖縄県島尻郡見本村字見本"},
        {u"見本12345番地", u"見本一二三四五番地", u"見本一二三四五番地", u"見本一二三四五番地", u"見本一二三四五番地"},
        {u"見本1-2-3-4", u"見本一―二―三―四", u"見本一―二―三―四", u"見本一―二―三―四", u"見本一―二―三―四"},
        {u"見本3-", u"見本三-", u"見本三-", u"見本三-", u"見本三-"},
        {u"A棟1-2", u"A棟一―二", u"A棟一―二", u"A棟一丁目二番", u"A棟一丁目二番"},
    };
    // Each address is checked under four option sets: default {} for digits with dashes, values
    // only, chome only, and both. Four dashed numbers, a trailing dash, or numbers followed by 階
    // or 号室 never take the 丁目 form. An existing 丁目 turns only the numbers that follow it into 番
    // and 号.
    for (const auto& c : cases) {
        const QString address = QString::fromUtf16(c.address);
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(KanjiAddress(address, {}), QString::fromUtf16(c.digits));
        EXPECT_EQ(KanjiAddress(address, {true, false, false}), QString::fromUtf16(c.values));
        EXPECT_EQ(KanjiAddress(address, {false, true, false}), QString::fromUtf16(c.chome));
        EXPECT_EQ(KanjiAddress(address, {true, true, false}), QString::fromUtf16(c.both));
    }
}

TEST(VerticalNumbers, PlaceNameFromTheDataIsNeverRead)
{
    // A place whose name holds numbers joined by a dash: the data says where it ends.
    const QString address = QStringLiteral("見本市1-2区3-4");
    const FrameOptions chome{false, true, false};
    // A place-name length of 7 covers "見本市1-2区". Inside that span the digits still become kanji
    // but keep the dash form, and 丁目/番 is applied only after it.
    EXPECT_EQ(KanjiAddress(address, chome, 7), QStringLiteral("見本市一―二区三丁目四番"));
    // With no length given, the first dashed pair is read as 丁目 and 番.
    EXPECT_EQ(KanjiAddress(address, chome), QStringLiteral("見本市一丁目二番区三丁目四番"));

    // The composition asks the data for the address frame and draws the numerals.
    class Places : public BarcodeSource {
    public:
        PageBarcode Barcode(const FrameTable&) const override { return {}; }
        qsizetype PlaceNameLength(const QString& postcode, const QString& a) const override
        {
            // Reports 7 only for this postcode and this address prefix, and -1 for anything else.
            return postcode == u"100-0001" && a.startsWith(u"見本市1-2区") ? 7 : -1;
        }
    } places;
    Document doc;
    // The address frame sits just after the first merge slot. That slot holds the postcode the
    // composition passes to PlaceNameLength.
    FrameRecord& frame = doc.Frames[kFirstMergeSlot + 1];
    frame.Text = address;
    frame.Style = LayoutVerticalKanji;
    // The frame options travel inside FlagText, after the existing flag text "他".
    frame.FlagText = WithFrameOptions(QStringLiteral("他"), chome);
    frame.FontSize = 12;
    frame.WidthMm = 10;
    frame.HeightMm = 80;
    frame.InUse = true;
    doc.Frames[kFirstMergeSlot].Text = QStringLiteral("100-0001");
    const ComposedPage page = ComposePage(doc, PageServices{nullptr, &places});
    // Only the address frame is marked InUse here, so exactly one composed frame is expected.
    ASSERT_EQ(page.Frames.size(), 1u);
    EXPECT_EQ(page.Frames[0].Record.Text, QStringLiteral("見本市一―二区三丁目四番"));
    // Composing leaves the stored FlagText untouched: its options still read back unchanged and
    // its "他;" prefix is kept.
    EXPECT_EQ(FrameOptionsOf(frame.FlagText), chome);
    EXPECT_TRUE(frame.FlagText.startsWith(QStringLiteral("他;")));
}

} // namespace
} // namespace kavrel
