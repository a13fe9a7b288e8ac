/*
 * Tests the JSON form of a document in both directions. DocumentToJson dumps the paper, print
 * offset, underlay and all 52 frames, and writes picture paths under "<path>.files".
 * DocumentFromJson reads the JSON back: picture paths may be relative to a base folder, and any
 * line break becomes CR LF. On bad input it fails with a one-line message naming the key, and
 * leaves the target document untouched. The last test rebuilds each sample template from its JSON
 * source and compares the bytes with the stored template.
 */
#include "document/documentjson.h"

#include "document/documenttesting.h"
#include "support/testsupport.h"

#include "common/textfile.h"
#include "common/widthkana.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kavrel {
namespace {

using test::RichDocument;

TEST(DocumentJson, ShapeOfTheDump)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("宛名");
    const Document doc = RichDocument();
    // The given path is the base for picture file names: the underlay becomes
    // "<path>.files/Image0.bmp".
    const QJsonObject json = DocumentToJson(doc, TemplateLayout::Intermediate, path);

    EXPECT_EQ(json["layout"].toString(), "intermediate");
    EXPECT_EQ(json["paper"].toObject()["width"].toDouble(), 100.5);
    EXPECT_EQ(json["printOffset"].toObject()["top"].toString(), " 2 mm");
    const QJsonObject underlay = json["underlay"].toObject();
    EXPECT_EQ(underlay["extraWidth"].toInt(), -30);
    EXPECT_EQ(underlay["picture"].toObject(),
        QJsonObject({{"file", path + ".files/Image0.bmp"}, {"width", 40}, {"height", 30}}));

    const QJsonArray frames = json["frames"].toArray();
    // Array index is slot minus one, so frames[0] is slot 1.
    ASSERT_EQ(frames.size(), 52);
    const QJsonObject first = frames[0].toObject();
    EXPECT_EQ(first["slot"].toInt(), 1);
    EXPECT_EQ(first["kind"].toString(), "text");
    EXPECT_EQ(first["text"].toString(), "一行目\r\n二行目\r\n\r\n四行目 ");
    EXPECT_EQ(first["color"].toInt(), 0x123456);
    EXPECT_EQ(first["fontSize"].toDouble(), 10.5);
    // The extreme int16 width that RichDocument gives slot 1.
    EXPECT_EQ(first["width"].toInt(), -32768);
    EXPECT_EQ(frames[3].toObject()["kind"].toString(), "picture");
    // frames[3] is slot 4, whose picture file is named after the slot's own marker.
    EXPECT_EQ(frames[3].toObject()["picture"].toObject()["file"].toString(), path + ".files/kavrWPic004.bmp");
    EXPECT_EQ(frames[4].toObject()["kind"].toString(), "shape");
    // Slot 6 has a picture marker but no image, so its picture is null.
    EXPECT_TRUE(frames[5].toObject()["picture"].isNull());   // picture frame without picture
    // frames[29] is slot 30, which RichDocument moved to the top.
    EXPECT_EQ(frames[29].toObject()["zOrder"].toInt(), 52);

    // Floats in their shortest form.
    Document tenth;
    tenth.Frames[1].FontSize = 0.1f;
    const QByteArray text = QJsonDocument(DocumentToJson(tenth, TemplateLayout::Current, path)).toJson();
    // 0.1f must be written as 0.1, not with the extra digits a float widened to double would show.
    EXPECT_TRUE(text.contains("\"fontSize\": 0.1,")) << text.left(400).toStdString();
}

TEST(DocumentJson, ReadsBackWhatItWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("往復");
    const Document doc = RichDocument();
    // Writing the template first puts the picture files where the JSON's picture paths point, so
    // reading them back can succeed.
    ASSERT_TRUE(WriteTemplateFile(path, doc).Ok);
    const QJsonObject json = DocumentToJson(doc, TemplateLayout::Current, path);

    Document back;
    QString error;
    ASSERT_TRUE(DocumentFromJson(json, back, error)) << error.toStdString();
    test::ExpectSameDocument(doc, back);
}

