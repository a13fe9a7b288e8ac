/*
 * Tests reading single address records and group lists from files. Record tests build line lists
 * with CurrentRecord, seed a MergeTexts with Placeholders, run ReadAddressRecordLines, and check
 * which fields it assigns and which keep their caption. File tests write bytes into a temporary
 * directory and go through ReadAddressRecord, covering encodings, a missing file and the read
 * limit. Group tests write addex.ini or add.ini under Add_Data and check LoadAddressGroups,
 * GroupFolder, ListAddressRecords and IsMarkedRecord, links included.
 */
#include "common/textfile.h"
#include "address/addressreader.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

const QString kHeader = QString::fromUtf16(kRecordHeader);

// Lines of a current-layout record: 12 fields, the header, data 3..10, index, memo lines, then tail.
QStringList CurrentRecord(const QStringList& memo, const QStringList& tail)
{
    QStringList lines = {"100-0001", "住所一", "住所二", "会社", "山田 太郎", "山田 花子", "t1", "t2", "m@x", "u",
        "d1", "d2", kHeader, "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "idx"};
    // The tail usually holds "[TextEnd]" followed by the honorific lines for name 1 and name 2.
    return lines + memo + tail;
}

// Every field starts as its caption, so a field the reader does not assign is visible as still
// holding it.
MergeTexts Placeholders()
{
    MergeTexts texts;
    for (int i = 0; i < kMergeFieldCount; ++i)
        texts[i] = MergeFieldCaptions()[i];
    return texts;
}

TEST(AddressRecord, CurrentLayoutMemoAndHonorifics)
{
    const struct {
        const char* what;
        QStringList lines;
        bool honorific;
        QString name1, name2, memo;
    } cases[] = {
        {"honorific lines empty and -", CurrentRecord({"A"}, {"[TextEnd]", "", "-"}), true, "山田 太郎 様", "山田 花子",
            "A"},
        {"own honorifics", CurrentRecord({"A"}, {"[TextEnd]", "御中", "先生"}), true, "山田 太郎 御中",
            "山田 花子 先生", "A"},
        {"box cleared", CurrentRecord({"A"}, {"[TextEnd]", "", ""}), false, "山田 太郎", "山田 花子", "A"},
        {"terminator is the last line", CurrentRecord({"A"}, {"[TextEnd]"}), true, "山田 太郎", "山田 花子", "A"},
        {"no terminator at all", CurrentRecord({"A", "B"}, {}), true, "山田 太郎", "山田 花子", "A\r\nB"},
        {"file ends after the first honorific", CurrentRecord({"A"}, {"[TextEnd]", "-"}), true, "山田 太郎",
            "山田 花子 様", "A"},
        {"second memo on line 25", CurrentRecord({"A", "B", "<ﾒﾓ2>", "C"}, {"[TextEnd]"}), true, "山田 太郎",
            "山田 花子", "A\r\nB"},
        {"second memo on line 24", CurrentRecord({"A", "<ﾒﾓ2>", "B"}, {"[TextEnd]"}), true, "山田 太郎",
            "山田 花子", "A"},
        {"second memo written full width", CurrentRecord({"A", "＜メモ２＞", "B"}, {"[TextEnd]", "", ""}), true,
            "山田 太郎 様", "山田 花子 様", "A"},
        {"line 23 is memo text even when it is a marker", CurrentRecord({"<ﾒﾓ2>", "B"}, {"[TextEnd]"}), true,
            "山田 太郎", "山田 花子", "<ﾒﾓ2>\r\nB"},
        {"comma in the memo", CurrentRecord({"A#$%&B", "C"}, {"[TextEnd]"}), true, "山田 太郎", "山田 花子",
            "A,B\r\nC"},
    };
    // Each case starts from fresh placeholders, and data 3 and the index must be read in every
    // case, whatever the memo and tail look like.
    for (const auto& c : cases) {
        MergeTexts texts = Placeholders();
        ReadAddressRecordLines(c.lines, c.honorific, texts);
        EXPECT_EQ(texts[FieldName1], c.name1) << c.what;
        EXPECT_EQ(texts[FieldName2], c.name2) << c.what;
        EXPECT_EQ(texts[FieldMemo], c.memo) << c.what;
        EXPECT_EQ(texts[FieldData3], "d3") << c.what;
        EXPECT_EQ(texts[FieldIndex], "idx") << c.what;
    }
}

// Both names are cleared, so the "御中" on the honorific line must not be left standing alone in
// name 1 or name 2.
TEST(AddressRecord, EmptyNamesGetNoLoneHonorific)
{
    QStringList lines = CurrentRecord({"A"}, {"[TextEnd]", "", "御中"});
    lines[4].clear();
    lines[5].clear();
    MergeTexts texts = Placeholders();
    ReadAddressRecordLines(lines, true, texts);
    EXPECT_EQ(texts[FieldName1], "");
    EXPECT_EQ(texts[FieldName2], "");
}

TEST(AddressRecord, OlderLayoutThenCurrentLayout)
{
    // Twelve lines and no header make the older layout; "#$%&" again stands for a comma.
    QStringList older = {"060-0001", "札幌#$%&北", "", "会社", "山﨑 四郎", "", "", "", "", "", "X", "Y;Z"};
    MergeTexts texts = Placeholders();
    ReadAddressRecordLines(older, true, texts);
    EXPECT_EQ(texts[FieldAddress1], "札幌,北");
    EXPECT_EQ(texts[FieldData1], "X");
    EXPECT_EQ(texts[FieldData2], "Y;Z");
    // The memo is data 1 and data 2 put together, with ';' also breaking lines: "X" and "Y;Z" give
    // X, Y, Z on three lines.
    EXPECT_EQ(texts[FieldMemo], "X\r\nY\r\nZ");
    EXPECT_EQ(texts[FieldName1], "山﨑 四郎");   // no honorifics in the older layout
    // Data 3..10 and the index are not assigned: they keep what they held.
    for (int field = FieldData3; field <= FieldIndex; ++field)
        EXPECT_EQ(texts[field], MergeFieldCaptions()[field]);

    // The same texts are read again, so this shows that a current-layout record overwrites every
    // field the older one set.
    ReadAddressRecordLines(CurrentRecord({"M"}, {"[TextEnd]", "", ""}), true, texts);
    EXPECT_EQ(texts[FieldPostalCode], "100-0001");
    EXPECT_EQ(texts[FieldData1], "d1");
    EXPECT_EQ(texts[FieldData3], "d3");
    EXPECT_EQ(texts[FieldMemo], "M");
    EXPECT_EQ(texts[FieldName1], "山田 太郎 様");

    // And back: the older record's fields replace the current one's, data 3 stays from before.
    ReadAddressRecordLines(older, true, texts);
    EXPECT_EQ(texts[FieldName1], "山﨑 四郎");
    EXPECT_EQ(texts[FieldData3], "d3");
}

TEST(AddressRecord, FileEncodingsLineEndsAndDamagedFiles)
{
    // Each encoding case writes to the same r.txt, replacing the file before it is read.
    QTemporaryDir dir;
    const QStringList lines = CurrentRecord({"メモ一", "メモ二"}, {"[TextEnd]", "", "-"});
    const QString crlf = lines.join("\r\n") + "\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        QString name1;
    } cases[] = {
        {"CP932 CR LF", EncodeCp932(crlf), "山田 太郎 様"},
        {"CP932 LF only", EncodeCp932(lines.join("\n") + "\n"), "山田 太郎 様"},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + QString(crlf).replace("山田 太郎", "𠮷田 太郎").toUtf8(),
            "𠮷田 太郎 様"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("r.txt");
        ASSERT_TRUE(test::WriteAll(path, c.bytes));
        MergeTexts texts = Placeholders();
        ReadAddressRecord(path, true, texts);
        EXPECT_EQ(texts[FieldName1], c.name1) << c.what;
        EXPECT_EQ(texts[FieldName2], "山田 花子") << c.what;
        EXPECT_EQ(texts[FieldIndex], "idx") << c.what;
        EXPECT_EQ(texts[FieldMemo], "メモ一\r\nメモ二") << c.what;
    }

    // A file that cannot be opened reads as an empty one: fields empty, memo a lone line break,
    // data 3..10 and the index untouched.
    MergeTexts texts = Placeholders();
    // The missing file is never created in the temporary directory, so the open fails.
    ReadAddressRecord(dir.filePath("missing.txt"), true, texts);
    for (int field = FieldPostalCode; field <= FieldData2; ++field)
        EXPECT_EQ(texts[field], "");
    EXPECT_EQ(texts[FieldMemo], "\r\n");
    // The index keeps its caption "(Index)", just as data 3..10 do.
    EXPECT_EQ(texts[FieldIndex], "(Index)");

    // Binary junk of 3 MiB: read up to the limit, what it makes of it lands in the fields.
    QByteArray junk(3 << 20, '\0');
    // A byte pattern that repeats every 251 bytes (i = 0 gives 7, i = 1 gives 138), so the file
    // holds every byte value, NUL included.
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) % 251);
    junk.replace(0, 9, "ABC\r\nDEF\n");
    const QString junkPath = dir.filePath("junk.bin");
    ASSERT_TRUE(test::WriteAll(junkPath, junk));
    // Reading the file must give exactly what decoding its first kRecordReadLimit bytes gives, so
    // nothing past the limit is used.
    EXPECT_EQ(DecodeAddressLines(junk.left(kRecordReadLimit)), ReadAddressLines(junkPath));
    texts = Placeholders();
    ReadAddressRecord(junkPath, true, texts);
    EXPECT_EQ(texts[FieldPostalCode], "ABC");
    EXPECT_EQ(texts[FieldAddress1], "DEF");
    EXPECT_EQ(texts[FieldIndex], "(Index)");   // no header on line 13
}

