/*
 * Reading label sheets from template XML: a fixture yields four grids, each cell checked for
 * position and size along with the corner radius, and two templates that are listed as skipped
 * with a reason. Bad input is refused with Ok false, no sheets and an error that starts with the
 * reason. The refused inputs are truncated XML, a foreign root, DTD entities and oversized data,
 * the last both in memory and on disk.
 */
#include "print/labeltemplates.h"

#include "support/testsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Label sheets read from files in gLabels' XML template format.
namespace kavrel {
namespace {

// The first test reads this fixture whole, and the second truncates its bytes.
const QString kSheets = test::Fixture(QStringLiteral("labeltemplates/sheets.xml"));

// Linear search by exact name; the pointer points into read.Sheets and is valid only while read
// lives, with null returned when the name is absent.
const LabelSheet* Named(const LabelTemplates& read, const QString& name)
{
    for (const LabelSheet& s : read.Sheets)
        if (s.Name == name)
            return &s;
    return nullptr;
}

TEST(LabelTemplates, AFileGivesTheCellsItsDataDescribe)
{
    const LabelTemplates read = ReadLabelTemplateFile(kSheets);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    ASSERT_EQ(read.Sheets.size(), 4u);

    const struct {
        const char* name;
        double paperW, paperH;
        int columns, rows;
        double width, height, left, top, pitchX, pitchY, corner;
    } expected[] = {
        {"Kavrel T-12", 210, 297, 2, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3, 2},
        {"Kavrel T-12B", 210, 297, 2, 6, 86.4, 42.3, 18.6, 21.6, 86.4, 42.3, 2},
        // 189 x 72 pt, 3/16 in and 36 pt in, 198 pt and 1 in apart, on US letter.
        {"Kavrel T-3", 215.9, 279.4, 3, 10, 66.675, 25.4, 4.7625, 12.7, 69.85, 25.4, 0},
        {"Kavrel R-20", 210, 297, 4, 6, 40, 40, 15, 20, 45, 45, 20},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const LabelSheet* s = Named(read, QString::fromUtf8(e.name));
        ASSERT_NE(s, nullptr);
        // Parts holds the text after the first space of the name, e.g. T-12.
        EXPECT_EQ(s->Parts, QStringList{QString::fromUtf8(e.name).section(u' ', 1)});
        EXPECT_NEAR(s->PaperWidthMm, e.paperW, 0.01);
        EXPECT_NEAR(s->PaperHeightMm, e.paperH, 0.01);
        EXPECT_EQ(s->Columns, e.columns);
        EXPECT_EQ(s->Rows, e.rows);
        EXPECT_NEAR(s->CornerMm, e.corner, 0.01);
        for (int n = 0; n < s->Count(); ++n) {
            const QRectF cell = s->LabelRect(n);
            // Cells advance across the rows: with 3 columns, n = 4 is column 1, row 1; the 0.1 mm
            // tolerance absorbs point conversions such as 189 × 25.4 / 72 = 66.675.
            EXPECT_NEAR(cell.left(), e.left + (n % e.columns) * e.pitchX, 0.1) << n;
            EXPECT_NEAR(cell.top(), e.top + (n / e.columns) * e.pitchY, 0.1) << n;
            EXPECT_NEAR(cell.width(), e.width, 0.1) << n;
            EXPECT_NEAR(cell.height(), e.height, 0.1) << n;
        }
    }
    // What is not one grid on the paper is named, not taken.
    ASSERT_EQ(read.Skipped.size(), 2);
    EXPECT_TRUE(read.Skipped[0].startsWith(QStringLiteral("Kavrel X-2: "))) << read.Skipped[0].toStdString();
    EXPECT_TRUE(read.Skipped[1].startsWith(QStringLiteral("Kavrel X-WIDE: ラベルが用紙の右にはみ出します")))
        << read.Skipped[1].toStdString();
}

TEST(LabelTemplates, BadFilesAreRefusedWithTheReason)
{
    const QByteArray sheet = test::ReadAll(kSheets);
    const struct {
        QByteArray bytes;
        const char16_t* reason;
    } cases[] = {
        {sheet.left(sheet.size() / 2), u"XML として読めません"},
        {"<html><body/></html>", u"gLabels のテンプレートのファイルではありません"},
        {"", u"XML として読めません"},
        // A billion laughs: refused before anything is expanded.
        {"<?xml version=\"1.0\"?><!DOCTYPE g [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><Glabels-templates><Template brand=\"&c;\" part=\"1\" size=\"A4\"/>"
         "</Glabels-templates>",
            u"DTD や実体参照のあるファイルは読み込みません"},
        {"<Glabels-templates><Template brand=\"&x;\" part=\"1\" size=\"A4\"/></Glabels-templates>", u""},
        {QByteArray(kLabelTemplateFileLimit + 1, ' '), u"ファイルが大きすぎます"},
    };
    // The undefined-entity case checks only Ok and the empty sheets, since an empty prefix matches
    // any error.
    for (const auto& c : cases) {
        const LabelTemplates read = ParseLabelTemplates(c.bytes);
        EXPECT_FALSE(read.Ok);
        EXPECT_TRUE(read.Sheets.empty());
        EXPECT_TRUE(read.Error.startsWith(QString::fromUtf16(c.reason))) << read.Error.toStdString();
    }
    // A file too large is not read past the limit.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.xml");
    // The spaces alone fill exactly the limit, and the tags push the file past it.
    ASSERT_TRUE(test::WriteAll(huge, "<Glabels-templates>" + QByteArray(kLabelTemplateFileLimit, ' ') + "</Glabels-templates>"));
    // The error ends with the size message giving the limit as 4 MB; a missing file's error ends
    // with the cannot-open text.
    EXPECT_TRUE(ReadLabelTemplateFile(huge).Error.endsWith(QStringLiteral("ファイルが大きすぎます（4 MB まで）")));
    EXPECT_TRUE(ReadLabelTemplateFile(dir.filePath("none.xml")).Error.endsWith(QStringLiteral("開けません")));
}

} // namespace
} // namespace kavrel
