// Tables of damaged and extreme inputs for every reader of outside files. They run in the
// ordinary build and, where they matter most, in the sanitized one (preset "asan"), where a
// memory error or undefined behaviour stops the test that meets it.
#include "common/textfile.h"
#include "document/documentjson.h"
#include "document/documenttesting.h"
#include "document/templatefile.h"
#include "render/pageoutput.h"
#include "render/pagerenderer.h"
#include "render/textmeasure.h"
#include "shell/startup.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace kavrel {
namespace {

using test::ReadAll;
using test::WriteAll;

// Values a hand or a fault can leave in a line of a template or settings file.
QStringList ExtremeLineValues()
{
    const QString zeros(330, u'0');
    return {
        QString(),
        QStringLiteral(".") + zeros + QStringLiteral("1"),
        QStringLiteral("-.") + zeros + QStringLiteral("1"),
        QStringLiteral("1") + zeros,
        QStringLiteral("-1") + zeros,
        QStringLiteral("3.4e38"),
        QStringLiteral("1e10"),
        QStringLiteral("-2147483649"),
        QStringLiteral("4294967296"),
        QStringLiteral("nan"),
        QStringLiteral("inf"),
        QStringLiteral("A\rB"),
        QStringLiteral("\r"),
        QStringLiteral("<CRLF><CRLF>"),
        QString(70000, u'x'),
        QStringLiteral("True\rFalse"),
        QStringLiteral("-32769"),
        QStringLiteral(" 32767 "),
        QStringLiteral("𠮷\u0000"),
    };
}

// The document as dump shows it, without what depends on the file's layout and place.
QJsonObject Comparable(const Document& doc)
{
    QJsonObject json = DocumentToJson(doc, TemplateLayout::Current, QString());
    json.remove(QStringLiteral("layout"));
    return json;
}

class ReaderFuzz : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

        // Whatever the bytes, reading returns; what was read draws, and saving it and reading it
    // again (dump -> build -> dump) changes nothing.
    void CheckTemplateBytes(const QByteArray& bytes, const std::string& label)
    {
        SCOPED_TRACE(label);
        const QString path = Path(QStringLiteral("fuzzed"));
        ASSERT_TRUE(WriteAll(path, bytes));
        Document doc;
        NewDocument(doc, test::kTestFont);
        const TemplateReadResult read = ReadTemplateFile(path, doc);
        if (!read.Ok)
            return;
        // At 1 dpi: the paper may be 32767 mm. Too large a page comes back null, which is fine;
        // the drawing itself must hold for every value.
        DrawPageBitmap(doc, SharedTextMeasurer(), 1);

        QString error;
        Document fromJson;
        ASSERT_TRUE(DocumentFromJson(DocumentToJson(doc, read.Layout, QString()), fromJson, error))
            << error.toStdString();
        // The writer's lines, without the flushes to disk of a real save (hundreds of cases).
        const QString again = Path(QStringLiteral("again"));
        ASSERT_TRUE(WriteAll(again, EncodeTextLines(TemplateLines(fromJson))));
        Document back;
        ASSERT_TRUE(ReadTemplateFile(again, back).Ok);
        EXPECT_EQ(Comparable(back), Comparable(doc));
    }

    QTemporaryDir dir_;
};

