/*
 * Checks that VisibleControls escapes control characters and bidirectional formatting characters,
 * while tab, ordinary letters, supplementary characters, joiners and the byte order mark pass
 * through unchanged.
 */
#include "common/visibletext.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(VisibleText, ControlCharactersBecomeEscapes)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"普通の名前\tタブ", "普通の名前\tタブ"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\r\nb", "a\\x0d\\x0ab"},
        {QString(QChar(0x7F)) + QChar(0x9B) + "2J" + QChar(0x85), "\\x7f\\u009b2J\\u0085"},
        {QStringLiteral("𠮷\u00A0é"), QStringLiteral("𠮷\u00A0é")},
        // Obeyed, the override would show this as "photoexe.txt".
        {QStringLiteral("photo\u202Etxt.exe"), QStringLiteral("photo\\u202etxt.exe")},
        {QStringLiteral("\u202A\u202B\u202C\u202D"), QStringLiteral("\\u202a\\u202b\\u202c\\u202d")},
        {QStringLiteral("\u2066a\u2067b\u2068c\u2069"), QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069")},
        {QStringLiteral("\u200E\u200F\u061C"), QStringLiteral("\\u200e\\u200f\\u061c")},
        // Joiners and other format characters of ordinary text stay.
        {QStringLiteral("a\u200Db\u200Cc\uFEFF"), QStringLiteral("a\u200Db\u200Cc\uFEFF")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleControls(c.in), c.out) << c.out.toStdString();
}

} // namespace
} // namespace kavrel
