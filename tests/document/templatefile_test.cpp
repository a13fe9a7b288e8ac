/*
 * Tests reading and writing templates: a text file of exactly 1320 lines, in CP932 or in UTF-8
 * with a BOM when some character falls outside it, plus a hidden-name-free picture folder beside
 * it. They cover three file layouts, hand-edited and damaged files, and the staged save. That save
 * keeps either the old version or the new one whole. SetTemplateSaveFaultHook lets a test fail or
 * kill the save at each TemplateSaveStep, and TearDown clears the hook so it never carries into
 * the next test. SaveNamesFor gives the names a save works under, so tests can lay out leftovers
 * by hand and check that reading leaves them alone while the next save settles them.
 */
#include "document/templatefile.h"

#include "common/textfile.h"
#include "document/documenttesting.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace kavrel {
namespace {

using test::FolderListing;
using test::Fixture;
using test::kTestFont;
using test::ReadAll;
using test::RichDocument;
using test::SamePixels;
using test::TestPicture;
using test::WriteAll;

// Fixture files for this suite live in a templates subfolder.
QString TemplateFixture(const QString& name) { return Fixture(QStringLiteral("templates/") + name); }

// Reads into a new document, so any field the file does not set keeps its default; a failed read
// is reported, but the document is still returned.
Document Read(const QString& path, TemplateLayout* layout = nullptr)
{
    Document doc;
    NewDocument(doc, kTestFont);
    const TemplateReadResult r = ReadTemplateFile(path, doc);
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    // The layout the reader detected is handed back only when the caller asks for it.
    if (layout)
        *layout = r.Layout;
    return doc;
}

class TemplateFile : public testing::Test {
protected:
    // The hook is process-wide, so it is cleared after every test whatever the test left set.
    void TearDown() override { SetTemplateSaveFaultHook(nullptr); }
    QTemporaryDir dir_;
    // The default name is not ASCII, so the hidden names and the picture folder name are built
    // from multibyte text.
    QString Path(const QString& name = QStringLiteral("テンプレ")) const { return dir_.filePath(name); }
};

TEST_F(TemplateFile, RoundTripKeepsEveryField)
{
    const Document doc = RichDocument();
    const TemplateWriteResult w = WriteTemplateFile(Path(), doc);
    ASSERT_TRUE(w.Ok) << w.Error.toStdString();

    // The layout starts as Oldest, so the check below proves the reader set it to Current.
    TemplateLayout layout = TemplateLayout::Oldest;
    const Document back = Read(Path(), &layout);
    EXPECT_EQ(layout, TemplateLayout::Current);
    test::ExpectSameDocument(doc, back);

    // Only pictures of picture frames are stored, one file each, plus the underlay.
    EXPECT_EQ(FolderListing(Path() + ".files"),
        QStringList({"Image0.bmp", "kavrWPic004.bmp", "kavrWPic030.bmp"}));
    // The listing recurses, so the only files are the text and its three pictures: no hidden name
    // is left behind.
    EXPECT_EQ(FolderListing(dir_.path()), QStringList({"テンプレ", "テンプレ.files", "テンプレ.files/Image0.bmp",
                                              "テンプレ.files/kavrWPic004.bmp", "テンプレ.files/kavrWPic030.bmp"}));
    // Pictures are real bitmaps.
    EXPECT_TRUE(ReadAll(Path() + ".files/kavrWPic004.bmp").startsWith("BM"));
}

// The stored pictures are 24-bit Windows bitmaps, byte for byte: the 54-byte header, then the rows
// bottom-up as blue, green, red, each padded to four bytes. A 2 x 2 picture of red, green (top)
// and blue, white (bottom) at 96 dots per inch (3780 per metre), whatever its format in memory.
TEST_F(TemplateFile, PicturesAreStoredAsPlainBitmapsByteForByte)
{
    const QByteArray expected = QByteArray::fromHex(
        "424d" "46000000" "00000000" "36000000"                 // "BM", 70 bytes, the pixels at 54
        "28000000" "02000000" "02000000" "0100" "1800"          // 40-byte header, 2 x 2, 1 plane, 24 bits
        "00000000" "10000000" "c40e0000" "c40e0000"             // no compression, 16 bytes, 3780 per metre
        "00000000" "00000000"                                   // no palette
        "ff0000" "ffffff" "0000"                                // bottom row: blue, white, padding
        "0000ff" "00ff00" "0000");                              // top row: red, green, padding
    // Four distinct colours at known places show both the bottom-up row order and the
    // blue-green-red byte order in the expected bytes.
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(255, 0, 0));
    rgb.setPixel(1, 0, qRgb(0, 255, 0));
    rgb.setPixel(0, 1, qRgb(0, 0, 255));
    rgb.setPixel(1, 1, qRgb(255, 255, 255));
    rgb.setDotsPerMeterX(3780);
    rgb.setDotsPerMeterY(3780);
    // An indexed and a premultiplied copy must produce the same bytes, so the writer's output does
    // not depend on the image's format in memory.
    for (const QImage& picture : {rgb, rgb.convertToFormat(QImage::Format_Indexed8),
             rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied)}) {
        SCOPED_TRACE(picture.format());
        Document doc;
        NewDocument(doc, QStringLiteral("IPAGothic"));
        // PictureMarker(4) as the text of slot 4 is what makes it a picture frame, so its picture
        // is written to kavrWPic004.bmp.
        doc.Frames[4].Text = PictureMarker(4);
        doc.Frames[4].InUse = true;
        doc.Frames.FramePicture(4) = picture;
        const TemplateWriteResult w = WriteTemplateFile(Path(), doc);
        ASSERT_TRUE(w.Ok) << w.Error.toStdString();
        // Compared as hex so that a mismatch prints a readable byte difference.
        EXPECT_EQ(ReadAll(Path() + ".files/kavrWPic004.bmp").toHex(), expected.toHex());
    }
}