TEST_F(ReaderFuzz, TemplateLinesWithExtremeValues)
{
    Document rich = test::RichDocument();
    rich.UnderlayPicture = QImage();
    rich.Frames.FramePicture(4) = QImage();
    const QStringList base = TemplateLines(rich);
    // Header numbers and offsets, a text frame's every field, a shape frame's line width,
    // the underlay adjustments and a stacking line.
    const int lines[] = {8, 9, 10, 12, 15, 16, 17, 18, 20, 21, 22, 25, 26, 27, 28, 72, 73, 745, 746, 749};
    int n = 0;
    for (int line : lines) {
        for (const QString& value : ExtremeLineValues()) {
            QStringList mutated = base;
            mutated[line - 1] = value;
            CheckTemplateBytes(EncodeTextLines(mutated), "line " + std::to_string(line) + " value " + std::to_string(n++));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(ReaderFuzz, TemplateBytesMutatedAtRandom)
{
    const QByteArray seeds[] = {
        ReadAll(test::Fixture("templates/layout-current")),
        ReadAll(test::Fixture("templates/layout-intermediate")),
        ReadAll(test::Fixture("templates/layout-oldest")),
        ReadAll(test::Fixture("templates/utf8-bom")),
    };
    QRandomGenerator random(20261213);   // fixed: a failure repeats
    for (int round = 0; round < 240; ++round) {
        QByteArray bytes = seeds[round % 4];
        const int edits = 1 + static_cast<int>(random.bounded(8));
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = random.bounded(static_cast<quint32>(bytes.size()));
            switch (random.bounded(5)) {
            case 0: bytes[at] = static_cast<char>(random.bounded(256)); break;
            case 1: bytes.insert(at, '\r'); break;
            case 2: bytes.remove(at, 1 + random.bounded(40)); break;
            case 3: bytes.insert(at, QByteArray(1 + random.bounded(400), '9')); break;
            default: bytes.insert(at, "\x81"); break;   // half of a CP932 pair
            }
        }
        CheckTemplateBytes(bytes, "round " + std::to_string(round));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ReaderFuzz, SettingsFilesStayInTheirRange)
{
    const QString path = Path(QStringLiteral("kavrel.ini"));
    QList<QByteArray> files;
    for (const QString& value : ExtremeLineValues()) {
        files << EncodeTextLines({QStringLiteral("kavrel Ver. 5.03"), value, value});
        files << EncodeTextLines({value});
    }
    files << QByteArray() << QByteArray("\xEF\xBB\xBF") << QByteArray("\x81\r\n5\r\n5\r\n") << QByteArray(100000, '\r');
    for (const QByteArray& bytes : files) {
        ASSERT_TRUE(WriteAll(path, bytes));
        const UnderlayAdjustments values = ReadSettingsFile(path);
        EXPECT_GE(values.ExtraWidthMm, -30);
        EXPECT_LE(values.ExtraWidthMm, 30);
        EXPECT_GE(values.ExtraHeightMm, -30);
        EXPECT_LE(values.ExtraHeightMm, 30);
    }
}

TEST_F(ReaderFuzz, JsonThatIsRefusedLeavesTheDocumentAndSaysWhyInOneLine)
{
    Document rich = test::RichDocument();
    rich.UnderlayPicture = QImage();
    rich.Frames.FramePicture(4) = QImage();
    const QByteArray good = QJsonDocument(DocumentToJson(rich, TemplateLayout::Current, QString())).toJson();
    QList<QByteArray> inputs = {
        QByteArray(),
        "null",
        QByteArray(100000, '['),
        "{\"paper\": {\"width\": 1e400, \"height\": -1e400}}",
        "{\"paper\": {\"width\": 1e-400, \"height\": 5}}",
        "{\"paper\": {\"width\": \"210\"}}",
        "{\"frames\": 52}",
        "{\"underlay\": {\"left\": 1e10}}",
        "{\"printOffset\": {\"left\": \"\\ud800\"}}",
        "\xEF\xBB\xBF{}",
        "{\"frames\": [{}]}",
    };
    QRandomGenerator random(1213);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes = good;
        for (int e = 0; e < 1 + static_cast<int>(random.bounded(4)); ++e) {
            const qsizetype at = random.bounded(static_cast<quint32>(bytes.size()));
            bytes[at] = "0123456789-.e\"{}[],:\\u \xff"[random.bounded(25)];
        }
        inputs << bytes;
    }
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        Document doc = rich;
        QString error;
        if (DocumentFromJson(inputs[i], doc, error)) {
            // Accepted: it must be something a template can hold.
            const TemplateWriteResult written = WriteTemplateFile(Path(QStringLiteral("json")), doc);
            EXPECT_TRUE(written.Ok) << written.Error.toStdString();
            DrawPageBitmap(doc, SharedTextMeasurer(), 1);
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(u'\n'));
            test::ExpectSameDocument(rich, doc);
        }
    }
}

} // namespace
} // namespace kavrel
