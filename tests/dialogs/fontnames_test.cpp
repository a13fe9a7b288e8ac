/*
 * Checks how font family names become entries in the font list, and where the Japanese names used
 * for those entries come from.
 */
#include "dialogs/fontnames.h"

#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// A trailing bracketed foundry tag is removed, and the families it merges are listed once. A
// family with a Japanese name is listed under that name, and the result is sorted without regard
// to case. Brackets in the middle of a name stay as they are.
TEST(FontNames, ListEntriesEachFamilyOnceUnderItsJapaneseName)
{
    const QHash<QString, QString> japanese = {
        {"IPAGothic", "IPAゴシック"}, {"IPAPMincho", "IPA P明朝"}, {"Noto Sans CJK JP", "Noto Sans CJK JP"}};
    const struct {
        QStringList families;
        QStringList entries;
    } cases[] = {
        {{"Nimbus Sans [UKWN]", "Nimbus Sans [URW ]", "Nimbus Sans [urw]", "DejaVu Sans"},
            {"DejaVu Sans", "Nimbus Sans"}},
        {{"IPAGothic", "IPAPMincho", "Bitstream Charter"}, {"Bitstream Charter", "IPA P明朝", "IPAゴシック"}},
        {{"IPAGothic [Foundry]", "IPAゴシック"}, {"IPAゴシック"}},
        {{"zeta", "Alpha", "beta"}, {"Alpha", "beta", "zeta"}},
        {{"Font [with] brackets inside"}, {"Font [with] brackets inside"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontListEntries(c.families, japanese), c.entries) << c.families.join(u'|').toStdString();
}

// This test relies on the IPA fonts being installed where it runs. A family without a Japanese
// name, such as DejaVu Sans, gets no entry in the map.
TEST(FontNames, FontconfigGivesTheJapaneseNamesAndQtDrawsWithThem)
{
    const QHash<QString, QString> names = FontconfigJapaneseNames();
    const struct {
        const char* family;
        const char* japanese;
    } installed[] = {
        {"IPAGothic", "IPAゴシック"}, {"IPAPGothic", "IPA Pゴシック"}, {"IPAMincho", "IPA明朝"}, {"IPAPMincho", "IPA P明朝"}};
    for (const auto& f : installed) {
        EXPECT_EQ(names.value(QString::fromUtf8(f.family)), QString::fromUtf8(f.japanese)) << f.family;
        // A frame storing the Japanese name draws with that very font.
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(f.japanese))).family(), QString::fromUtf8(f.family));
    }
    EXPECT_FALSE(names.contains(QStringLiteral("DejaVu Sans")));
}

} // namespace
} // namespace kavrel
