/*
 * Exercises the label-sheet layout code: the built-in A4 grids, the validation message for each
 * bad field, the mapping of record numbers to sheets and cells from a start label, parsing a
 * comma-separated custom layout, loose lookup by name, the template size note and the user sheet
 * file. A layout is a Columns×Rows grid placed at LeftMm/TopMm and stepped by PitchXMm/PitchYMm.
 * The Grid helper builds one from raw values, so a test can feed any field, sound or not. Most
 * messages are matched by substring, which pins only the part naming the bad value.
 */
#include "print/labelsheet.h"

#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Name is set last because DescribeLabelSheet reads the other fields, so it must see them filled
// in; the paper defaults to 210×297 mm.
LabelSheet Grid(int columns, int rows, double width, double height, double left, double top, double pitchX,
    double pitchY, double paperWidth = 210, double paperHeight = 297)
{
    LabelSheet s;
    s.PaperWidthMm = paperWidth;
    s.PaperHeightMm = paperHeight;
    s.Columns = columns;
    s.Rows = rows;
    s.LabelWidthMm = width;
    s.LabelHeightMm = height;
    s.LeftMm = left;
    s.TopMm = top;
    s.PitchXMm = pitchX;
    s.PitchYMm = pitchY;
    s.Name = DescribeLabelSheet(s);
    return s;
}

TEST(LabelSheets, TheBuiltInA4LayoutsAreGapFreeGridsInTheMiddleOfTheSheet)
{
    // Each built-in pitch equals its label size, so the cells touch, and the margins are the
    // leftover space split evenly, e.g. for 10 labels (210 − 2×86.4)/2 = 18.6 and (297 − 5×50.8)/2
    // = 21.5.
    const struct {
        const char16_t* name;
        int columns, rows;
        double width, height, left, top;
    } expected[] = {
        {u"A4 10面 86.4×50.8mm", 2, 5, 86.4, 50.8, 18.6, 21.5},
        {u"A4 12面 86.4×42.3mm", 2, 6, 86.4, 42.3, 18.6, 21.6},
        {u"A4 18面 70×42.3mm", 3, 6, 70, 42.3, 0, 21.6},
        {u"A4 21面 70×42.3mm", 3, 7, 70, 42.3, 0, 0.45},
        {u"A4 24面 70×33.9mm", 3, 8, 70, 33.9, 0, 12.9},
        {u"A4 44面 48.3×25.4mm", 4, 11, 48.3, 25.4, 8.4, 8.8},
    };
    const std::vector<LabelSheet>& sheets = BuiltInLabelSheets();
    // Order matters: the later tests take the 12-label sheet as index 1.
    ASSERT_EQ(sheets.size(), std::size(expected));
    for (size_t i = 0; i < sheets.size(); ++i) {
        const LabelSheet& s = sheets[i];
        const auto& e = expected[i];
        SCOPED_TRACE(s.Name.toStdString());
        EXPECT_EQ(s.Name, QString::fromUtf16(e.name));
        EXPECT_EQ(s.PaperWidthMm, 210);
        EXPECT_EQ(s.PaperHeightMm, 297);
        EXPECT_EQ(s.Columns, e.columns);
        EXPECT_EQ(s.Rows, e.rows);
        // Margins come out of arithmetic, so they get a tolerance, while the pitches are compared
        // exactly with the label size.
        EXPECT_NEAR(s.LeftMm, e.left, 1e-9);
        EXPECT_NEAR(s.TopMm, e.top, 1e-9);
        EXPECT_EQ(s.PitchXMm, e.width);
        EXPECT_EQ(s.PitchYMm, e.height);
        EXPECT_FALSE(LabelSheetProblem(s).has_value());
        // The last label's far corner mirrors the first one's margins.
        const QRectF last = s.LabelRect(s.Count() - 1);
        // For example, with 44 labels: 8.4 + 4×48.3 = 201.6, which leaves 8.4 mm on the right.
        EXPECT_NEAR(210 - last.right(), e.left, 1e-6);
        EXPECT_NEAR(297 - last.bottom(), e.top, 1e-6);
    }
    // Counting along the rows: label 3 of the 12 is the second row's first.
    EXPECT_EQ(sheets[1].LabelRect(2).topLeft(), QPointF(18.6, 21.6 + 42.3));
}