TEST(DocumentJson, PicturesByPathAndTextLineBreaks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(test::TestPicture(6, 4, Qt::red).save(dir.filePath("red.png")));
    // A default document with no path, used as a skeleton to edit.
    QJsonObject json = DocumentToJson(Document(), TemplateLayout::Current, QString());
    QJsonArray frames = json["frames"].toArray();
    QJsonObject f = frames[6].toObject();
    f["text"] = PictureMarker(7);
    f["picture"] = "red.png";   // relative to the JSON's folder
    frames[6] = f;
    f = frames[0].toObject();
    f["text"] = "a\nb\r\nc\rd";
    frames[0] = f;
    json["frames"] = frames;
    QJsonObject underlay = json["underlay"].toObject();
    // Width 1 in the picture object does not change the picture: its size comes from the file, 6 x
    // 4.
    underlay["picture"] = QJsonObject{{"file", dir.filePath("red.png")}, {"width", 1}};
    json["underlay"] = underlay;

    Document doc;
    QString error;
    ASSERT_TRUE(DocumentFromJson(json, doc, error, dir.path())) << error.toStdString();
    EXPECT_EQ(doc.Frames.FramePicture(7).size(), QSize(6, 4));
    EXPECT_EQ(doc.UnderlayPicture.size(), QSize(6, 4));
    // "\n", "\r\n" and a lone "\r" all become CR LF.
    EXPECT_EQ(doc.Frames[1].Text, "a\r\nb\r\nc\r\nd");
}

TEST(DocumentJson, BadInputIsRejectedInOneLine)
{
    const QJsonObject good = DocumentToJson(Document(), TemplateLayout::Current, QString());
    // Copies the good JSON, changes one key of one frame and returns the serialized bytes.
    auto withFrame = [&good](int index, const char* key, QJsonValue value) {
        QJsonObject json = good;
        QJsonArray frames = json["frames"].toArray();
        QJsonObject f = frames[index].toObject();
        f[QLatin1String(key)] = value;
        frames[index] = f;
        json["frames"] = frames;
        return QJsonDocument(json).toJson();
    };
    QJsonObject shortJson = good;
    QJsonArray fewer = shortJson["frames"].toArray();
    fewer.removeLast();
    shortJson["frames"] = fewer;
    QJsonObject badUnderlay = good;
    // Out of the allowed range of -30 to 30.
    badUnderlay["underlay"] = QJsonObject{{"extraWidth", 31}};

    const struct {
        QByteArray json;
        QString error;
    } cases[] = {
        {QJsonDocument(shortJson).toJson(), "frames: expected 52 frames, found 51"},
        {withFrame(2, "left", "10"), "frames[2].left: expected a whole number from -32768 to 32767"},
        {withFrame(2, "top", 40000), "frames[2].top: expected a whole number from -32768 to 32767"},
        {withFrame(2, "width", 1.5), "frames[2].width: expected a whole number from -32768 to 32767"},
        {withFrame(0, "bold", 1), "frames[0].bold: expected true or false"},
        {withFrame(0, "text", QJsonValue::Null), "frames[0].text: expected a string"},
        {withFrame(0, "colour", 0), "frames[0]: unknown key \"colour\""},
        {withFrame(3, "slot", 5), "frames[3].slot: expected 4 (frames are slots 1 to 52 in order)"},
        {withFrame(0, "zOrder", 2), "frames: zOrder values must be 1 to 52, each once"},
        {withFrame(1, "picture", "/no/such/picture.bmp"), "frames[1].picture: cannot read picture file /no/such/picture.bmp"},
        {QJsonDocument(badUnderlay).toJson(), "underlay.extraWidth: expected a whole number from -30 to 30"},
        {withFrame(0, "text", "LONE").replace("\"LONE\"", "\"a\\ud800b\""),
            "frames[0].text: lone UTF-16 surrogate"},
        {withFrame(5, "fontName", "LONE").replace("\"LONE\"", "\"\\udc00\""),
            "frames[5].fontName: lone UTF-16 surrogate"},
        {withFrame(7, "flagText", "LONE").replace("\"LONE\"", "\"x\\ud83d\""),
            "frames[7].flagText: lone UTF-16 surrogate"},
        {"{\"frames\": [", "JSON at offset"},
        {"[]", "JSON: expected an object at the top"},
    };
    // Every bad input must return false, give a message that starts with the expected text and has
    // no line break, and leave the RichDocument it was read into unchanged.
    for (const auto& c : cases) {
        Document doc = RichDocument();
        QString error;
        EXPECT_FALSE(DocumentFromJson(c.json, doc, error)) << c.error.toStdString();
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(error.contains(u'\n'));
        test::ExpectSameDocument(RichDocument(), doc);
    }

    // A FIFO (or a link to one) as a picture would block the reader for ever.
    QTemporaryDir dir;
    // Read from a FIFO, or from a link to one, the picture would block the reader forever; both
    // must fail as an unreadable picture instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.bmp")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("fifo.bmp"), dir.filePath("link.bmp")));
    for (const char* name : {"fifo.bmp", "link.bmp"}) {
        Document doc;
        QString error;
        EXPECT_FALSE(DocumentFromJson(withFrame(1, "picture", dir.filePath(name)), doc, error));
        EXPECT_TRUE(error.startsWith("frames[1].picture: cannot read picture file")) << error.toStdString();
    }
    // A pair of surrogates is one character and welcome.
    {
        Document doc;
        QString error;
        EXPECT_TRUE(DocumentFromJson(withFrame(0, "text", "LONE").replace("\"LONE\"", "\"\\ud842\\udfb7\""),
            doc, error)) << error.toStdString();
        // A high and a low surrogate together decode to the single character.
        EXPECT_EQ(doc.Frames[1].Text, QStringLiteral("𠮷"));
    }

    // A picture belongs to a picture frame only.
    ASSERT_TRUE(test::TestPicture(2, 2, Qt::red).save(dir.filePath("p.bmp")));
    Document doc;
    QString error;
    EXPECT_FALSE(DocumentFromJson(withFrame(1, "picture", dir.filePath("p.bmp")), doc, error));
    // frames[1] is slot 2, so the message names that slot's own picture marker.
    EXPECT_EQ(error, "frames[1].picture: only a picture frame holds a picture (its text must be <---kavrWPic002--->)");
}