// Non-negative numbers are written with a leading and a trailing space, negative ones with a
// trailing space only, a zero before the decimal point is dropped, and booleans are True or False.
TEST_F(TemplateFile, NumbersAndBooleansInTheirFileForm)
{
    const Document doc = RichDocument();
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    const DecodedText text = DecodeTextLines(ReadAll(Path()));
    ASSERT_TRUE(text.Ok);
    const QStringList& l = text.Lines;
    // 14 header lines, 52 slots of 14 lines, 6 more lines, then 52 records of 11 lines: 14 + 728 +
    // 6 + 572 = 1320.
    ASSERT_EQ(l.size(), 1320);
    EXPECT_EQ(l.mid(0, 14), QStringList({"Mirandol５", " 5 ", " 3 ", " 0 ", "", "", "", " 100.5 ", " 148 ", "-1.5",
                                " 2 mm", "-7 ", " 3 ", "↓"}));
    // Slot 1, then slot 2 at line 29.
    EXPECT_EQ(l.mid(14, 14), QStringList({"一行目<CRLF>二行目<CRLF><CRLF>四行目 ", "ＭＳ 明朝", " 10.5 ", "-5 ", " 32767 ",
                                 "-32768 ", " 7 ", "True", "False", "True", " 1193046 ", " 3 ", "予約済み", "True"}));
    EXPECT_EQ(l.mid(28, 14), QStringList({"テキスト02", kTestFont, "-.5 ", " 70 ", " 10 ", " 50 ", " 5 ", "False", "True",
                                 "False", " 16777215 ", "-1 ", "", "True"}));
    // 14 + 51 * 14 + 2 = 730 is the third field, the font size, of slot 52, the last slot.
    EXPECT_EQ(l[14 + 51 * 14 + 2], " 1234.75 ");
    EXPECT_EQ(l.mid(742, 6), QStringList({"[V2.0.0 EXT]", "V3.5", "-30", "12", "", ""}));
    // The 11-line records start at 748, so slot n's record begins at 748 + 11 * (n - 1).
    EXPECT_EQ(l[748 + 11 * 29], " 52 ");   // slot 30 on top
    EXPECT_EQ(l[748 + 11 * 51], " 1 ");    // slot 52 at the bottom
}

TEST_F(TemplateFile, VerticalLayoutCodesStayNumbersOnTheLayoutLine)
{
    Document doc;
    NewDocument(doc, kTestFont);
    // Layout codes 5 and 6 are written as plain numbers on the layout line and read back
    // unchanged.
    doc.Frames[1].Style = 5;
    doc.Frames[32].Style = 6;
    doc.Frames[32].InUse = true;
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    const DecodedText text = DecodeTextLines(ReadAll(Path()));
    ASSERT_TRUE(text.Ok);
    // The layout is field 12 of a slot's 14 lines, which start at line 14.
    EXPECT_EQ(text.Lines[14 + 0 * 14 + 11], " 5 ");
    EXPECT_EQ(text.Lines[14 + 31 * 14 + 11], " 6 ");
    const Document back = Read(Path());
    EXPECT_EQ(back.Frames[1].Style, 5);
    EXPECT_EQ(back.Frames[32].Style, 6);
}

TEST_F(TemplateFile, EmptyDocumentIsExactly1320Cp932Lines)
{
    Document doc;
    NewDocument(doc, kTestFont);
    // Slots 1 to 3 are switched off so the document has no frame in use.
    for (int slot = 1; slot <= 3; ++slot)
        doc.Frames[slot].InUse = false;
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    const QByteArray bytes = ReadAll(Path());
    // Compared byte for byte against a fixture file, so any change in number form, order or
    // encoding shows.
    EXPECT_EQ(bytes, ReadAll(TemplateFixture("expected-empty")));
    EXPECT_EQ(bytes.count("\r\n"), 1320);
    // Equal counts of CRLF and LF mean no line ends in a bare LF.
    EXPECT_EQ(bytes.count('\n'), 1320);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // A document without pictures gets no picture folder.
    EXPECT_FALSE(QFileInfo::exists(Path() + ".files"));
}