TEST(LabelSheets, BadLayoutsAreRefusedNamingTheValue)
{
    const struct {
        LabelSheet sheet;
        const char16_t* mentions;
    } cases[] = {
        {Grid(2, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3, 0, 297), u"用紙の幅 0mm"},
        // The paper size dialog's bounds.
        {Grid(1, 1, 5, 5, 0, 0, 5, 5, 9.9, 297), u"用紙の幅 9.9mm が正しくありません（10～420mm にして下さい）"},
        {Grid(1, 1, 5, 5, 0, 0, 5, 5, 210, 420.5), u"用紙の高さ 420.5mm"},
        {Grid(1, 1, 5, 5, 0, 0, 5, 5, 1e6, 297), u"用紙の幅 1000000mm"},
        {Grid(2, 6, 0, 42.3, 18.6, 21.6, 86.4, 42.3), u"ラベルの幅 0mm"},
        {Grid(2, 6, 86.4, -5, 18.6, 21.6, 86.4, 42.3), u"ラベルの高さ -5mm"},
        {Grid(0, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3), u"列の数 0"},
        {Grid(2, -1, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3), u"行の数 -1"},
        {Grid(2, 6, 86.4, 42.3, -1, 21.6, 86.4, 42.3), u"左の余白 -1mm"},
        // Pitch below the label: neighbours overlap.
        {Grid(2, 6, 86.4, 42.3, 18.6, 21.6, 80, 42.3), u"横のピッチ 80mm がラベルの幅 86.4mm より小さく"},
        {Grid(2, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 40), u"縦のピッチ 40mm"},
        // Off the paper by 0.1 mm.
        {Grid(2, 6, 86.4, 42.3, 37.4, 21.6, 86.4, 42.3), u"右端 210.2mm、用紙の幅 210mm"},
        {Grid(2, 6, 86.4, 42.3, 18.6, 43.3, 86.4, 42.3), u"下端 297.1mm"},
        {Grid(10, 21, 10, 10, 0, 0, 10, 10), u"ラベルの数 210（10列×21行）が多すぎます（200まで）"},
    };
    // The off-paper cases work out as 37.4 + 2×86.4 = 210.2 mm and 43.3 + 6×42.3 = 297.1 mm, each
    // just past the 210×297 paper; 10×21 = 210 labels is over the 200 limit.
    for (const auto& c : cases) {
        const auto problem = LabelSheetProblem(c.sheet);
        // The expected text is streamed, so a case that wrongly passes says which one it was.
        ASSERT_TRUE(problem.has_value()) << QString::fromUtf16(c.mentions).toStdString();
        EXPECT_TRUE(problem->contains(QString::fromUtf16(c.mentions))) << problem->toStdString();
    }
    // Exactly 200 labels filling the paper edge to edge is sound.
    EXPECT_FALSE(LabelSheetProblem(Grid(10, 20, 21, 14.85, 0, 0, 21, 14.85)).has_value());
    // A single column needs no horizontal pitch.
    EXPECT_FALSE(LabelSheetProblem(Grid(1, 2, 100, 50, 0, 0, 0, 60)).has_value());

    // Start labels run from 1 to Count(); 0, 13 and −2 each get the same message giving the range
    // 1 to 12.
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    EXPECT_FALSE(StartLabelProblem(twelve, 1));
    EXPECT_FALSE(StartLabelProblem(twelve, 12));
    for (int start : {0, 13, -2})
        EXPECT_EQ(StartLabelProblem(twelve, start),
            QStringLiteral("開始位置 %1 はこの用紙にありません（1～12）").arg(start));
}

