/*
 * Round-trip and merge-reading tests for a single address record file. Raw bytes go through
 * ParseAddressRecord into an AddressRecord, are edited, and come back through EncodeAddressRecord,
 * while Merged checks what merge printing reads from the same bytes. The helpers build CP932 files
 * line by line in the current layout: a version line, free text closed by "[TextEnd]", then
 * honorific lines and further lines. Unedited records must keep every byte, an edit must rewrite
 * only its own lines, and text outside CP932 must switch the file to UTF-8 with a BOM.
 */
#include "address/addressreader.h"
#include "address/addressrecord.h"
#include "common/textfile.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// The line end follows every line, the last included, so chopped(2) on the result gives a file
// without a final CRLF.
QByteArray Cp932Lines(const QStringList& lines, const char* end = "\r\n")
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += EncodeCp932(line) + end;
    return bytes;
}

// Index 12 holds the version line, 22 and 23 the memo, 26 "[TextEnd]", then the honorific lines ""
// and "-" and two trailing lines that must survive; the company keeps its comma written as "#$%&".
QStringList CurrentLines(const QString& name1)
{
    return {"100-0001", "東京都千代田区千代田１－１", "", "見本#$%&商事", name1, "", "03-1", "", "", "", "d1", "d2",
        "VandrelAdd_Data File Ver4.0", "d3", "", "", "", "", "", "", "d10", "やまだ", "memo1", "memo2", "＜メモ２＞",
        "hidden", "[TextEnd]", "", "-", "after honorifics", "more"};
}

// Decodes the bytes into lines and reads them as merge printing does; honorific chooses whether
// honorifics are appended to names.
MergeTexts Merged(const QByteArray& bytes, bool honorific = true)
{
    MergeTexts texts;
    ReadAddressRecordLines(DecodeAddressLines(bytes), honorific, texts);
    return texts;
}

// Files of every shape the reader accepts come back byte for byte when nothing was edited.
TEST(AddressRecord, UntouchedRecordsKeepEveryByte)
{
    QByteArray odd = Cp932Lines(CurrentLines("山田 太郎"));
    odd.insert(odd.indexOf("hidden"), "\x85\x40");   // a byte pair CP932 has no character for
    // Seven shapes: CRLF, LF, no final line end, UTF-8 with a BOM, the older fourteen-line layout,
    // a two-line stub, and a CP932 file holding an undecodable pair.
    const QByteArray files[] = {
        Cp932Lines(CurrentLines("山田 太郎")),
        Cp932Lines(CurrentLines("山田 太郎"), "\n"),
        Cp932Lines(CurrentLines("山田 太郎")).chopped(2),
        QByteArray("\xEF\xBB\xBF") + CurrentLines("𠮷田 三郎").join("\r\n").toUtf8(),
        Cp932Lines({"100", "addr", "", "", "name", "", "", "", "", "", "X", "Y;Z", "old 13", "old 14"}),
        Cp932Lines({"100", "addr"}),
        odd,
    };
    for (const QByteArray& bytes : files) {
        const AddressRecord r = ParseAddressRecord(bytes);
        // The first 40 bytes identify the failing shape in the message.
        EXPECT_EQ(EncodeAddressRecord(r), bytes) << bytes.left(40).toStdString();
    }
}

TEST(AddressRecord, AnEditChangesOnlyItsLine)
{
    QStringList lines = CurrentLines("山田 太郎");
    lines[3] = "A,B";   // a comma written plainly stays as written while the field is untouched
    const QByteArray bytes = Cp932Lines(lines);
    AddressRecord r = ParseAddressRecord(bytes);
    // The memo lines are joined with CRLF; the tagged line after them and "hidden" are not part of
    // the memo.
    EXPECT_EQ(r.Fields[FieldMemo], "memo1\r\nmemo2");
    EXPECT_EQ(r.Fields[FieldCompany], "A,B");
    EXPECT_EQ(r.Honorific1, "");
    EXPECT_EQ(r.Honorific2, "-");

    // A comma in an edited field is written as "#$%&", unlike the untouched company line.
    r.Fields[FieldName1] = "山田 一郎, 二郎";
    lines[4] = "山田 一郎#$%& 二郎";
    EXPECT_EQ(EncodeAddressRecord(r), Cp932Lines(lines));

    // Each LF starts a line of its own, and the memo's comma is escaped like any other field's.
    r.Fields[FieldMemo] = "new, memo\nsecond";
    lines.replace(22, "new#$%& memo");
    lines.replace(23, "second");
    EXPECT_EQ(EncodeAddressRecord(r), Cp932Lines(lines));

    // Shrinking the memo to one line removes a line and shifts every later one up, which puts the
    // first honorific at index 26.
    r.Fields[FieldMemo] = "one";
    r.Honorific1 = "先生";
    lines[22] = "one";
    lines.removeAt(23);
    lines[21 + 5] = "先生";   // the first honorific line, after "[TextEnd]"
    EXPECT_EQ(EncodeAddressRecord(r), Cp932Lines(lines));
    const MergeTexts merged = Merged(EncodeAddressRecord(r));
    // The honorific follows the name after a space, and the escaped comma reads back as a comma.
    EXPECT_EQ(merged[FieldName1], "山田 一郎, 二郎 先生");
    EXPECT_EQ(merged[FieldMemo], "one");
}