// Line breaks in frame text become the <CRLF> marker on a single line, and a lone CR or LF is
// treated the same; in the font, flag and offset lines a break becomes one space instead.
TEST_F(TemplateFile, LineBreaksNeverBreakTheLineStructure)
{
    Document doc;
    NewDocument(doc, kTestFont);
    doc.Frames[1].Text = QStringLiteral("A\r\nB");
    doc.Frames[2].Text = QStringLiteral("x<CRLF>y");      // the marker itself comes back as a line break
    doc.Frames[3].Text = QStringLiteral("lone\rCR\nLF\n");
    doc.Frames[4].FontName = QStringLiteral("Font\r\nName");
    doc.Frames[4].FlagText = QStringLiteral("flag\ntext");
    doc.PrintOffsetLeft = QStringLiteral("1\r\n2");
    doc.PrintOffsetTop = QStringLiteral("3\r");
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);

    const QStringList lines = DecodeTextLines(ReadAll(Path())).Lines;
    ASSERT_EQ(lines.size(), 1320);
    EXPECT_EQ(lines[14], "A<CRLF>B");
    // 14 + 28 = 42 is slot 3's text line; both the lone CR and each LF became markers.
    EXPECT_EQ(lines[14 + 28], "lone<CRLF>CR<CRLF>LF<CRLF>");

    const Document back = Read(Path());
    EXPECT_EQ(back.Frames[1].Text, "A\r\nB");
    EXPECT_EQ(back.Frames[2].Text, "x\r\ny");
    EXPECT_EQ(back.Frames[3].Text, "lone\r\nCR\r\nLF\r\n");
    EXPECT_EQ(back.Frames[4].FontName, "Font Name");
    EXPECT_EQ(back.Frames[4].FlagText, "flag text");
    EXPECT_EQ(back.PrintOffsetLeft, "1 2");
    EXPECT_EQ(back.PrintOffsetTop, "3 ");
    // Slot 5 was never touched, so it keeps the default text, which proves the lines after the
    // damaged-looking fields stayed aligned.
    EXPECT_EQ(back.Frames[5].Text, "テキスト05");
}

TEST_F(TemplateFile, CharactersOutsideCp932SurviveAndCp932TextStaysCp932)
{
    Document doc;
    NewDocument(doc, kTestFont);
    doc.Frames[1].Text = QStringLiteral("～－―①髙");   // all in Microsoft's table
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    QByteArray bytes = ReadAll(Path());
    // When every character fits CP932, the file has no BOM.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\x81\x60\x81\x7C\x81\x5C\x87\x40\xFB\xFC\r\n"));
    EXPECT_EQ(Read(Path()).Frames[1].Text, doc.Frames[1].Text);

    // One character outside CP932 switches the whole file to UTF-8 with a BOM.
    doc.Frames[1].Text = QStringLiteral("𠮷野家\r\n😀");
    doc.Frames[2].FontName = QStringLiteral("Ｆｏｎｔ©");
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    bytes = ReadAll(Path());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The encoding changes, but the line structure does not: still 1320 lines.
    EXPECT_EQ(bytes.count("\r\n"), 1320);
    const Document back = Read(Path());
    EXPECT_EQ(back.Frames[1].Text, doc.Frames[1].Text);
    EXPECT_EQ(back.Frames[2].FontName, doc.Frames[2].FontName);
    EXPECT_EQ(back.Frames[3].Text, "テキスト03");

    // Written that way by hand, too.
    EXPECT_EQ(Read(TemplateFixture("utf8-bom")).Frames[1].Text, QStringLiteral("𠮷野家\r\n😀"));
}

// ---- the three layouts and hand-edited files ----

TEST_F(TemplateFile, OldestLayoutNumbersTheStackBySlotAndKeepsTheAdjustments)
{
    Document doc;
    NewDocument(doc, kTestFont);
    // The adjustments and underlay are preset because the oldest layout holds none of them, so the
    // reader must leave them as they were.
    doc.UnderlayExtraWidthMm = 7;
    doc.UnderlayExtraHeightMm = -3;
    doc.UnderlayPicture = TestPicture(3, 3, Qt::green);
    const TemplateReadResult r = ReadTemplateFile(TemplateFixture("layout-oldest"), doc);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Layout, TemplateLayout::Oldest);
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        EXPECT_EQ(doc.Frames[slot].ZOrder, slot);
    EXPECT_EQ(doc.UnderlayExtraWidthMm, 7);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, -3);
    EXPECT_TRUE(doc.UnderlayPicture.isNull());   // none in the folder

    EXPECT_EQ(doc.PaperWidthMm, 100);
    EXPECT_EQ(doc.PaperHeightMm, 148);
    EXPECT_EQ(doc.PrintOffsetLeft, "1.5");
    EXPECT_EQ(doc.PrintOffsetTop, "-2");
    EXPECT_EQ(doc.UnderlayLeftMm, 3);
    EXPECT_EQ(doc.UnderlayTopMm, -4);

    const FrameRecord& a = doc.Frames[1];
    EXPECT_EQ(a.Text, "宛名\r\n様");
    EXPECT_EQ(a.FontName, "ＭＳ 明朝");
    EXPECT_EQ(a.FontSize, 10.5f);
    EXPECT_EQ(a.LeftMm, 20);
    EXPECT_EQ(a.TopMm, 30);
    EXPECT_EQ(a.WidthMm, 60);
    EXPECT_EQ(a.HeightMm, 15);
    EXPECT_TRUE(a.Bold);
    EXPECT_EQ(a.Color, 255u);
    EXPECT_EQ(a.Style, 1);
    EXPECT_TRUE(a.InUse);

    // Slot 2 is a picture frame whose bitmap the reader loaded from the fixture's folder.
    EXPECT_EQ(FrameKindOf(doc.Frames[2], 2), FrameKindValue::Picture);
    const QImage& picture = doc.Frames.FramePicture(2);
    ASSERT_EQ(picture.size(), QSize(4, 3));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(FrameKindOf(doc.Frames[3], 3), FrameKindValue::Shape);
    EXPECT_EQ(doc.Frames[3].FontSize, 0.5f);
    EXPECT_EQ(doc.Frames[31].Style, 4);
    EXPECT_FALSE(doc.Frames[4].InUse);
    EXPECT_EQ(doc.Frames[4].Text, "テキスト04");
}