// The sample templates are what their JSON sources build (scripts/make-samples).
TEST(DocumentJson, SampleTemplatesMatchTheirSources)
{
    // The samples folder sits two levels above the test fixtures.
    const QDir samples(test::Fixture("../../samples"));
    const QStringList sources = QDir(samples.filePath("json")).entryList({"*.json"});
    // Every template has its source and every source its template.
    const QStringList templates = QDir(samples.filePath("templates")).entryList(QDir::Files);
    // Equal counts, together with each source finding its template below, pair the two folders one
    // to one.
    ASSERT_EQ(sources.size(), templates.size());
    ASSERT_TRUE(sources.contains(QStringLiteral("はがき宛名（縦書き）.json")));
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        Document doc;
        QString error;
        ASSERT_TRUE(DocumentFromJson(test::ReadAll(samples.filePath("json/" + source)), doc, error,
            samples.filePath("json")))
            << error.toStdString();
        const QString name = QFileInfo(source).completeBaseName();
        // Named as the template dialog saves: saving a sample under its own name replaces it.
        EXPECT_EQ(ToFullWidth(name), name);
        const QString path = samples.filePath("templates/" + name);
        // The stored template must match the bytes built from the source.
        EXPECT_EQ(test::ReadAll(path), EncodeTextLines(TemplateLines(doc)));
        Document read;
        const TemplateReadResult r = ReadTemplateFile(path, read);
        ASSERT_TRUE(r.Ok);
        EXPECT_EQ(r.Layout, TemplateLayout::Current);
        test::ExpectSameDocument(doc, read);
    }
}

} // namespace
} // namespace kavrel