TEST(LabelSheets, RecordsFillLabelsAlongTheRowsFromTheStartLabel)
{
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    // A record lands at position start − 1 + n counted across the rows, and 12 or more rolls onto
    // the next sheet, e.g. start 5 and n 8: 4 + 8 = 12 gives sheet 1, index 0.
    const struct {
        int start, n, sheet, index;
    } cases[] = {
        {1, 0, 0, 0}, {1, 11, 0, 11}, {1, 12, 1, 0}, {5, 0, 0, 4}, {5, 7, 0, 11}, {5, 8, 1, 0}, {12, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const LabelCell cell = CellOfLabel(twelve, c.start, c.n);
        EXPECT_EQ(cell.Sheet, c.sheet) << c.start << " " << c.n;
        EXPECT_EQ(cell.Index, c.index) << c.start << " " << c.n;
    }
    // Starting at label 12, two labels use positions 11 and 12, hence 2 sheets; zero labels need
    // no sheet.
    EXPECT_EQ(SheetsForLabels(twelve, 1, 0), 0);
    EXPECT_EQ(SheetsForLabels(twelve, 1, 12), 1);
    EXPECT_EQ(SheetsForLabels(twelve, 1, 13), 2);
    EXPECT_EQ(SheetsForLabels(twelve, 12, 1), 1);
    EXPECT_EQ(SheetsForLabels(twelve, 12, 2), 2);
}

TEST(LabelSheets, CustomLayoutsAndNamesFromTheCommandLine)
{
    QString error;
    // After the tag come paper width and height, columns, rows, left, top, and horizontal and
    // vertical pitch; the label size comes from the two arguments, and label 3 sits at column 1,
    // row 1: 10 + 100 = 110 and 20 + 90 = 110.
    const auto custom = ParseCustomLabelSheet("custom,210,297,2,3,10,20,100,90", 80, 60, &error);
    ASSERT_TRUE(custom.has_value()) << error.toStdString();
    EXPECT_EQ(custom->LabelRect(3), QRectF(110, 110, 80, 60));
    // The name is built from the fields: 210×297 is called A4 and 2×3 gives 6 labels.
    EXPECT_EQ(custom->Name, QStringLiteral("A4 6面 80×60mm"));
    EXPECT_FALSE(LabelSheetProblem(*custom).has_value());

    // Seven values instead of eight, a fractional column count, text and infinity are each
    // refused, with the field and its raw text named.
    const struct {
        const char* text;
        const char16_t* mentions;
    } bad[] = {
        {"custom,210,297,2,3,10,20,100", u"8 つの値"},
        {"custom,210,297,2.5,3,10,20,100,90", u"列の数「2.5」が整数ではありません"},
        {"custom,210,abc,2,3,10,20,100,90", u"用紙の高さ「abc」が数ではありません"},
        {"custom,210,297,2,3,10,20,inf,90", u"横のピッチ「inf」が数ではありません"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ParseCustomLabelSheet(b.text, 80, 60, &error).has_value()) << b.text;
        EXPECT_TRUE(error.contains(QString::fromUtf16(b.mentions))) << error.toStdString();
    }

    const std::vector<LabelSheet>& sheets = BuiltInLabelSheets();
    // Lookup accepts a lowercase a, an ASCII x, no paper prefix, no size suffix and full-width
    // characters, and each of these finds the 12-label sheet.
    for (const char16_t* name : {u"A4 12面 86.4×42.3mm", u"a4 12面 86.4x42.3", u"12面 86.4×42.3mm", u"A4 12面",
             u"Ａ４　１２面"}) {
        const auto found = FindLabelSheet(QString::fromUtf16(name), sheets, &error);
        ASSERT_TRUE(found.has_value()) << QString::fromUtf16(name).toStdString() << error.toStdString();
        EXPECT_EQ(found->Count(), 12);
    }
    // A name matching several sheets is refused rather than settled on the first, and one matching
    // none gives the exact not-found message.
    EXPECT_FALSE(FindLabelSheet(QStringLiteral("A4"), sheets, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("いくつもあります"))) << error.toStdString();
    EXPECT_FALSE(FindLabelSheet(QStringLiteral("A4 13面"), sheets, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("ラベル用紙「A4 13面」はありません（kavrel sheets で一覧を表示します）"));
}

TEST(LabelSheets, TheTemplateSizeNoteSaysWhenThePageIsNotTheLabel)
{
    const LabelSheet twelve = BuiltInLabelSheets()[1];
    // Template sizes are single precision.
    EXPECT_FALSE(TemplateSizeNote(twelve, 86.4f, 42.3f).has_value());
    // A 100×148 mm page differs from the 86.4×42.3 mm label, so the note opens by giving both
    // sizes.
    const auto note = TemplateSizeNote(twelve, 100, 148);
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->startsWith(QStringLiteral("テンプレートの大きさ 100×148mm がラベル 86.4×42.3mm と違います")))
        << note->toStdString();
}

TEST(UserLabelSheets, WrittenWholeReadBackAndCheckedAgainstTheOthers)
{
    QTemporaryDir dir;
    const QString path = UserLabelSheetsPath(dir.filePath("app"));
    // A file that does not exist reads as no sheets and no error.
    UserLabelSheets none = ReadUserLabelSheets(path);
    EXPECT_TRUE(none.Sheets.empty());
    EXPECT_TRUE(none.Error.isEmpty());

    UserLabelSheets mine;
    // A pitch of 100×90 over 80×60 labels leaves 20 and 30 mm gaps, so the round trip covers a
    // layout unlike the built-ins.
    LabelSheet gaps = Grid(2, 3, 80, 60, 10, 20, 100, 90);
    gaps.Name = QStringLiteral("宛名 大 (すき間あり)");
    mine.Sheets.push_back(gaps);
    ASSERT_TRUE(WriteUserLabelSheets(path, mine));   // the app-data folder is made on the way
    const UserLabelSheets back = ReadUserLabelSheets(path);
    ASSERT_EQ(back.Sheets.size(), 1u);
    // The whole struct is compared, so every field must survive the write and the read.
    EXPECT_EQ(back.Sheets[0], gaps);
    // AllLabelSheets places the user sheets after the built-ins.
    ASSERT_EQ(AllLabelSheets(back).size(), BuiltInLabelSheets().size() + 1);
    EXPECT_EQ(AllLabelSheets(back).back().Name, gaps.Name);

    // Lines that are not a sound layout are kept as they are, never dropped.
    QByteArray bytes = test::ReadAll(path);
    // Two CRLF lines are added: one that is not a layout line and one whose horizontal pitch 80 is
    // below its width 86.4; both go to Unreadable, not Sheets.
    bytes += "broken\tline\r\n壊れ\t210\t297\t2\t6\t86.4\t42.3\t18.6\t21.6\t80\t42.3\r\n";
    ASSERT_TRUE(test::WriteAll(path, bytes));
    UserLabelSheets kept = ReadUserLabelSheets(path);
    EXPECT_EQ(kept.Sheets.size(), 1u);
    EXPECT_EQ(kept.Unreadable.size(), 2);
    // With no good sheets left, the write must still carry the unreadable lines back to disk
    // unchanged.
    kept.Sheets.clear();
    ASSERT_TRUE(WriteUserLabelSheets(path, kept));
    EXPECT_EQ(ReadUserLabelSheets(path).Unreadable, kept.Unreadable);

    // A place that cannot hold the file is told, not passed over.
    QString error;
    // The path built under the existing sheets file asks for a folder where a file already stands,
    // so the write fails and fills in the error.
    EXPECT_FALSE(WriteUserLabelSheets(UserLabelSheetsPath(path), mine, &error));
    EXPECT_FALSE(error.isEmpty());

    // A user sheet's name must be non-empty, free of tabs and line breaks, unlike any built-in
    // name even when written loosely, not start with custom, and not already be used.
    const struct {
        QString name;
        const char16_t* mentions;
    } names[] = {
        {QString(), u"名前がありません"},
        {QStringLiteral("a\tb"), u"タブや改行"},
        {QStringLiteral("A4 12面 86.4x42.3"), u"用意されたラベル用紙と同じ"},
        {QStringLiteral("custom,1"), u"custom で始まる名前"},
        {QStringLiteral("宛名 大 (すき間あり)"), u"もうあります"},
    };
    for (const auto& n : names) {
        LabelSheet s = Grid(2, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3);
        s.Name = n.name;
        // Without an index every stored user sheet counts, so the name of gaps clashes here.
        const auto problem = UserLabelSheetProblem(s, mine.Sheets);
        ASSERT_TRUE(problem.has_value()) << n.name.toStdString();
        EXPECT_TRUE(problem->contains(QString::fromUtf16(n.mentions))) << problem->toStdString();
    }
    // Editing a layout under its own name is fine.
    EXPECT_FALSE(UserLabelSheetProblem(gaps, mine.Sheets, 0).has_value());
}

} // namespace
} // namespace kavrel
