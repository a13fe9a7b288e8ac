#include "common/widthkana.h"

#include "common/textfile.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

struct Case {
    const char16_t* in;
    const char16_t* out;
};

void ExpectTable(QString (*convert)(const QString&), std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(convert(in), QString::fromUtf16(c.out)) << "input: " << in.toStdString();
    }
}

QString Ch(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

TEST(WidthKana, ToFullWidth)
{
    ExpectTable(ToFullWidth, {
        {u"", u""},
        {u"ｶﾞ", u"ガ"},
        {u"ﾊﾟ", u"パ"},
        {u"ｳﾞｨｰﾅｽ", u"ヴィーナス"},
        {u"<ﾒﾓ2>", u"＜メモ２＞"},
        {u"abc XYZ 09", u"ａｂｃ　ＸＹＺ　０９"},
        {u"~-", u"\uFF5E\uFF0D"},
        {u"a/b\\c", u"ａ／ｂ＼ｃ"},
        {u"｢ｶﾅ｣､｡･", u"「カナ」、。・"},
        // A mark with no composed kana to join stays a separate, spacing mark.
        {u"ｱﾞｶﾟﾞ", u"ア゛カ゜゛"},
        {u"ﾞ", u"゛"},
        // "ヷ" and "ヺ" are not in the code page.
        {u"ﾜﾞｦﾞｳﾞ", u"ワ゛ヲ゛ヴ"},
        // Decomposed input composes like its composed form.
        {u"カ\u3099ハ\u309A", u"ガパ"},
        // Already full-width, hiragana and kanji stay; so does what lies outside the kana.
        {u"山田　ガ　が　ＡＢ", u"山田　ガ　が　ＡＢ"},
        {u"\uF929𠮷", u"\uF929𠮷"},
        {u"e\u0301", u"ｅ\u0301"},
    });
}

TEST(WidthKana, ToHalfWidth)
{
    ExpectTable(ToHalfWidth, {
        {u"", u""},
        {u"ガ", u"ｶﾞ"},
        {u"パ", u"ﾊﾟ"},
        {u"ヴ", u"ｳﾞ"},
        {u"＜メモ２＞", u"<ﾒﾓ2>"},
        {u"\u3000", u" "},
        {u"ＡＢＣａｂｃ０１２．ｂｍｐ", u"ABCabc012.bmp"},
        {u"１２３－４５６７", u"123-4567"},
        // Both mappings of the code page's wave dash and full-width minus.
        {u"\uFF5E\u301C\uFF0D\u2212", u"~~--"},
        {u"カ\u3099ア\u3099", u"ｶﾞｱﾞ"},
        {u"゛゜ー", u"ﾞﾟｰ"},
        // Hiragana has no half-width form: it stays whole, voiced marks included.
        {u"ひらがな か\u3099", u"ひらがな が"},
        // No half-width counterpart in the code page or at all.
        {u"￥￠ヸヵ漢", u"￥￠ヸヵ漢"},
        {u"ｶﾞ abc", u"ｶﾞ abc"},
    });
}

TEST(WidthKana, KanaConversions)
{
    ExpectTable(ToKatakana, {
        {u"ひらがな", u"ヒラガナ"},
        {u"ゔゕゖゝゞ", u"ヴヵヶヽヾ"},
        {u"か\u3099わ\u3099", u"ガヷ"},
        {u"ｶﾀｶﾅ カナ abc 漢字ー", u"ｶﾀｶﾅ カナ abc 漢字ー"},
    });
    ExpectTable(ToHiragana, {
        {u"カタカナ", u"かたかな"},
        {u"ヴヵヶヽヾ", u"ゔゕゖゝゞ"},
        {u"カ\u3099", u"が"},
        {u"ヷヸヹヺ", u"ヷヸヹヺ"},
        {u"ｶﾀｶﾅ かな ー・ＡＢ", u"ｶﾀｶﾅ かな ー・ＡＢ"},
    });
    // Searching converts both sides alike: full-width, then hiragana.
    EXPECT_EQ(ToHiragana(ToFullWidth(QStringLiteral("ﾊｶﾞｷ"))), QStringLiteral("はがき"));
}

TEST(WidthKana, ProperCase)
{
    ExpectTable(ToProperCase, {
        {u"", u""},
        {u"hello wORLD", u"Hello World"},
        {u"o'neil mcdONALD-smith x.y", u"O'neil Mcdonald-smith X.y"},
        {u"  two  blanks\tTAB\r\nline\u3000ｆｕｌｌ", u"  Two  Blanks\tTab\r\nLine\u3000Ｆｕｌｌ"},
        {u"ａｂｃ ｄＥＦ", u"Ａｂｃ Ｄｅｆ"},
        {u"3RD (abc) 山田 taro", u"3rd (abc) 山田 Taro"},
        {u"\u01C6emal", u"\u01C5emal"},
        {u"𐐨𐐀", u"𐐀𐐨"},
    });
}

// Every half-width character, alone and with either voiced mark, comes back from full width
// unchanged, and its full-width form can be written in the program's code page.
TEST(WidthKana, HalfWidthRoundTrip)
{
    QStringList inputs;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        inputs << Ch(c);
    for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) {
        inputs << Ch(c);
        inputs << Ch(c) + u'ﾞ' << Ch(c) + u'ﾟ';
    }
    for (const QString& s : inputs) {
        const QString full = ToFullWidth(s);
        EXPECT_NE(full, s) << s.toStdString();
        EXPECT_TRUE(FitsCp932(full)) << s.toStdString() << " -> " << full.toStdString();
        EXPECT_EQ(ToHalfWidth(full), s) << s.toStdString();
    }
}

// Katakana that have a half-width form come back from it; kana survive hiragana <-> katakana.
TEST(WidthKana, KanaRoundTrips)
{
    int halfWidthForms = 0;
    for (char32_t c = 0x30A1; c <= 0x30FE; ++c) {
        const QString k = Ch(c);
        if (c <= 0x30F6 || c >= 0x30FD) {
            EXPECT_EQ(ToKatakana(ToHiragana(k)), k) << k.toStdString();
        }
        if (c == U'ヷ' || c == U'ヺ') {
            EXPECT_EQ(ToFullWidth(ToHalfWidth(k)), k.at(0) == u'ヷ' ? u"ワ゛" : u"ヲ゛");
        } else if (ToHalfWidth(k) != k) {
            ++halfWidthForms;
            EXPECT_EQ(ToFullWidth(ToHalfWidth(k)), k) << k.toStdString();
        }
    }
    // ァ to ン less ヮ, ヰ and ヱ, then ヴ, ・ and ー.
    EXPECT_EQ(halfWidthForms, 83 - 3 + 3);
    for (char32_t c = 0x3041; c <= 0x3096; ++c)
        EXPECT_EQ(ToHiragana(ToKatakana(Ch(c))), Ch(c)) << Ch(c).toStdString();
}

} // namespace
} // namespace kavrel