// The intermediate layout sets the two adjustments to 0, overwriting the preset values, and reads
// a stack where slot n gets 53 - n: slot 1 is 52 and slot 52 is 1.
TEST_F(TemplateFile, IntermediateLayoutZeroesTheAdjustmentsAndReadsTheStack)
{
    Document doc;
    NewDocument(doc, kTestFont);
    doc.UnderlayExtraWidthMm = 7;
    doc.UnderlayExtraHeightMm = -3;
    const TemplateReadResult r = ReadTemplateFile(TemplateFixture("layout-intermediate"), doc);   // LF line ends
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Layout, TemplateLayout::Intermediate);
    EXPECT_EQ(doc.UnderlayExtraWidthMm, 0);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, 0);
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        EXPECT_EQ(doc.Frames[slot].ZOrder, 53 - slot);
    EXPECT_EQ(doc.Frames[5].Text, "中間");
    EXPECT_TRUE(doc.Frames[5].Italic);
    EXPECT_EQ(doc.Frames[5].Color, 0x00FF00u);
}

TEST_F(TemplateFile, CurrentLayoutWithItsPictureFolder)
{
    // Starts from Oldest so the check proves the reader detected Current.
    TemplateLayout layout = TemplateLayout::Oldest;
    const Document doc = Read(TemplateFixture("layout-current"), &layout);
    EXPECT_EQ(layout, TemplateLayout::Current);
    EXPECT_EQ(doc.UnderlayExtraWidthMm, -5);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, 12);
    EXPECT_EQ(doc.Frames[1].ZOrder, 52);
    EXPECT_EQ(doc.Frames[5].ZOrder, 51);
    EXPECT_EQ(doc.Frames[6].ZOrder, 4);
    EXPECT_EQ(doc.PrintOffsetLeft, "-1.5");
    EXPECT_EQ(doc.PrintOffsetTop, ".5");

    const FrameRecord& a = doc.Frames[1];
    EXPECT_EQ(a.Text, "一行目\r\n二行目\r\n");
    EXPECT_EQ(a.FontSize, 9.75f);
    EXPECT_EQ(a.LeftMm, -3);
    EXPECT_TRUE(a.Underline);
    EXPECT_EQ(a.FlagText, "予約");

    // A PNG under the bitmap name loads by its content.
    const QImage& five = doc.Frames.FramePicture(5);
    ASSERT_EQ(five.size(), QSize(8, 6));
    EXPECT_EQ(five.pixelColor(7, 5), QColor(Qt::blue));
    // A picture frame whose file is gone has no picture.
    EXPECT_EQ(FrameKindOf(doc.Frames[6], 6), FrameKindValue::Picture);
    EXPECT_TRUE(doc.Frames.FramePicture(6).isNull());
    // Another slot's marker is a text frame: the file beside it is not its picture.
    EXPECT_EQ(FrameKindOf(doc.Frames[7], 7), FrameKindValue::Text);
    EXPECT_TRUE(doc.Frames.FramePicture(7).isNull());
    ASSERT_EQ(doc.UnderlayPicture.size(), QSize(10, 5));
    EXPECT_EQ(doc.UnderlayPicture.pixelColor(0, 0), QColor(Qt::yellow));
}

// Values edited by hand are read leniently: numbers clamp instead of wrapping, halves round to
// even, several spellings count as booleans, and a value that cannot be read as the field's type
// keeps the field's previous value.
TEST_F(TemplateFile, HandEditedValues)
{
    Document doc;
    NewDocument(doc, kTestFont);
    doc.Frames[1].Underline = true;   // "yes" is no boolean: kept
    doc.UnderlayExtraWidthMm = 9;     // 45 is out of range: kept
    // A copy of the document before reading, to compare the stacking slot 30 had.
    const Document before = doc;
    const TemplateReadResult r = ReadTemplateFile(TemplateFixture("hand-edited"), doc);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();

    const FrameRecord& a = doc.Frames[1];
    EXPECT_EQ(a.FontSize, 12.0f);
    EXPECT_EQ(a.LeftMm, 32767);     // 40000 clamps, never wraps
    EXPECT_EQ(a.TopMm, -32768);
    EXPECT_EQ(a.WidthMm, 12);       // halves to even
    EXPECT_EQ(a.HeightMm, 14);
    EXPECT_TRUE(a.Bold);            // "-1"
    EXPECT_TRUE(a.Italic);          // "true"
    EXPECT_TRUE(a.Underline);       // "yes": as it was
    EXPECT_EQ(a.Color, 0xFFFFFFFFu);   // -1 keeps its 32 bits
    EXPECT_EQ(a.Style, 32767);
    EXPECT_TRUE(a.InUse);           // "1"

    const FrameRecord& b = doc.Frames[2];
    EXPECT_EQ(b.FontSize, 0.0f);    // "abc"
    EXPECT_EQ(b.LeftMm, 2);
    EXPECT_EQ(b.TopMm, -2);
    EXPECT_EQ(b.WidthMm, 0);
    EXPECT_EQ(b.HeightMm, 0);       // empty line
    EXPECT_FALSE(b.Bold);           // "0"
    EXPECT_FALSE(b.Italic);         // "FALSE"
    EXPECT_TRUE(b.Underline);       // " 2 "
    EXPECT_EQ(b.Color, 0xFFFFFFFFu);
    EXPECT_EQ(b.Style, -32768);
    EXPECT_TRUE(b.InUse);           // "TRUE"

    EXPECT_EQ(doc.UnderlayExtraWidthMm, 9);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, -30);

    // Stacking values 100 (all but three), 2, -7 and a word (slot 30 keeps its 27) become a
    // permutation in their order, ties by slot: 20, 10, 30, then the rest by slot.
    ASSERT_EQ(before.Frames[30].ZOrder, 27);
    EXPECT_TRUE(doc.Frames.ZOrderIsPermutation());
    EXPECT_EQ(doc.Frames[20].ZOrder, 1);
    EXPECT_EQ(doc.Frames[10].ZOrder, 2);
    EXPECT_EQ(doc.Frames[30].ZOrder, 3);
    EXPECT_EQ(doc.Frames[1].ZOrder, 4);
    EXPECT_EQ(doc.Frames[9].ZOrder, 12);
    EXPECT_EQ(doc.Frames[11].ZOrder, 13);
    EXPECT_EQ(doc.Frames[52].ZOrder, 52);
}

