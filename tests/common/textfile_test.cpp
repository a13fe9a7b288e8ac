/*
 * Tests the text-file layer: CP932 conversion in both directions, the choice between CP932 and
 * UTF-8 with a byte order mark when lines are written, the rules for splitting and refusing when
 * bytes are read, and replacing a whole file on disk. EncodeTextLines reports the encoding it
 * chose through its pointer, and DecodeTextLines reports the one it found alongside Ok.
 */
#include "common/textfile.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(TextFile, MicrosoftTableBothWays)
{
    // Each byte sequence must decode to exactly its one character, and that character must encode
    // back to the same bytes, so every entry here has to be a two-way mapping.
    const struct { const char* bytes; char16_t ch; } cases[] = {
        {"\x81\x60", 0xFF5E}, {"\x81\x7C", 0xFF0D}, {"\x81\x5C", 0x2015}, {"\x5C", 0x005C},
        {"\x87\x40", 0x2460}, {"\x82\xA0", 0x3042}, {"\xB6", 0xFF76},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(DecodeCp932(QByteArray(c.bytes), &ok), QString(QChar(c.ch))) << c.bytes;
        EXPECT_TRUE(ok);
        EXPECT_EQ(EncodeCp932(QString(QChar(c.ch)), &ok), QByteArray(c.bytes));
        EXPECT_TRUE(ok);
    }
}

TEST(TextFile, Cp932LinesEndInCrLf)
{
    // used starts as UTF-8 so the test sees EncodeTextLines overwrite it. Every line, the empty
    // one and the last included, ends in CR LF, and leading and trailing spaces are kept.
    TextEncoding used = TextEncoding::Utf8Bom;
    const QByteArray bytes = EncodeTextLines({QStringLiteral("Mirandol５"), QString(), QStringLiteral(" 210 ")}, &used);
    EXPECT_EQ(used, TextEncoding::Cp932);
    EXPECT_EQ(bytes, QByteArray("Mirandol\x82\x54\r\n\r\n 210 \r\n"));
}

TEST(TextFile, CharactersOutsideCp932SwitchTheWholeFileToUtf8)
{
    const QStringList lines = {QStringLiteral("山田"), QStringLiteral("𠮷野家 😀"), QStringLiteral("\u00A9")};
    // Here used starts as Cp932. A single line with a supplementary character, an emoji or U+00A9
    // is enough to make every line UTF-8, and the BOM lets the reader recognise the encoding.
    TextEncoding used = TextEncoding::Cp932;
    const QByteArray bytes = EncodeTextLines(lines, &used);
    EXPECT_EQ(used, TextEncoding::Utf8Bom);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const DecodedText back = DecodeTextLines(bytes);
    ASSERT_TRUE(back.Ok);
    EXPECT_EQ(back.Lines, lines);
    EXPECT_EQ(back.Encoding, TextEncoding::Utf8Bom);
    // U+00A5 has only a one-way mapping into CP932; it must not be silently turned into a backslash.
    EXPECT_FALSE(FitsCp932(QStringLiteral("\u00A5")));
    EXPECT_TRUE(FitsCp932(QStringLiteral("～－―")));
}

TEST(TextFile, ReadersAcceptLfOnlyAndBom)
{
    // A file may mix LF and CRLF and need not end in a line break; the last piece still counts as
    // a line.
    DecodedText d = DecodeTextLines(QByteArray("a\nb\r\nc"));
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Lines, QStringList({"a", "b", "c"}));
    // A terminator ends a line rather than starting a new one, so two CRLFs give two lines, not
    // three, and the BOM is not part of the first line.
    d = DecodeTextLines(QByteArray("\xEF\xBB\xBFx\r\n\r\n"));
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Lines, QStringList({"x", ""}));
    // A lone CR is not a line break and stays inside the line.
    d = DecodeTextLines(QByteArray("a\rb\r\n"));
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Lines, QStringList({"a\rb"}));
}

TEST(TextFile, UndecodableBytesAreRefused)
{
    EXPECT_FALSE(DecodeTextLines(QByteArray("ok\r\n\x81\r\n")).Ok);   // lead byte without trail
    EXPECT_FALSE(DecodeTextLines(QByteArray("\xEF\xBB\xBF\xFF\xFE")).Ok);
    // An empty file decodes without error.
    EXPECT_TRUE(DecodeTextLines(QByteArray()).Ok);
}

TEST(TextFile, AtomicWriteReplacesOrLeavesAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    ASSERT_TRUE(WriteTextFile(path, {QStringLiteral("一")}));
    ASSERT_TRUE(WriteTextFile(path, {QStringLiteral("二"), QStringLiteral("三")}));
    TextFileResult r = ReadTextFile(path);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Lines, QStringList({"二", "三"}));

    // A folder that does not exist cannot take the file; the failure is reported.
    QString error;
    EXPECT_FALSE(WriteTextFile(dir.filePath("missing/f.txt"), {QStringLiteral("x")}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Listing hidden files as well shows that the failed write left no temporary file beside
    // f.txt.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"f.txt"}));
}

} // namespace
} // namespace kavrel
