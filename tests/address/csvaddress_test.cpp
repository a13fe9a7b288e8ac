/*
 * Tests reading address lists from CSV bytes or files into a CsvAddressBook and the accessors that
 * turn a row into merge texts, a field text or a display name. The cases cover encoding detection,
 * quoting, separators, matching of header captions to fields, the print-mark column, honorifics,
 * unnamed and unknown columns, and single-line errors for bad input. Further checks cover the size
 * limit on files, the two sample files reading alike in both encodings, and how a limit passed to
 * ParseCsvAddresses cuts long values at whole characters.
 */
#include "common/textfile.h"
#include "address/csvaddress.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(CsvAddresses, QuotingSeparatorsEncodingsAndHeaderNames)
{
    // Every case must give exactly one row. Name, address and memo are read through CsvMergeTexts
    // with honorifics off, so names come back as written. Inputs without a print column expect the
    // row marked; the empty mark and "no" expect it unmarked.
    const struct {
        const char* what;
        QByteArray bytes;
        QString encoding;
        QString name1, address1, memo;
        bool marked;
    } cases[] = {
        {"plain UTF-8, LF", "氏名,住所\n山田 太郎,東京\n", "UTF-8", "山田 太郎", "東京", "", true},
        {"UTF-8 with BOM, CR LF", "\xEF\xBB\xBF氏名,住所\r\n山田 太郎,東京\r\n", "UTF-8", "山田 太郎", "東京", "", true},
        {"CP932", EncodeCp932("氏名,住所\r\n山田 太郎,東京\r\n"), "CP932", "山田 太郎", "東京", "", true},
        {"quoted comma, doubled quote, line break", "氏名,住所,メモ\r\n\"山田, 太郎\",\"「\"\"東京\"\"」\",\"一\r\n二\"\r\n",
            "UTF-8", "山田, 太郎", "「\"東京\"」", "一\r\n二", true},
        {"LF inside quotes becomes CR LF", "氏名,メモ\n太郎,\"一\n二\"\n", "UTF-8", "太郎", "", "一\r\n二", true},
        {"tab separated", "氏名\t住所\t印刷\n山田 太郎\t東京, 港区\tno\n", "UTF-8", "山田 太郎", "東京, 港区", "", false},
        {"full-width and bracketed captions", "（氏名１）,住所１行目,ﾒﾓ\n太郎,東京,m\n", "UTF-8", "太郎", "東京", "m", true},
        {"姓 and 名 joined with a blank", "姓,名,〒\n山田,太郎,100-0001\n", "UTF-8", "山田 太郎", "", "", true},
        {"姓 alone", "姓,名\n山田,\n", "UTF-8", "山田", "", "", true},
        {"print mark ●", "宛名印刷,氏名\n●,太郎\n", "UTF-8", "太郎", "", "", true},
        {"print mark empty", "印刷,氏名\n,太郎\n", "UTF-8", "太郎", "", "", false},
        {"print mark TRUE", "印刷,氏名\nTRUE,太郎\n", "UTF-8", "太郎", "", "", true},
        {"blank lines are no addresses", "氏名\n\n太郎\n\n", "UTF-8", "太郎", "", "", true},
        {"last line without a line end", "氏名,住所\n太郎,\"東京\"", "UTF-8", "太郎", "東京", "", true},
    };
    for (const auto& c : cases) {
        const CsvAddressBook book = ParseCsvAddresses(c.bytes);
        ASSERT_TRUE(book.Ok) << c.what << ": " << book.Error.toStdString();
        ASSERT_EQ(book.Rows.size(), 1u) << c.what;
        EXPECT_EQ(book.Encoding, c.encoding) << c.what;
        // Row index 0, honorific false: the merge texts hold the raw values.
        const MergeTexts row = CsvMergeTexts(book, 0, false);
        EXPECT_EQ(row[FieldName1], c.name1) << c.what;
        EXPECT_EQ(row[FieldAddress1], c.address1) << c.what;
        EXPECT_EQ(row[FieldMemo], c.memo) << c.what;
        EXPECT_EQ(book.Rows[0].Marked, c.marked) << c.what;
    }
}