// Truncated or wrongly encoded files, directories, missing paths, FIFOs and links to FIFOs are
// refused with a message naming the file, and the document keeps every field it had.
TEST_F(TemplateFile, DamagedFilesAreNotOpened)
{
    QDir().mkpath(Path("フォルダ"));
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {TemplateFixture("truncated"), "truncated は読み込めません"},
        {TemplateFixture("bad-encoding"), "bad-encoding は読み込めません"},
        {Path("フォルダ"), "フォルダ は読み込めません"},
        {Path("ない"), "ない は存在しません"},
        {Path("パイプ"), "パイプ は読み込めません"},
        {Path("パイプへのリンク"), "パイプへのリンク は読み込めません"},
    };
    // A FIFO would block the reader for ever; neither it nor a link to it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("パイプ")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("パイプ"), Path("パイプへのリンク")));
    for (const auto& c : cases) {
        Document doc = RichDocument();
        const TemplateReadResult r = ReadTemplateFile(c.path, doc);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Error, c.error);
        // A refused read leaves the document exactly as it was, field for field.
        test::ExpectSameDocument(RichDocument(), doc);
    }
    // 742 lines is the oldest layout; one fewer is damage.
    QByteArray oldest = ReadAll(TemplateFixture("layout-oldest"));
    // Searching back from size - 3 skips the final CRLF and finds the one before it, so keeping up
    // to it and its two bytes drops the last line, leaving 741 lines.
    ASSERT_TRUE(WriteAll(Path("short"), oldest.left(oldest.lastIndexOf("\r\n", oldest.size() - 3) + 2)));
    Document doc;
    EXPECT_FALSE(ReadTemplateFile(Path("short"), doc).Ok);
}

// The name length limit is in UTF-8 bytes: 242 ASCII letters or 80 hiragana (240 bytes) fit, while
// 243 letters or 81 hiragana (243 bytes) do not. Names that are too long are refused before
// anything is written.
TEST_F(TemplateFile, NamesTooLongForTheSaveAreRefusedUpFront)
{
    const struct {
        QString name;
        bool fits;
    } cases[] = {
        {QString(242, u'a'), true}, {QString(243, u'a'), false}, {QString(80, u'あ'), true},
        {QString(81, u'あ'), false}, {QString(255, u'a'), false},
    };
    Document doc = RichDocument();   // with pictures: the longest hidden name is in use
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        // TemplateFileNameFits and the write itself must agree on every case.
        EXPECT_EQ(TemplateFileNameFits(c.name), c.fits);
        const TemplateWriteResult r = WriteTemplateFile(Path(c.name), doc);
        EXPECT_EQ(r.Ok, c.fits) << r.Error.toStdString();
        if (!c.fits) {
            EXPECT_EQ(r.Error, "このファイル名は使えません");
        }
    }
    // Only the two names that fit were saved, each with its picture folder; nothing else is left.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

// A lone CR edited into a file is read the way the writer would have stored that text, so saving
// what was read and reading it again gives the same document.
TEST_F(TemplateFile, LoneCarriageReturnsReadAsTheyWillBeWritten)
{
    // A hand-edited file with a lone CR inside the text, font, flag and offset lines.
    Document doc;
    NewDocument(doc, kTestFont);
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    QStringList lines = DecodeTextLines(ReadAll(Path())).Lines;
    // Index 9 is the left print offset, 14 is slot 1's text, 15 its font and 26 its flag text (14
    // + 12).
    lines[9] = QStringLiteral("1\r2");
    lines[14] = QStringLiteral("A\rB");
    lines[15] = QStringLiteral("Font\rName");
    lines[26] = QStringLiteral("flag\rtext");
    ASSERT_TRUE(WriteAll(Path("手書き"), EncodeTextLines(lines)));

    const Document first = Read(Path("手書き"));
    EXPECT_EQ(first.Frames[1].Text, "A\r\nB");
    EXPECT_EQ(first.Frames[1].FontName, "Font Name");
    EXPECT_EQ(first.Frames[1].FlagText, "flag text");
    EXPECT_EQ(first.PrintOffsetLeft, "1 2");
    ASSERT_TRUE(WriteTemplateFile(Path("再保存"), first).Ok);
    // The second round trip must change nothing.
    test::ExpectSameDocument(first, Read(Path("再保存")));
}

