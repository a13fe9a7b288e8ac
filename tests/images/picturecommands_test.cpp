// Pictures into frames, the underlay commands and the two quarter turns, on the document alone.

#include "common/picturefile.h"
#include "images/picturecommands.h"
#include "images/quarterturn.h"
#include "images/underlaycommands.h"

#include "support/sessiontesting.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace kavrel {
namespace {

QImage RandomPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    // Setting the top byte makes every pixel opaque, so the picture still equals itself after a
    // round trip through a format without alpha.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, random->generate() | 0xFF000000u);
    return picture;
}

QImage Clockwise(const QImage& source)
{
    QImage turned(source.height(), source.width(), QImage::Format_RGB32);
    // Source pixel (x, y) goes to column height−1−y of row x; in a 3 wide, 2 high source the
    // top-left pixel (0, 0) lands at (1, 0), the top-right corner of the 2 wide result.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            turned.setPixel(source.height() - 1 - y, x, source.pixel(x, y));
    return turned;
}

// The bitwise CRC-32 that PNG chunks carry; the bomb case below recomputes it, so a PNG with a
// patched size still has a valid checksum and can fail only on its size.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for odd values, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Encodes into memory with Qt's own writer; the EXPECT fails the test if Qt cannot write the
// format, which is why the GIF below is built by hand.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

class PictureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test gets slot 5 in use; without a marker in its text it is a plain text frame,
        // which the drop test relies on.
        Given([](Document& d) { d.Frames[5].InUse = true; });
    }

    // The document as a test starts from, unchanged as far as saving goes.
    void Given(const std::function<void(Document&)>& change)
    {
        // The change is applied to a copy, and the copy is then reopened as the session's
        // document, so a test can set any field directly without running a command.
        Document d = session.Doc();
        change(d);
        session.OpenDocument(d, QString());
    }
    bool Dirty() const { return session.IsDirty(); }
    void TearDown() override { SetTurnProgramPath({}); }

    QString Save(const QString& name, const QByteArray& bytes)
    {
        // Names may hold blanks and non-ASCII characters, as the first test's file name does.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(test::WriteAll(path, bytes));
        return path;
    }

    QString AppData() const { return dir.filePath("appdata"); }
    QStringList AppDataFiles() const
    {
        // Hidden files are listed too, so dot-prefixed temporary files count as leftovers; only
        // the lock file may stay.
        QStringList names = QDir(AppData()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("turn.lock");
        return names;
    }

    QString FakeTool(const QByteArray& body)
    {
        // The script gets owner execute permission, since the runner starts it directly as the
        // turn program.
        const QString path = Save("fake-turn", "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // doc is declared after session because members are initialised in declaration order and doc
    // binds to session.Doc().
    DocumentSession session{QStringLiteral("ＭＳ 明朝")};
    const Document& doc = session.Doc();
    // Removed along with the fixture, and with it every saved picture, every script and the
    // appdata folder.
    QTemporaryDir dir;
};

TEST_F(PictureCommands, LoadingMakesAPictureFrameOfThePicturesOwnSize)
{
    // The frame already holds text, to show that loading replaces it with the picture marker.
    Given([](Document& d) { d.Frames[5].Text = "何かの文字"; });
    // The name has no picture extension, so the file must be recognised by its content; the name
    // also holds a blank and non-ASCII characters.
    const QString path = Save("名前 のない.dat", Encoded(RandomPicture(600, 300), "PNG"));
    // An empty optional means success; a Message comes back only on failure.
    EXPECT_FALSE(SetFramePicture(session, path, 5));
    // The marker carries the slot number padded with zeros to three digits.
    EXPECT_EQ(doc.Frames[5].Text, "<---kavrWPic005--->");
    // At the session's starting scale three pixels make a millimetre: 600 / 3 = 200 and 300 / 3 =
    // 100.
    EXPECT_EQ(doc.Frames[5].WidthMm, 200);
    EXPECT_EQ(doc.Frames[5].HeightMm, 100);
    // The picture keeps its full pixel size; only the frame is measured in millimetres.
    EXPECT_EQ(doc.Frames.FramePicture(5).size(), QSize(600, 300));
    EXPECT_TRUE(Dirty());
    // Loading is one named step in the undo history.
    EXPECT_EQ(session.History().undoText(), QStringLiteral("画像の読込"));

    // The same picture at zoom step 2 (6 pixels per millimetre) makes a smaller frame.
    session.SetCanvasScale(6);
    // Loading the same file again sizes the frame at the new scale: 600 / 6 = 100 and 300 / 6 =
    // 50.
    EXPECT_FALSE(SetFramePicture(session, path, 5));
    EXPECT_EQ(doc.Frames[5].WidthMm, 100);
    EXPECT_EQ(doc.Frames[5].HeightMm, 50);
}

TEST_F(PictureCommands, ABigPhotoIsFittedInsideThePageAndKeptWhole)
{
    // 6000 x 4000 at 12 pixels per millimetre would be 500 x 333 mm; the A4 page is 210 x 297.
    EXPECT_EQ(PictureFrameSizeMm({6000, 4000}, 12, 210, 297), QSize(210, 140));
    // One factor keeps the proportions. In the case above the width binds, and 333 × 210 / 500
    // gives 140. Here 4000 by 6000 pixels at 3 per mm is about 1333 by 2000 mm, so the height
    // binds, and 1333 × 297 / 2000 gives 198.
    EXPECT_EQ(PictureFrameSizeMm({4000, 6000}, 3, 210, 297), QSize(198, 297));
    // Small pictures keep one screen pixel per picture pixel; nothing shrinks below 1 mm.
    EXPECT_EQ(PictureFrameSizeMm({300, 150}, 3, 210, 297), QSize(100, 50));
    // One pixel at 3 per mm is a third of a millimetre, which is raised to the 1 mm floor.
    EXPECT_EQ(PictureFrameSizeMm({1, 1}, 3, 210, 297), QSize(1, 1));
    // 20000 pixels is about 6667 mm, fitted down to 210. The height, already a third of a
    // millimetre, shrinks further and is held at 1 mm, so a picture this thin does not keep its
    // ratio.
    EXPECT_EQ(PictureFrameSizeMm({20000, 1}, 3, 210, 297), QSize(210, 1));

    // Setting an image directly follows the same rule, here at 12 pixels per mm: the frame comes
    // out 210 mm wide and the picture keeps all 6000 by 4000 pixels.
    session.SetCanvasScale(12);
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    SetFramePictureImage(session, photo, 5);
    EXPECT_EQ(doc.Frames[5].WidthMm, 210);
    EXPECT_EQ(doc.Frames.FramePicture(5).size(), QSize(6000, 4000));
}

TEST_F(PictureCommands, BadFilesGiveTheMessageAndChangeNothing)
{
    // A valid JPEG; the cases below keep only its first third.
    const QByteArray jpeg = Encoded(RandomPicture(64, 64), "JPEG");
    // Qt writes no GIF: a header, a screen descriptor and the start of an image, then the end.
    const QByteArray gif = QByteArray("GIF89a\x40\x00\x40\x00\xF7\x00\x00", 13) + QByteArray(60, '\x11');
    // A complete BMP, whose 54-byte header the bomb reuses.
    const QByteArray bmp = Encoded(RandomPicture(64, 64), "BMP");
    // A BMP header claiming 100 000 x 100 000 pixels of 24 bits.
    QByteArray bomb = bmp.left(54);
    // In a BMP file the width and height sit at offsets 18 and 22, little-endian.
    qToLittleEndian<qint32>(100000, bomb.data() + 18);
    qToLittleEndian<qint32>(100000, bomb.data() + 22);
    // In a PNG the size fields start at byte 16, inside the header chunk whose type begins at byte
    // 12.
    QByteArray pngBomb = Encoded(RandomPicture(8, 8), "PNG");
    qToBigEndian<quint32>(60000, pngBomb.data() + 16);
    qToBigEndian<quint32>(60000, pngBomb.data() + 20);
    // The chunk's CRC covers its 4-byte type and 13 data bytes, 17 bytes from offset 12, and
    // follows them at byte 29; recomputing it leaves the huge size as the file's only fault.
    qToBigEndian<quint32>(Crc32(pngBomb.mid(12, 17)), pngBomb.data() + 29);
    // A folder with a picture's name, which must be refused like a bad file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.bmp"));
    struct Case {
        const char* What;
        QString Path;
    };
    const Case cases[] = {
        {"truncated JPEG", Save("t.jpg", jpeg.left(jpeg.size() / 3))},
        {"truncated GIF", Save("t.gif", gif)},
        {"truncated BMP", Save("t.bmp", bmp.left(bmp.size() / 2))},
        {"zero bytes", Save("zero.bmp", {})},
        {"text named .bmp", Save("text.bmp", "これは画像ではありません\r\n")},
        {"a folder", dir.filePath("folder.bmp")},
        {"missing", dir.filePath("missing.bmp")},
        {"BMP bomb", Save("bomb.bmp", bomb)},
        {"PNG bomb", Save("bomb.png", pngBomb)},
    };
    // The frame and the underlay get content and shifts, so a failed load that cleared or moved
    // anything would show up in the comparisons.
    Given([](Document& d) {
        d.Frames[5].Text = PictureMarker(5);
        d.Frames[5].WidthMm = 40;
        d.Frames.FramePicture(5) = RandomPicture(4, 4);
        d.UnderlayPicture = RandomPicture(5, 5);
        d.UnderlayLeftMm = 4;
        d.UnderlayExtraWidthMm = 9;
    });
    // A copy taken after Given, compared against after every refused file.
    const Document before = doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::optional<Message> message = SetFramePicture(session, c.Path, 5);
        ASSERT_TRUE(message);
        // The text is the path, a CRLF line break, then a fixed warning sentence.
        EXPECT_EQ(message->Text, c.Path + "\r\nはこのアプリケーションでは読み込めません");
        EXPECT_EQ(message->Icon, MessageIcon::Warning);
        EXPECT_EQ(message->Title, kMainWindowCaption);
        // Frames compare whole, pictures included, so the earlier picture must still be in place.
        EXPECT_EQ(doc.Frames, before.Frames);
        EXPECT_FALSE(Dirty());
    }
    // The underlay: the message, and no underlay afterwards, with the shifts kept. Removing the
    // underlay changed the document: a step that undo takes back.
    const std::optional<Message> message = SetUnderlay(session, cases[0].Path);
    ASSERT_TRUE(message);
    EXPECT_TRUE(doc.UnderlayPicture.isNull());
    EXPECT_EQ(doc.UnderlayLeftMm, 4);
    EXPECT_EQ(doc.UnderlayExtraWidthMm, 0);
    // Undo restores the old picture, and because this returns the document to its opened state,
    // the session is clean again.
    session.History().undo();
    EXPECT_EQ(doc.UnderlayPicture, before.UnderlayPicture);
    EXPECT_FALSE(Dirty());
}

TEST_F(PictureCommands, OddButValidPicturesLoad)
{
    // The extremes of PictureFrameSizeMm, a single pixel and a 20000 by 1 line, written to the
    // same file name in turn.
    for (const QSize size : {QSize(1, 1), QSize(20000, 1)}) {
        const QString path = Save("odd.png", Encoded(RandomPicture(size.width(), size.height()), "PNG"));
        EXPECT_FALSE(SetFramePicture(session, path, 5));
        EXPECT_EQ(doc.Frames.FramePicture(5).size(), size);
        // Frames never go below 1 mm on either side, nor past the 210 mm page width.
        EXPECT_GE(doc.Frames[5].WidthMm, 1);
        EXPECT_GE(doc.Frames[5].HeightMm, 1);
        EXPECT_LE(doc.Frames[5].WidthMm, 210);
    }
}

// A plain bitmap as a scanner writes it: 24 or 32 bits, rows bottom-up or top-down, padded to 4 bytes.
QByteArray PlainBitmap(const QImage& image, int bits, bool topDown)
{
    // Rows are padded to a multiple of 4 bytes: 13 pixels at 24 bits use 39 bytes, and (312 + 31)
    // / 32 × 4 = 40.
    const int rowBytes = (image.width() * bits + 31) / 32 * 4;
    QByteArray out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    // The header fields are the file size at offset 2, the pixel data offset of 54, the info
    // header size of 40, the width and height, one plane and the bit count; the compression field
    // stays zero, which means uncompressed.
    qToLittleEndian<quint32>(54 + rowBytes * image.height(), out.data() + 2);
    qToLittleEndian<quint32>(54, out.data() + 10);
    qToLittleEndian<quint32>(40, out.data() + 14);
    qToLittleEndian<qint32>(image.width(), out.data() + 18);
    // A negative height marks rows stored top-down.
    qToLittleEndian<qint32>(topDown ? -image.height() : image.height(), out.data() + 22);
    qToLittleEndian<quint16>(1, out.data() + 26);
    qToLittleEndian<quint16>(bits, out.data() + 28);
    for (int i = 0; i < image.height(); ++i) {
        // Bottom-up files store the image's last row first.
        const int y = topDown ? i : image.height() - 1 - i;
        QByteArray row(rowBytes, '\x5A');   // the padding holds rubbish
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each pixel takes 3 or 4 bytes, stored blue, green, red.
            char* at = row.data() + x * bits / 8;
            at[0] = char(qBlue(p));
            at[1] = char(qGreen(p));
            at[2] = char(qRed(p));
            // The fourth byte is not 0xFF, so a reader that took it as alpha would no longer match
            // the opaque source.
            if (bits == 32)
                at[3] = char(0x77);
        }
        out += row;
    }
    return out;
}

