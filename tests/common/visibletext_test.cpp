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
        {QStringLiteral("invoice\u202Efdp.exe"), QStringLiteral("invoice\\u202efdp.exe")},
        {QStringLiteral("\u2066a\u2069\u200F\u061C"), QStringLiteral("\\u2066a\\u2069\\u200f\\u061c")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleControls(c.in), c.out) << c.out.toStdString();
}

} // namespace
} // namespace kavrel