// A FIFO in place of a picture, or a link to one in place of the underlay, is treated as a missing
// picture rather than opened, and the rest of the template reads normally.
TEST_F(TemplateFile, APictureThatIsNoRegularFileIsMissing)
{
    Document doc = RichDocument();
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    const QString picture = Path() + QStringLiteral(".files/kavrWPic004.bmp");
    const QString underlay = Path() + QStringLiteral(".files/Image0.bmp");
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(QFile::remove(underlay));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("fifo"), underlay));

    const Document back = Read(Path());
    EXPECT_TRUE(back.Frames.FramePicture(4).isNull());
    EXPECT_TRUE(back.UnderlayPicture.isNull());
    EXPECT_EQ(back.Frames[4].Text, doc.Frames[4].Text);
}

// ---- pictures and atomic saving ----

TEST_F(TemplateFile, OverwriteLeavesOnlyTheNewPictures)
{
    Document doc = RichDocument();
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);

    doc.Frames[4].Text = QStringLiteral("もう絵ではない");
    doc.UnderlayPicture = QImage();
    doc.Frames[8].Text = PictureMarker(8);
    doc.Frames.FramePicture(8) = TestPicture(9, 9, Qt::cyan);
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    // The old underlay and slot 4's picture are gone, and slot 8's picture is new.
    EXPECT_EQ(FolderListing(Path() + ".files"), QStringList({"kavrWPic008.bmp", "kavrWPic030.bmp"}));
    const Document back = Read(Path());
    EXPECT_TRUE(back.Frames.FramePicture(4).isNull());
    EXPECT_TRUE(SamePixels(back.Frames.FramePicture(8), doc.Frames.FramePicture(8)));

    // No picture left: no folder.
    doc.Frames[8].Text.clear();
    doc.Frames[30].Text.clear();
    ASSERT_TRUE(WriteTemplateFile(Path(), doc).Ok);
    EXPECT_EQ(FolderListing(dir_.path()), QStringList({"テンプレ"}));
}

// The steps of a save in the order they are expected to arrive.
const TemplateSaveStep kAllSteps[] = {TemplateSaveStep::WritePicture, TemplateSaveStep::WriteText,
    TemplateSaveStep::SetOldFolderAside, TemplateSaveStep::PlaceNewFolder, TemplateSaveStep::ReplaceText,
    TemplateSaveStep::RemoveOldFolder};

// The hook fires on the nth arrival at a step (pictures come several times).
TemplateSaveFaultHook FaultOn(TemplateSaveStep step, TemplateSaveFault fault, int nth = 1)
{
    // The counter is shared, so every copy of the returned function counts the same arrivals.
    auto count = std::make_shared<int>(0);
    return [=](TemplateSaveStep s) {
        // Only the nth arrival at the chosen step gets the fault; every other call returns None.
        return s == step && ++*count == nth ? fault : TemplateSaveFault::None;
    };
}

// Differs from RichDocument in text, in which slots hold pictures and in the underlay, so the
// version found on disk can be told apart.
Document ChangedDocument()
{
    Document doc = RichDocument();
    doc.Frames[1].Text = QStringLiteral("新しい版");
    doc.Frames[4].Text.clear();   // its old picture must go with the old version
    doc.Frames.FramePicture(4) = QImage();
    doc.Frames[9].Text = PictureMarker(9);
    doc.Frames[9].InUse = true;
    doc.Frames.FramePicture(9) = TestPicture(20, 10, Qt::magenta);
    doc.UnderlayPicture = TestPicture(12, 12, Qt::darkGreen);
    return doc;
}

// A save that fails at any step before the old folder is removed leaves the text, the pictures and
// the listing exactly as they were; a failure at the last step still counts as a saved template.
TEST_F(TemplateFile, AFailedSaveLeavesTheOldTemplateAsItWas)
{
    const Document old = RichDocument();
    ASSERT_TRUE(WriteTemplateFile(Path(), old).Ok);
    const QByteArray oldText = ReadAll(Path());
    const QByteArray oldPicture = ReadAll(Path() + ".files/kavrWPic004.bmp");
    const QStringList oldListing = FolderListing(dir_.path());

    for (TemplateSaveStep step : kAllSteps) {
        for (int nth : {1, 2}) {
            // Pictures are written more than once, so only that step is also failed at its second
            // arrival.
            if (nth == 2 && step != TemplateSaveStep::WritePicture)
                continue;
            SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << " #" << nth);
            SetTemplateSaveFaultHook(FaultOn(step, TemplateSaveFault::Fail, nth));
            const TemplateWriteResult w = WriteTemplateFile(Path(), ChangedDocument());
            if (step == TemplateSaveStep::RemoveOldFolder) {
                // Past the point of no return the save stands; the leftover goes next time.
                EXPECT_TRUE(w.Ok);
                SetTemplateSaveFaultHook(nullptr);
                test::ExpectSameDocument(ChangedDocument(), Read(Path()));
                // Puts the old template back so the next step starts from the same state.
                ASSERT_TRUE(WriteTemplateFile(Path(), old).Ok);
                continue;
            }
            EXPECT_FALSE(w.Ok);
            EXPECT_FALSE(w.Error.isEmpty());
            EXPECT_EQ(ReadAll(Path()), oldText);
            EXPECT_EQ(ReadAll(Path() + ".files/kavrWPic004.bmp"), oldPicture);
            // Comparing the listing also proves no hidden file or folder was left behind.
            EXPECT_EQ(FolderListing(dir_.path()), oldListing);
        }
    }
}