TEST_F(PictureCommands, PlainBitmapsReadPixelForPixel)
{
    // Widths 1, 3 and 13 all need row padding at 24 bits, and each size runs in both bit depths
    // and both row orders.
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(13, 7)})
        for (int bits : {24, 32})
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << bits << " bits, top-down "
                                                << topDown);
                const QImage picture = RandomPicture(size.width(), size.height());
                const QByteArray bytes = PlainBitmap(picture, bits, topDown);
                // The read picture must equal the source pixel for pixel, with the padding bytes
                // ignored.
                EXPECT_EQ(ReadPictureFile(Save("plain.bmp", bytes)), picture);
                // One byte short of the last row: refused, never shown with a black row.
                EXPECT_TRUE(ReadPictureFile(Save("short.bmp", bytes.chopped(1))).isNull());
            }
}

TEST_F(PictureCommands, JpegPhotosComeUprightByTheirOrientationTag)
{
    // A 40 x 20 photo taken with the camera turned: tag 6 asks for a clockwise quarter turn.
    QImage photo(40, 20, QImage::Format_RGB32);
    photo.fill(Qt::white);
    // The writer records the turn in the orientation tag; the stored pixels stay 40 by 20.
    QImageWriter writer(dir.filePath("photo.jpg"), "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(photo));
    // Reading applies the tag, so the picture comes back 20 wide and 40 high.
    EXPECT_EQ(ReadPictureFile(dir.filePath("photo.jpg")).size(), QSize(20, 40));
}

TEST_F(PictureCommands, DropsOnlyLoadIntoPictureFrames)
{
    const QString path = Save("p.bmp", Encoded(RandomPicture(30, 60), "BMP"));
    // Starts true, so a refused drop is seen to set it false.
    bool taken = true;
    // A text frame (slot 5) and a shape frame do not take the file.
    EXPECT_FALSE(DropOntoFrame(session, path, 5, &taken));
    EXPECT_FALSE(taken);
    // Its marker text makes slot 6 a shape frame.
    Given([](Document& d) { d.Frames[6].Text = ShapeMarkerText(6, 0); });
    EXPECT_FALSE(DropOntoFrame(session, path, 6, &taken));
    EXPECT_FALSE(taken);
    // Refused drops leave the document unchanged.
    EXPECT_FALSE(Dirty());
    Given([](Document& d) { d.Frames[5].Text = PictureMarker(5); });
    // Once slot 5 carries the picture marker, the drop loads. The return value is an empty
    // optional either way; only taken tells the two outcomes apart.
    EXPECT_FALSE(DropOntoFrame(session, path, 5, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(doc.Frames.FramePicture(5).size(), QSize(30, 60));
    // 30 pixels at three per millimetre make 10 mm.
    EXPECT_EQ(doc.Frames[5].WidthMm, 10);
}

TEST_F(PictureCommands, UnderlayLoadDeleteAndNudge)
{
    const QString path = Save("scan.bmp", Encoded(RandomPicture(50, 70), "BMP"));
    // With no underlay both flags are off, whatever the second argument says.
    EXPECT_EQ(PrepareUnderlayMenu(doc, true), (UnderlayMenuState{false, false}));
    // The placement is set before loading, to show that a new underlay resets all four values to
    // 0.
    session.SetUnderlayPlacement(7, -2, 10, -10);
    EXPECT_FALSE(SetUnderlay(session, path));
    EXPECT_EQ(doc.UnderlayPicture.size(), QSize(50, 70));
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(doc.UnderlayLeftMm, 0);
    EXPECT_EQ(doc.UnderlayTopMm, 0);
    EXPECT_EQ(doc.UnderlayExtraWidthMm, 0);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, 0);
    EXPECT_EQ(PrepareUnderlayMenu(doc, true), (UnderlayMenuState{true, true}));
    // With an underlay the first flag is on and the second follows the second argument.
    EXPECT_EQ(PrepareUnderlayMenu(doc, false), (UnderlayMenuState{true, false}));

    // The diagonals of a 48 x 48 button split it into four triangles; diagonal and centre go vertically.
    struct Press {
        QPoint At;
        NudgeDirection Expected;
    };
    // (40, 30) is 8 from the right edge and 18 from the bottom, so it falls in the right triangle;
    // (10, 10) and (40, 40) lie on a diagonal and go up and down.
    const Press presses[] = {
        {{46, 24}, NudgeDirection::Right}, {{2, 24}, NudgeDirection::Left}, {{24, 2}, NudgeDirection::Up},
        {{24, 46}, NudgeDirection::Down}, {{24, 24}, NudgeDirection::Down}, {{10, 10}, NudgeDirection::Up},
        {{40, 40}, NudgeDirection::Down}, {{40, 30}, NudgeDirection::Right},
    };
    for (const Press& p : presses)
        EXPECT_EQ(NudgeDirectionAt(p.At, {48, 48}), p.Expected) << p.At.x() << "," << p.At.y();
    // Marking the document saved clears the dirty flag, and the step count is taken here, so the
    // nudges below are measured on their own.
    session.MarkSaved(QString());
    const int steps = session.History().count();
    // Each press moves 1 mm: three Ups take the top from 0 to −3, and one Right takes the left to
    // 1.
    for (int i = 0; i < 3; ++i)
        NudgeUnderlay(session, NudgeDirection::Up);
    NudgeUnderlay(session, NudgeDirection::Right);
    EXPECT_EQ(doc.UnderlayTopMm, -3);
    EXPECT_EQ(doc.UnderlayLeftMm, 1);
    // The shift is saved with the template: changed, and one step for the run of presses.
    EXPECT_TRUE(Dirty());
    // The four presses merge into a single undo step.
    EXPECT_EQ(session.History().count(), steps + 1);

    DeleteUnderlay(session);
    EXPECT_TRUE(doc.UnderlayPicture.isNull());
    EXPECT_TRUE(Dirty());
}

TEST_F(PictureCommands, ClipboardHandOverIsABitmapWithoutExtension)
{
    // The appdata folder is not made beforehand in this test.
    const QString handOver = AppData() + "/" + kClipboardHandOverName;
    const QImage picture = RandomPicture(9, 5);
    ASSERT_TRUE(WriteClipboardHandOver(picture, handOver));
    // BM is the bitmap signature, so the file is a BMP even though its name has no extension.
    EXPECT_TRUE(test::ReadAll(handOver).startsWith("BM"));
    EXPECT_FALSE(SetFramePicture(session, handOver, 5));
    // Converted before comparing, since the stored format may differ from the source's.
    EXPECT_EQ(doc.Frames.FramePicture(5).convertToFormat(QImage::Format_RGB32), picture);
    // A null image is refused.
    EXPECT_FALSE(WriteClipboardHandOver(QImage(), handOver));
}

TEST_F(PictureCommands, UnderlayRotationWithTheRealTool)
{
    ASSERT_EQ(TurnProgramPath(), test::BuiltProgram("turn"));
    const QImage scan = RandomPicture(21, 30);
    // Shifts and a frame position are set, to see which of them the turn resets.
    Given([&](Document& d) {
        d.UnderlayPicture = scan;
        d.UnderlayLeftMm = 3;
        d.UnderlayExtraHeightMm = 5;
        d.Frames[5].LeftMm = 150;
    });
    EXPECT_FALSE(RotateUnderlay(session, AppData()));
    // After one clockwise turn the pixels match the reference, the A4 paper swaps to landscape,
    // the underlay shifts are reset and the frame stays at 150.
    EXPECT_EQ(doc.UnderlayPicture.convertToFormat(QImage::Format_RGB32), Clockwise(scan));
    EXPECT_EQ(doc.PaperWidthMm, 297);
    EXPECT_EQ(doc.PaperHeightMm, 210);
    EXPECT_EQ(doc.UnderlayLeftMm, 0);
    EXPECT_EQ(doc.UnderlayExtraHeightMm, 0);
    EXPECT_EQ(doc.Frames[5].LeftMm, 150);
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(session.History().undoText(), QStringLiteral("下敷画像の回転"));
    // No hand-over or output file is left after a successful turn.
    EXPECT_EQ(AppDataFiles(), QStringList());
    // Three more turns, four in all, give back the original pixels and the portrait paper.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(RotateUnderlay(session, AppData()));
    EXPECT_EQ(doc.UnderlayPicture.convertToFormat(QImage::Format_RGB32), scan);
    EXPECT_EQ(doc.PaperWidthMm, 210);
}

TEST_F(PictureCommands, PictureRotationWithTheRealTool)
{
    const QImage picture = RandomPicture(120, 60);
    Given([&](Document& d) {
        d.Frames[5].Text = PictureMarker(5);
        d.Frames[5].WidthMm = 40;
        d.Frames[5].HeightMm = 20;
        d.Frames.FramePicture(5) = picture;
    });
    // The frame turn acts on the selected frame.
    session.Select(5);
    EXPECT_FALSE(RotateFramePicture(session, AppData()));
    // The frame's millimetre size swaps along with the picture.
    EXPECT_EQ(doc.Frames[5].WidthMm, 20);
    EXPECT_EQ(doc.Frames[5].HeightMm, 40);
    EXPECT_EQ(doc.Frames.FramePicture(5).convertToFormat(QImage::Format_RGB32), Clockwise(picture));
    EXPECT_TRUE(Dirty());
    EXPECT_EQ(session.History().undoText(), QStringLiteral("画像の回転"));
    EXPECT_EQ(AppDataFiles(), QStringList());
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(RotateFramePicture(session, AppData()));
    EXPECT_EQ(doc.Frames.FramePicture(5).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(doc.Frames[5].WidthMm, 40);
}

TEST_F(PictureCommands, FailedTurnsChangeNothing)
{
    Given([](Document& d) {
        d.UnderlayPicture = RandomPicture(8, 6);
        d.Frames[5].Text = PictureMarker(5);
        d.Frames[5].WidthMm = 40;
        d.Frames[5].HeightMm = 20;
        d.Frames.FramePicture(5) = RandomPicture(12, 6);
    });
    session.Select(5);
    const Document before = doc;
    // A missing program, one that exits 0 without writing output and one that exits 2 must each
    // make both turns fail without changing anything.
    for (const QString& tool : {dir.filePath("no-such-turn"), FakeTool("exit 0"), FakeTool("exit 2")}) {
        SCOPED_TRACE(tool.toStdString());
        SetTurnProgramPath(tool);
        std::optional<Message> message = RotateUnderlay(session, AppData());
        ASSERT_TRUE(message);
        // Both turns report the same text; the underlay's message is compared whole with
        // TurnFailedMessage.
        EXPECT_EQ(*message, TurnFailedMessage());
        message = RotateFramePicture(session, AppData());
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Text, "画像を回転できませんでした");
        EXPECT_EQ(doc.Frames, before.Frames);
        EXPECT_EQ(doc.UnderlayPicture, before.UnderlayPicture);
        // The paper stays portrait, since the underlay turn did not go through.
        EXPECT_EQ(doc.PaperWidthMm, 210);
        EXPECT_FALSE(Dirty());
        EXPECT_EQ(AppDataFiles(), QStringList());
    }
}

// A new picture frame on a postcard seen in a wide window: the centre of the view lies right of
// the page, yet the frame ends up on it, whole.
TEST(NewPictureFrames, LieInsideThePageAndEachNextOneStepsAside)
{
    // No fixture here: a session of its own with a postcard-sized page.
    DocumentSession session(QStringLiteral("IPAPGothic"));
    test::Given(session, [](Document& d) {
        d.PaperWidthMm = 100;
        d.PaperHeightMm = 148;
    });
    // The view's geometry in pixels: the page's top-left corner sits 20 pixels in from the
    // viewport's.
    ViewportGeometry view;
    view.ViewportWidth = 900;
    view.ViewportHeight = 700;
    view.PageLeft = 20;
    view.PageTop = 20;

    // As wide as the page: it can only lie at its left edge.
    const int wide = AddPictureFrame(session, view, RandomPicture(300, 120));
    ASSERT_GT(wide, 0);
    const FrameRecord& w = session.Frame(wide);
    EXPECT_EQ(w.WidthMm, 100);
    EXPECT_EQ(w.LeftMm, 0);
    EXPECT_LE(w.TopMm + w.HeightMm, 148);

    // In a window whose centre lies on the page: a small one there, the same picture again 5 mm
    // down and right of it, and a third 5 mm further.
    view.ViewportWidth = 400;
    const QImage small = RandomPicture(90, 60);
    const int first = AddPictureFrame(session, view, small);
    const int second = AddPictureFrame(session, view, small);
    const int third = AddPictureFrame(session, view, small);
    ASSERT_GT(third, 0);
    const FrameRecord& a = session.Frame(first);
    const FrameRecord& b = session.Frame(second);
    const FrameRecord& c = session.Frame(third);
    // 90 by 60 pixels at three per mm make 30 by 20 mm.
    EXPECT_EQ(QSize(a.WidthMm, a.HeightMm), QSize(30, 20));
    EXPECT_GE(a.LeftMm, 0);
    EXPECT_LE(a.LeftMm + a.WidthMm, 100);
    EXPECT_LE(a.TopMm + a.HeightMm, 148);
    EXPECT_EQ(QPoint(b.LeftMm, b.TopMm), QPoint(a.LeftMm + 5, a.TopMm + 5));
    EXPECT_EQ(QPoint(c.LeftMm, c.TopMm), QPoint(a.LeftMm + 10, a.TopMm + 10));
    EXPECT_LE(c.LeftMm + c.WidthMm, 100);

    // Each is one step: undone, it is gone.
    session.History().undo();
    EXPECT_FALSE(session.Frame(third).InUse);
}

// In the bottom right corner there is no room to step: the new frame stays inside the page.
TEST(NewPictureFrames, AtTheCornerStayInside)
{
    // Works on a plain Document, without a session.
    Document doc;
    NewDocument(doc, QStringLiteral("IPAPGothic"));
    doc.PaperWidthMm = 100;
    doc.PaperHeightMm = 148;
    for (int slot : {4, 5}) {
        doc.Frames[slot].InUse = true;
        // Both slots get the same 30 by 20 mm picture at three pixels per mm, and both are put at
        // 90, 140, past the edges of the 100 by 148 page.
        PutFramePicture(doc, RandomPicture(90, 60), slot, 3);
        doc.Frames[slot].LeftMm = 90;
        doc.Frames[slot].TopMm = 140;
        PlaceNewPictureFrame(doc, slot, 3);
    }
    // Each frame is pulled in to 100 − 30 = 70 and 148 − 20 = 128; slot 5 lands on slot 4's spot,
    // because stepping 5 mm further would leave the page.
    EXPECT_EQ(QPoint(doc.Frames[4].LeftMm, doc.Frames[4].TopMm), QPoint(70, 128));
    EXPECT_EQ(QPoint(doc.Frames[5].LeftMm, doc.Frames[5].TopMm), QPoint(70, 128)) << "no room to step aside";
}

} // namespace
} // namespace kavrel