TEST(CsvAddresses, HonorificsAndUnknownColumns)
{
    // 会社名 and 会社 are both in the header, but only 会社 is reported as unknown. 備考 lands in the memo.
    const CsvAddressBook book = ParseCsvAddresses(
        "氏名,連名,敬称,敬称2,ふりがな,会社名,会社,備考\n"
        "山田 太郎,山田 花子,,-,やまだ,A社,B社,x\n"
        "総務部,,御中,,,C社,,\n"
        ",,,,,D社,,\n");
    ASSERT_TRUE(book.Ok) << book.Error.toStdString();
    // ふりがな is the reading, kept in the index.
    EXPECT_EQ(book.UnknownColumns, (QStringList{"会社"}));
    // ふりがな fills the index field, which is why it is not among the unknown columns.
    EXPECT_EQ(CsvMergeTexts(book, 0, false)[FieldIndex], "やまだ");
    // There is no print column, so the flag is false, and the third row, holding only a company,
    // is still marked.
    EXPECT_FALSE(book.HasMarkColumn);
    ASSERT_EQ(book.Rows.size(), 3u);
    // With honorifics on, an empty 敬称 gives 様 after a blank, a given 御中 is used instead, and an
    // empty name stays empty with no honorific on its own.
    const struct {
        bool honorific;
        size_t row;
        QString name1, name2;
    } cases[] = {
        {true, 0, "山田 太郎 様", "山田 花子"},
        {false, 0, "山田 太郎", "山田 花子"},
        {true, 1, "総務部 御中", ""},
        {true, 2, "", ""},
    };
    for (const auto& c : cases) {
        const MergeTexts texts = CsvMergeTexts(book, c.row, c.honorific);
        EXPECT_EQ(texts[FieldName1], c.name1);
        EXPECT_EQ(texts[FieldName2], c.name2);
    }
    EXPECT_EQ(CsvFieldText(book, 0, FieldCompany), "A社");   // the first company column wins
    EXPECT_EQ(CsvFieldText(book, 0, FieldMemo), "x");
    // Row 2 has no name, so its display name falls back to the company.
    EXPECT_EQ(CsvDisplayName(book, 2), "D社");
    EXPECT_TRUE(book.Rows[2].Marked);
}

TEST(CsvAddresses, BadInputGivesOneClearLine)
{
    // Passing a length keeps the NUL byte and the bytes after it in the array; the one-argument
    // constructor would stop at the NUL.
    QByteArray nul("氏名\n太\0郎\n", 12);
    QByteArray binary;
    // 4096 bytes, every one with the high bit set, so none is ASCII. The expected error is about
    // the character encoding.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256 | 0x80);
    // Every bad input must give Ok false, no rows and an error holding the given fragment on a
    // single line.
    const struct {
        const char* what;
        QByteArray bytes;
        QString mentions;
    } cases[] = {
        {"empty", "", "空"},
        {"unclosed quote", "氏名,住所\n太郎,\"東京\n", "2行目"},
        {"header only", "氏名,住所\r\n", "データの行がありません"},
        {"a row with a field more", "氏名,住所\n太郎,東京\n次郎,大阪,余り\n", "2件目（3行目）"},
        {"a row with a field less", "氏名,住所\n太郎,東京\n\"次\n郎\"\n花子,京都\n", "2件目（3行目）"},
        {"NUL bytes", nul, "NUL"},
        {"binary data", binary, "文字コード"},
        {"no known column", "name,street\nTaro,Main\n", "使える列がありません"},
        {"only a print mark", "印刷,趣味\n○,将棋\n", "使える列がありません"},
        {"bad UTF-8 after a byte-order mark", "\xEF\xBB\xBF氏名\n\xFF\xFE\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        const CsvAddressBook book = ParseCsvAddresses(c.bytes);
        EXPECT_FALSE(book.Ok) << c.what;
        EXPECT_TRUE(book.Rows.empty()) << c.what;
        EXPECT_TRUE(book.Error.contains(c.mentions)) << c.what << ": " << book.Error.toStdString();
        EXPECT_FALSE(book.Error.contains(u'\n')) << c.what;
    }
}

TEST(CsvAddresses, FilesTooLargeOrMissing)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.csv");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 200 MiB: the size alone must produce the too-large error.
        ASSERT_TRUE(f.resize(200LL * 1024 * 1024));   // sparse: costs no disk
    }
    const CsvAddressBook tooBig = ReadCsvAddresses(big);
    EXPECT_FALSE(tooBig.Ok);
    EXPECT_TRUE(tooBig.Error.contains("大きすぎます")) << tooBig.Error.toStdString();
    const CsvAddressBook missing = ReadCsvAddresses(dir.filePath("none.csv"));
    EXPECT_FALSE(missing.Ok);
    // The error for a missing file begins with its path.
    EXPECT_TRUE(missing.Error.startsWith(dir.filePath("none.csv")));
}