// A save killed at each step leaves files that read as one whole version, old or new, without
// being changed by the read; the next save brings the folder back to a clean state. Both an old
// version with pictures and one without are tried.
TEST_F(TemplateFile, ASaveKilledAtAnyStepIsReadWholeAndSettledByTheNextSave)
{
    for (bool oldHadPictures : {true, false}) {
        Document old = RichDocument();
        if (!oldHadPictures) {
            // Slots 4 and 30 and the underlay are the old pictures, so this old version has no
            // picture folder to set aside.
            for (int slot : {4, 30}) {
                old.Frames[slot].Text.clear();
                old.Frames.FramePicture(slot) = QImage();
            }
            old.UnderlayPicture = QImage();
        }
        for (TemplateSaveStep step : kAllSteps) {
            SCOPED_TRACE(testing::Message() << "old pictures " << oldHadPictures << ", step " << static_cast<int>(step));
            SetTemplateSaveFaultHook(nullptr);
            ASSERT_TRUE(WriteTemplateFile(Path(), old).Ok);
            const QStringList oldListing = FolderListing(dir_.path());

            // Pictures: die with the new folder half filled.
            SetTemplateSaveFaultHook(FaultOn(step, TemplateSaveFault::Die, step == TemplateSaveStep::WritePicture ? 2 : 1));
            EXPECT_FALSE(WriteTemplateFile(Path(), ChangedDocument()).Ok);
            SetTemplateSaveFaultHook(nullptr);

            // A save that got its new text complete has happened; any other has not. Reading
            // sees one whole version and changes nothing.
            const bool done = step != TemplateSaveStep::WritePicture && step != TemplateSaveStep::WriteText;
            const QStringList left = FolderListing(dir_.path());
            test::ExpectSameDocument(done ? ChangedDocument() : old, Read(Path()));
            // Reading must not tidy up the leftovers.
            EXPECT_EQ(FolderListing(dir_.path()), left);

            // The next save settles what was left.
            ASSERT_TRUE(WriteTemplateFile(Path(), old).Ok);
            test::ExpectSameDocument(old, Read(Path()));
            // After the next save the listing is the same as after a clean save of the old
            // version.
            EXPECT_EQ(FolderListing(dir_.path()), oldListing);
        }
    }
}

// Leftovers for each point of an interrupted save are laid out by hand from a finished copy of the
// new version. Reading picks the new version only once its text is complete, and the next save
// clears every hidden name.
TEST_F(TemplateFile, LeftoversOfAKilledSave)
{
    const Document old = RichDocument();
    const Document changed = ChangedDocument();
    // The hidden names a save of this path works under.
    const TemplateSaveNames names = SaveNamesFor(Path());
    const QString folder = Path() + ".files";
    // The new version, laid out elsewhere, to copy pieces from.
    QTemporaryDir other;
    const QString otherPath = other.filePath("x");
    ASSERT_TRUE(WriteTemplateFile(otherPath, changed).Ok);
    // Copies the files of a folder, without subfolders, creating the target first.
    auto copyFolder = [](const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QString& f : QDir(from).entryList(QDir::Files))
            QFile::copy(from + "/" + f, to + "/" + f);
    };

    struct Layout {
        const char* what;
        std::function<void()> leave;
        bool expectNew;
    } layouts[] = {
        {"text being written, folder half filled",
            [&] {
                // Only the first 1000 bytes under the temporary name, and a folder missing its
                // underlay: the save had not got far enough, so the old version is read.
                WriteAll(names.TextTemporary, ReadAll(otherPath).left(1000));
                copyFolder(otherPath + ".files", names.NewFolder);
                QFile::remove(names.NewFolder + "/Image0.bmp");
            },
            false},
        {"a cut text under the new text's name",
            [&] { WriteAll(names.NewText, ReadAll(otherPath).left(1000)); },
            false},
        {"text complete, nothing moved yet",
            [&] {
                WriteAll(names.NewText, ReadAll(otherPath));
                copyFolder(otherPath + ".files", names.NewFolder);
            },
            true},
        {"old folder aside, new one not yet placed",
            [&] {
                WriteAll(names.NewText, ReadAll(otherPath));
                copyFolder(otherPath + ".files", names.NewFolder);
                QDir().rename(folder, names.OldFolder);
            },
            true},
        {"new folder placed, text not yet",
            [&] {
                WriteAll(names.NewText, ReadAll(otherPath));
                QDir().rename(folder, names.OldFolder);
                copyFolder(otherPath + ".files", folder);
            },
            true},
        {"text placed, old folder not yet removed",
            [&] {
                QDir().rename(folder, names.OldFolder);
                copyFolder(otherPath + ".files", folder);
                QFile::remove(Path());
                QFile::copy(otherPath, Path());
            },
            true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(WriteTemplateFile(Path(), old).Ok);
        l.leave();
        const QStringList left = FolderListing(dir_.path());
        test::ExpectSameDocument(l.expectNew ? changed : old, Read(Path()));
        EXPECT_EQ(FolderListing(dir_.path()), left) << "a read changes nothing";
        // The next save starts by settling them and leaves no hidden name behind.
        ASSERT_TRUE(WriteTemplateFile(Path(), changed).Ok);
        test::ExpectSameDocument(changed, Read(Path()));
        // No name starting with a dot is left in the directory.
        EXPECT_EQ(FolderListing(dir_.path()).filter(QRegularExpression("^\\.")), QStringList());
    }
}