// Returns the root with its trailing slash, as LoadAddressGroups takes it; EXPECT is used instead
// of ASSERT because the function returns a value.
QString WriteIni(const QTemporaryDir& dir, const QString& name, const QStringList& lines)
{
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "Add_Data");
    EXPECT_TRUE(WriteTextFile(root + "Add_Data/" + name, lines));
    return root;
}

QStringList Numbered(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << prefix + QString::number(i);
    return names;
}

// Twenty default names for groups 10..29; the fallback cases expect them after whatever names the
// file gave.
QStringList DefaultTail()
{
    QStringList names;
    for (int n = 10; n <= 29; ++n)
        names << QStringLiteral("ｸﾞﾙｰﾌﾟ ") + QString::number(n);
    return names;
}

// From the cases: addex.ini holds the selected index first; a negative or non-numeric index gives
// 0, one past the list gives -1, and 1.5 rounds to 2. add.ini holds 30 names and then a position,
// and with fewer names or position 30 the expected list is the file's names followed by
// DefaultTail, with 0 selected.
TEST(AddressGroups, GroupListFilesAndFallbacks)
{
    const struct {
        const char* what;
        const char* file;
        QStringList lines;
        QStringList names;
        int selected;
    } cases[] = {
        {"addex", "addex.ini", QStringList{"1", "友人", "仕事"}, {"友人", "仕事"}, 1},
        {"addex negative", "addex.ini", QStringList{"-1", "友人", "仕事"}, {"友人", "仕事"}, 0},
        {"addex not a number", "addex.ini", QStringList{"x", "友人"}, {"友人"}, 0},
        {"addex beyond the list", "addex.ini", QStringList{"5", "友人"}, {"友人"}, -1},
        {"addex 1.5 rounds to 2", "addex.ini", QStringList{"1.5", "a", "b", "c"}, {"a", "b", "c"}, 2},
        {"add.ini complete", "add.ini", Numbered("g", 30) << "7", Numbered("g", 30), 7},
        {"add.ini with 10 names", "add.ini", Numbered("g", 10), Numbered("g", 10) + DefaultTail(), 0},
        {"add.ini position out of the list", "add.ini", Numbered("g", 30) << "30", Numbered("g", 10) + DefaultTail(),
            0},
        {"add.ini with 4 names", "add.ini", Numbered("g", 4), Numbered("g", 4) + DefaultTail(), 0},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString root = WriteIni(dir, c.file, c.lines);
        const AddressGroups groups = LoadAddressGroups(root);
        EXPECT_EQ(groups.Names, c.names) << c.what;
        EXPECT_EQ(groups.Selected, c.selected) << c.what;
    }
    // Add_Data exists but holds neither ini file, so only the twenty default names remain.
    QTemporaryDir none;
    QDir().mkpath(none.filePath("Add_Data"));
    EXPECT_EQ(LoadAddressGroups(none.path() + "/").Names, DefaultTail());
}