TEST(CsvAddresses, TheSamplesInBothEncodingsReadAlike)
{
    // KAVREL_SOURCE_DIR locates the source tree. The two samples hold the same addresses, one in
    // UTF-8 and one in CP932.
    const QString samples = QStringLiteral(KAVREL_SOURCE_DIR "/samples/address/");
    const CsvAddressBook utf8 = ReadCsvAddresses(samples + "sample.csv");
    const CsvAddressBook cp932 = ReadCsvAddresses(samples + "sample-cp932.csv");
    ASSERT_TRUE(utf8.Ok) << utf8.Error.toStdString();
    ASSERT_TRUE(cp932.Ok) << cp932.Error.toStdString();
    EXPECT_EQ(utf8.Encoding, "UTF-8");
    EXPECT_EQ(cp932.Encoding, "CP932");
    EXPECT_TRUE(utf8.UnknownColumns.isEmpty());
    ASSERT_EQ(utf8.Rows.size(), cp932.Rows.size());
    for (size_t i = 0; i < utf8.Rows.size(); ++i) {
        // Honorifics are on for both, so the joint names are compared as well.
        MergeTexts a = CsvMergeTexts(utf8, i, true);
        const MergeTexts b = CsvMergeTexts(cp932, i, true);
        a[FieldName1].replace("𠮷", "吉");   // the CP932 copy cannot hold it
        a.Joint.People[0].Name.replace("𠮷", "吉");
        EXPECT_EQ(a, b) << i;
        EXPECT_EQ(utf8.Rows[i].Marked, cp932.Rows[i].Marked);
    }
}

// For merging, a value is cut to what a frame can show: at a whole character, in either encoding;
// without a limit every value is read whole.
TEST(CsvAddresses, HugeValuesAreCutForMerging)
{
    // The memo has limit-1 あ, then two characters outside the BMP, each a surrogate pair, then x.
    // A cut at the limit would fall inside the first pair, so UTF-8 keeps limit-1 characters. The
    // CP932 copy lacks those characters, so its limit-th character is the first x.
    const QString memo = QString(kMergeTextLimit - 1, u'あ') + QStringLiteral("𠮷𠮷") + QString(100000, u'x');
    // The address has limit-1 letters, then CR LF. Cutting at the limit would keep CR without LF,
    // so the value stops at limit-1 characters.
    const QString lines = QString(kMergeTextLimit - 1, u'a') + QStringLiteral("\r\nb") + QString(100000, u'y');
    const QString csv = QStringLiteral("氏名,メモ,住所\n山田,\"%1\",\"%2\"\n").arg(memo, lines);
    for (const QByteArray& bytes : {csv.toUtf8(), EncodeCp932(QString(csv).remove(QStringLiteral("𠮷")))}) {
        // Only the UTF-8 copy holds the four-byte characters, whose encoding begins with 0xF0, so
        // that byte tells the two apart.
        const bool cp932 = !bytes.contains("\xF0");
        SCOPED_TRACE(cp932 ? "CP932" : "UTF-8");
        const CsvAddressBook cut = ParseCsvAddresses(bytes, kMergeTextLimit);
        ASSERT_TRUE(cut.Ok) << cut.Error.toStdString();
        const MergeTexts texts = CsvMergeTexts(cut, 0, false);
        // The pair is not split: the cut falls before it.
        EXPECT_EQ(texts[FieldMemo], cp932 ? memo.left(kMergeTextLimit - 1) + u'x' : memo.left(kMergeTextLimit - 1));
        // Nor are CR and LF.
        EXPECT_EQ(texts[FieldAddress1], lines.left(kMergeTextLimit - 1));
        // Short values are untouched by the limit.
        EXPECT_EQ(texts[FieldName1], "山田");
    }
    // Without a limit, the huge memo comes back whole.
    const CsvAddressBook whole = ParseCsvAddresses(csv.toUtf8());
    ASSERT_TRUE(whole.Ok);
    EXPECT_EQ(CsvMergeTexts(whole, 0, false)[FieldMemo], memo);
}

TEST(CsvAddresses, UnnamedColumnsAreNamedOnlyWhenTheyHoldSomething)
{
    // A trailing column with neither a caption nor any value is not listed.
    const CsvAddressBook trailing = ParseCsvAddresses("氏名,趣味,\n山田,将棋,\n");
    ASSERT_TRUE(trailing.Ok);
    EXPECT_EQ(trailing.UnknownColumns, QStringList{"趣味"});
    // The second column has no caption but holds x in the second row, so it is named by position.
    // The blank-captioned fourth column is empty in every row and is not listed.
    const CsvAddressBook filled = ParseCsvAddresses("氏名,,住所, \n山田,,東京,\n,x,,\n");
    ASSERT_TRUE(filled.Ok);
    EXPECT_EQ(filled.UnknownColumns, QStringList{"（2列目）"});
}

} // namespace
} // namespace kavrel