// The leftovers of an interrupted save beside a template whose picture folder holds a file the
// program did not write: reading (as dump, export, print, merge and the window do) changes
// nothing, and the repair a save starts with keeps that folder: the save had got through, and the
// folder in place is the one that went with it.
TEST_F(TemplateFile, AReadNeverTouchesAPictureFolder)
{
    const Document changed = ChangedDocument();
    const TemplateSaveNames names = SaveNamesFor(Path());
    ASSERT_TRUE(WriteTemplateFile(Path(), RichDocument()).Ok);
    QTemporaryDir other;
    ASSERT_TRUE(WriteTemplateFile(other.filePath("x"), changed).Ok);
    ASSERT_TRUE(WriteAll(names.NewText, ReadAll(other.filePath("x"))));
    // The old folder set aside holds a copy of the old picture, as a save would have left it.
    ASSERT_TRUE(QDir().mkpath(names.OldFolder));
    ASSERT_TRUE(WriteAll(names.OldFolder + "/kavrWPic004.bmp", ReadAll(Path() + ".files/kavrWPic004.bmp")));
    // A file the program never wrote, in the picture folder in place.
    ASSERT_TRUE(WriteAll(Path() + ".files/私の写真.jpg", "mine"));
    const QStringList before = FolderListing(dir_.path());

    // Two reads in a row, to show the first one changed nothing the second could see.
    for (int round = 0; round < 2; ++round) {
        Document doc;
        NewDocument(doc, kTestFont);
        ASSERT_TRUE(ReadTemplateFile(Path(), doc).Ok);
        EXPECT_EQ(doc.Frames[1].Text, changed.Frames[1].Text);
    }
    EXPECT_EQ(FolderListing(dir_.path()), before);
    EXPECT_EQ(ReadAll(Path() + ".files/私の写真.jpg"), "mine");

    // What a save does first: the finished save is completed, the folder stays.
    ASSERT_TRUE(RecoverTemplateSave(Path()));
    EXPECT_EQ(ReadAll(Path() + ".files/私の写真.jpg"), "mine");
    EXPECT_FALSE(QFileInfo::exists(names.NewText));
    EXPECT_FALSE(QFileInfo::exists(names.OldFolder));
    EXPECT_EQ(Read(Path()).Frames[1].Text, changed.Frames[1].Text);
}

TEST_F(TemplateFile, AFullDiskLeavesTheOldTemplateAsItWas)
{
    // A small file system of 64 KiB, so the disk can be filled for the test.
    test::SmallDisk disk(64 * 1024);
    ASSERT_TRUE(disk.Ok());
    const QString path = disk.FilePath("テンプレ");
    Document old = RichDocument();
    ASSERT_TRUE(WriteTemplateFile(path, old).Ok);
    // Fills the remaining space after the old template is saved.
    ASSERT_TRUE(disk.Fill());
    const QStringList before = disk.Listing();
    const QByteArray text = ReadAll(path);
    Document bigger = ChangedDocument();
    bigger.UnderlayPicture = TestPicture(400, 300, Qt::blue);   // 360 KB: more than the room left
    TemplateWriteResult w;
    // The write runs inside the small disk's context.
    disk.Run([&] { w = WriteTemplateFile(path, bigger); });
    EXPECT_FALSE(w.Ok);
    // The error message carries the reason the system gave for the failed write.
    EXPECT_TRUE(w.Error.contains(disk.Reason())) << w.Error.toStdString();
    // The failed save left no partial file or folder on the full disk.
    EXPECT_EQ(disk.Listing(), before);
    EXPECT_EQ(ReadAll(path), text);
    test::ExpectSameDocument(old, Read(path));
}

// A path under a regular file, or a name taken by a folder with contents, makes the save fail with
// a message and leaves what is there in place.
TEST_F(TemplateFile, UnwritablePlacesAreReported)
{
    // The template's folder is a file.
    ASSERT_TRUE(WriteAll(Path("ファイル"), "x"));
    // The parent of this path is a regular file, so no file can be created there.
    TemplateWriteResult w = WriteTemplateFile(Path("ファイル") + "/中", RichDocument());
    EXPECT_FALSE(w.Ok);
    EXPECT_FALSE(w.Error.isEmpty());

    // The template's name is taken by a folder with something in it: nothing is replaced.
    QDir().mkpath(Path("占有") + "/中身");
    w = WriteTemplateFile(Path("占有"), RichDocument());
    EXPECT_FALSE(w.Ok);
    EXPECT_TRUE(QFileInfo(Path("占有") + "/中身").isDir());
    // The listing still shows the plain file and the occupied folder with its content, and nothing
    // more.
    EXPECT_EQ(FolderListing(dir_.path()), QStringList({"ファイル", "占有", "占有/中身"}));
}

} // namespace
} // namespace kavrel