TEST(AddressGroups, GroupFoldersAndRecordLists)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    EXPECT_EQ(GroupFolder(root, 12), root + "Add_Data/Gro12");
    const QString folder = GroupFolder(root, 0);
    // The group folder is not made beforehand; the records are written straight into it.
    for (const char* name : {"b.txt", "■a.txt", "a.txt", ".hidden"})
        ASSERT_TRUE(test::WriteAll(folder + "/" + QString::fromUtf8(name), "x"));
    QDir().mkpath(folder + "/subfolder");
    // Hidden files and subfolders are left out, the list is sorted, and the ■-marked name sorts
    // last.
    EXPECT_EQ(ListAddressRecords(folder), (QStringList{"a.txt", "b.txt", "■a.txt"}));
    EXPECT_TRUE(ListAddressRecords(GroupFolder(root, 3)).isEmpty());
    EXPECT_TRUE(IsMarkedRecord("■a.txt"));
    // A record counts as marked only when ■ is its first character.
    EXPECT_FALSE(IsMarkedRecord("a■.txt"));
}

// Records are files inside the address data: a link is followed only when it leads to one.
TEST(AddressGroups, LinksOutOfTheAddressDataAreNoRecords)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString root = dir.path() + "/";
    const QString folder = GroupFolder(root, 0);
    ASSERT_TRUE(test::WriteAll(folder + "/a.txt", "x"));
    ASSERT_TRUE(test::WriteAll(GroupFolder(root, 1) + "/b.txt", "y"));
    ASSERT_TRUE(test::WriteAll(elsewhere.filePath("secret"), "root:x:0:0"));
    // Absolute and relative links that stay inside the address data are listed, while one to a
    // file outside and one that climbs out with ".." are not.
    ASSERT_TRUE(QFile::link(GroupFolder(root, 1) + "/b.txt", folder + "/■inside.txt"));
    ASSERT_TRUE(QFile::link("../Gro1/b.txt", folder + "/■relative.txt"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("secret"), folder + "/■passwd.txt"));
    ASSERT_TRUE(QFile::link("../../../" + QDir(dir.path()).relativeFilePath(elsewhere.filePath("secret")),
        folder + "/■climb.txt"));
    EXPECT_EQ(ListAddressRecords(folder), (QStringList{"a.txt", "■inside.txt", "■relative.txt"}));

    // A group folder that is itself a link out of the data has no records.
    ASSERT_TRUE(QFile::link(elsewhere.path(), GroupFolder(root, 2)));
    // The link to the folder outside was made just above, as group 2's folder.
    EXPECT_TRUE(ListAddressRecords(GroupFolder(root, 2)).isEmpty());
}

} // namespace
} // namespace kavrel