TEST(AddressRecord, OlderLayoutBecomesCurrentOnlyWhenEdited)
{
    // Without a version line or "[TextEnd]", the entries at indexes 10 and 11 hold the memo with
    // ';' splitting its lines, and the last two entries are carried along.
    const QByteArray bytes = Cp932Lines({"100", "addr", "", "", "name", "", "", "", "", "", "X", "Y;Z", "old 13", "old 14"});
    AddressRecord r = ParseAddressRecord(bytes);
    // Parsing keeps the shape; OlderLayout decides how the record is written once edited.
    ASSERT_TRUE(r.OlderLayout);
    EXPECT_EQ(r.Fields[FieldMemo], "X\r\nY\r\nZ");
    EXPECT_EQ(r.Fields[FieldData3], "");
    const MergeTexts before = Merged(bytes);

    r.Fields[FieldTel1] = "03";
    const QByteArray written = EncodeAddressRecord(r);
    const QStringList lines = DecodeAddressLines(written);
    // 22 field lines, 3 memo lines, "[TextEnd]", two honorific lines written as "-", then the two
    // old trailing lines: 30 in all.
    ASSERT_EQ(lines.size(), 22 + 3 + 1 + 2 + 2);
    EXPECT_EQ(lines[12], "VandrelAdd_Data File Ver4.0");
    EXPECT_EQ(lines.mid(22, 4), (QStringList{"X", "Y", "Z", "[TextEnd]"}));
    EXPECT_EQ(lines.mid(26), (QStringList{"-", "-", "old 13", "old 14"}));
    // It prints as before, save the edit.
    MergeTexts after = Merged(written);
    // The edited field is the only allowed difference, so after copying it the loop compares every
    // field below FieldData3 and the memo.
    after[FieldTel1] = before[FieldTel1];
    for (int f = 0; f < FieldData3; ++f)
        EXPECT_EQ(after[f], before[f]) << f;
    EXPECT_EQ(after[FieldMemo], before[FieldMemo]);
}

TEST(AddressRecord, CharactersOutsideTheCodePageMakeTheFileUtf8)
{
    // An empty Honorific1 still merges as 様, as the expectations below show.
    AddressRecord fresh;
    fresh.Fields[FieldName1] = "𠮷田 三郎";
    fresh.Fields[FieldAddress1] = "福岡県, 博多";
    fresh.Honorific1 = "";
    const QByteArray utf8 = EncodeAddressRecord(fresh);
    // A single character outside CP932 makes the whole file UTF-8 with a BOM, still with CRLF and
    // escaped commas.
    ASSERT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(utf8.contains("\r\n"));
    EXPECT_TRUE(utf8.contains("福岡県#$%& 博多"));
    EXPECT_EQ(Merged(utf8)[FieldName1], "𠮷田 三郎 様");

    fresh.Fields[FieldName1] = "吉田 三郎";
    const QByteArray cp932 = EncodeAddressRecord(fresh);
    EXPECT_FALSE(cp932.startsWith("\xEF\xBB\xBF"));
    bool ok = false;
    // With every character in CP932 the file has no BOM and decodes strictly.
    DecodeCp932(cp932, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Merged(cp932)[FieldName1], "吉田 三郎 様");

    // A kept CP932 line is carried over into the UTF-8 file.
    AddressRecord kept = ParseAddressRecord(cp932);
    kept.Fields[FieldName2] = "𠮷田 花子";
    const MergeTexts merged = Merged(EncodeAddressRecord(kept), false);
    EXPECT_EQ(merged[FieldAddress1], "福岡県, 博多");
    EXPECT_EQ(merged[FieldName2], "𠮷田 花子");
}

} // namespace
} // namespace kavrel

