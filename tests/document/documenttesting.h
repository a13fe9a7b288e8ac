/*
 * Helpers shared by the document tests. TestPicture and SamePixels build pictures and compare them
 * pixel by pixel. RichDocument fills every kind of field with edge values, and ExpectSameDocument
 * compares two documents field by field within a trace that names the slot. FolderListing gives a
 * sorted listing of a folder for comparisons.
 */
#pragma once

#include "document/frametable.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

// Documents and checks shared by the document tests.
namespace kavrel::test {

// A full-width font name that the document tests use as the default font.
inline const QString kTestFont = QStringLiteral("ＭＳ Ｐゴシック");

// A picture with some structure, so that a mix-up of pictures or a flipped one shows.
inline QImage TestPicture(int width, int height, QColor colour)
{
    // A black block at the top left and a white block lower right make the picture asymmetric. For
    // 6 x 4 the black block is 2 x 2 at (0, 0) and the white one is 1 x 1 at (3, 2).
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, width / 3, height / 2, Qt::black);
    p.fillRect(width / 2, height / 2, width / 4, height / 3, Qt::white);
    return image;
}

inline bool SamePixels(const QImage& a, const QImage& b)
{
    // Two null images count as the same; one null and one not never do.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Converting both sides first means only the pixels are compared, not the stored formats.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Every kind of field: multi-line and marker texts, negative and fractional numbers,
// pictures, an underlay, a shuffled stacking order.
inline Document RichDocument()
{
    Document doc;
    NewDocument(doc, kTestFont);
    doc.PaperWidthMm = 100.5f;
    doc.PaperHeightMm = 148;
    // Offsets are kept as text, with spaces and units as written.
    doc.PrintOffsetLeft = QStringLiteral("-1.5");
    doc.PrintOffsetTop = QStringLiteral(" 2 mm");
    doc.UnderlayLeftMm = -7;
    doc.UnderlayTopMm = 3;
    doc.UnderlayExtraWidthMm = -30;
    doc.UnderlayExtraHeightMm = 12;
    doc.UnderlayPicture = TestPicture(40, 30, Qt::yellow);

    FrameRecord& a = doc.Frames[1];
    a.Text = QStringLiteral("一行目\r\n二行目\r\n\r\n四行目 ");
    a.FontName = QStringLiteral("ＭＳ 明朝");
    a.FontSize = 10.5f;
    a.LeftMm = -5;
    // The int16 extremes for the numeric fields.
    a.TopMm = 32767;
    a.WidthMm = -32768;
    a.HeightMm = 7;
    a.Bold = true;
    a.Underline = true;
    a.Color = 0x123456;
    a.Style = 3;
    a.FlagText = QStringLiteral("予約済み");

    FrameRecord& b = doc.Frames[2];
    // Negative and fractional values must survive untouched, even where they make no sense.
    b.FontSize = -0.5f;
    b.Italic = true;
    b.Color = 0xFFFFFF;
    b.Style = -1;

    doc.Frames[4].Text = PictureMarker(4);
    doc.Frames[4].InUse = true;
    doc.Frames.FramePicture(4) = TestPicture(64, 48, Qt::red);

    // A shape marker with corner 2.5 for slot 5.
    doc.Frames[5].Text = ShapeMarkerText(5, 2.5);
    doc.Frames[5].FontName = QStringLiteral("角の丸い四角");
    doc.Frames[5].FontSize = 0.25f;
    doc.Frames[5].Style = 1;
    doc.Frames[5].InUse = true;

    doc.Frames[6].Text = PictureMarker(6);   // a picture frame without its picture
    doc.Frames[6].InUse = true;

    doc.Frames[30].Text = PictureMarker(30);
    doc.Frames[30].InUse = false;             // free slots keep their pictures too
    doc.Frames.FramePicture(30) = TestPicture(5, 7, Qt::blue);

    doc.Frames[31].InUse = true;
    doc.Frames[31].Style = 4;
    doc.Frames[31].Text = QStringLiteral("123-4567");
    doc.Frames[52].InUse = true;
    doc.Frames[52].FontSize = 1234.75f;

    // The order matters: 30 goes to the top, then 2 to the bottom, then 52 below 2, so 52 ends
    // lowest and 2 second lowest.
    ChangeZOrder(doc, 30, kZOrderTop);
    ChangeZOrder(doc, 2, kZOrderBottom);
    ChangeZOrder(doc, 52, kZOrderBottom);
    return doc;
}

// Field by field, so a failure names the slot and the field.
inline void ExpectSameDocument(const Document& expected, const Document& actual)
{
    EXPECT_EQ(actual.PaperWidthMm, expected.PaperWidthMm);
    EXPECT_EQ(actual.PaperHeightMm, expected.PaperHeightMm);
    EXPECT_EQ(actual.PrintOffsetLeft, expected.PrintOffsetLeft);
    EXPECT_EQ(actual.PrintOffsetTop, expected.PrintOffsetTop);
    EXPECT_EQ(actual.UnderlayLeftMm, expected.UnderlayLeftMm);
    EXPECT_EQ(actual.UnderlayTopMm, expected.UnderlayTopMm);
    EXPECT_EQ(actual.UnderlayExtraWidthMm, expected.UnderlayExtraWidthMm);
    EXPECT_EQ(actual.UnderlayExtraHeightMm, expected.UnderlayExtraHeightMm);
    EXPECT_TRUE(SamePixels(actual.UnderlayPicture, expected.UnderlayPicture));
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        const FrameRecord& e = expected.Frames[slot];
        const FrameRecord& a = actual.Frames[slot];
        EXPECT_EQ(a.Text, e.Text);
        EXPECT_EQ(a.FontName, e.FontName);
        // An exact float comparison; the values must round-trip bit for bit.
        EXPECT_EQ(a.FontSize, e.FontSize);
        EXPECT_EQ(a.LeftMm, e.LeftMm);
        EXPECT_EQ(a.TopMm, e.TopMm);
        EXPECT_EQ(a.WidthMm, e.WidthMm);
        EXPECT_EQ(a.HeightMm, e.HeightMm);
        EXPECT_EQ(a.Bold, e.Bold);
        EXPECT_EQ(a.Italic, e.Italic);
        EXPECT_EQ(a.Underline, e.Underline);
        EXPECT_EQ(a.Color, e.Color);
        EXPECT_EQ(a.Style, e.Style);
        EXPECT_EQ(a.FlagText, e.FlagText);
        EXPECT_EQ(a.InUse, e.InUse);
        EXPECT_EQ(a.ZOrder, e.ZOrder);
        EXPECT_TRUE(SamePixels(actual.Frames.FramePicture(slot), expected.Frames.FramePicture(slot)));
    }
}

// Names of every entry in a folder, hidden ones included, recursively, relative to it.
inline QStringList FolderListing(const QString& folder)
{
    QStringList names;
    // Hidden and system entries are listed as well; "." and ".." are not.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // Sorted so that the listing does not depend on the order of iteration.
    names.sort();
    return names;
}

} // namespace kavrel::test