namespace kavrel {
namespace {

// Names 3 and 4 live in tagged lines after the honorific lines: a reader of two names reads the
// same record as before, the lines it does not know stay, and the joint names come back.
TEST(AddressRecord, JointNamesAfterTheHonorificLines)
{
    // Three tails after "[TextEnd]": two honorific lines plus more, a single honorific line, and
    // nothing.
    for (const QStringList& tail : {QStringList{"", "-", "after honorifics", "more"}, QStringList{"先生"}, QStringList{}}) {
        QStringList lines = CurrentLines("山田 太郎");
        lines = lines.mid(0, lines.indexOf("[TextEnd]") + 1) + tail;
        lines[5] = "山田 花子";
        AddressRecord r = ParseAddressRecord(Cp932Lines(lines));
        r.Extra.Name3 = "山田 一郎";
        r.Extra.Honorific3 = "くん";
        r.Extra.Name4 = "桃";
        r.Extra.Honorific4 = "ちゃん";
        const QByteArray bytes = EncodeAddressRecord(r);
        SCOPED_TRACE(DecodeCp932Lenient(bytes).toStdString());
        const QStringList written = DecodeAddressLines(bytes);
        const qsizetype end = written.indexOf("[TextEnd]");
        ASSERT_GE(end, 0);
        // Two honorific lines always stand before the tagged ones.
        const QStringList honorifics = tail.size() >= 2 ? tail.mid(0, 2)
            : tail.size() == 1                          ? QStringList{tail[0], ""}
                                                        : QStringList{"-", "-"};
        EXPECT_EQ(written.mid(end + 1, 2), honorifics);
        // The tagged lines for people 3 and 4 come right after the two honorific lines, before any
        // older trailing lines.
        EXPECT_EQ(written.mid(end + 3, 4), (QStringList{"<氏名３>山田 一郎", "<敬称３>くん", "<氏名４>桃", "<敬称４>ちゃん"}));
        if (tail.size() > 2) {
            EXPECT_TRUE(written.contains("after honorifics") && written.contains("more"));
        }

        // As merge printing reads it: names 1 and 2 as before, all four for the joint layout.
        const MergeTexts merged = Merged(bytes);
        EXPECT_EQ(merged[FieldName1], WithHonorific("山田 太郎", honorifics[0]));
        EXPECT_TRUE(merged.Joint.Known);
        EXPECT_EQ(merged.Joint.People[2], (JointName{"山田 一郎", "くん"}));
        EXPECT_EQ(merged.Joint.People[3], (JointName{"桃", "ちゃん"}));
        // With honorifics off, the joint people lose theirs too.
        EXPECT_EQ(Merged(bytes, false).Joint.People[3], (JointName{"桃", ""}));

        // Read back, the record has them; removing one rewrites only the tagged lines.
        AddressRecord again = ParseAddressRecord(bytes);
        EXPECT_EQ(again.Extra, r.Extra);
        // A record read from the bytes it would write reports no change.
        EXPECT_FALSE(again.Changed());
        again.Extra.Name4.clear();
        const QStringList fewer = DecodeAddressLines(EncodeAddressRecord(again));
        EXPECT_FALSE(fewer.contains("<氏名４>桃"));
        EXPECT_TRUE(fewer.contains("<氏名３>山田 一郎"));
    }
}

TEST(AddressRecord, CompanyHonorificTakesThePlaceOfSama)
{
    QStringList lines = CurrentLines("総務部 山田");
    // A "<会社敬称>" tagged line gives the company its honorific, and name 1 then merges without 様.
    lines = lines.mid(0, lines.indexOf("[TextEnd]") + 1) + QStringList{"", "-", "<会社敬称>御中"};
    const MergeTexts merged = Merged(Cp932Lines(lines));
    EXPECT_EQ(merged[FieldCompany], "見本,商事 御中");
    EXPECT_EQ(merged[FieldName1], "総務部 山田");
    EXPECT_EQ(merged.Joint.People[0].Honorific, "");
}

} // namespace
} // namespace kavrel
