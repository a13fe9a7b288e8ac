#include "document/documentjson.h"
#include "document/documenttesting.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;
using test::WriteAll;

struct ProgramRun {
    int Exit = -1;
    QByteArray Out;
    QString Err;
};

// Runs the built program in a home of its own, where the settings file may carry
// underlay adjustments.
class BatchCommands : public testing::Test {
protected:
    void SetUp() override
    {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", home_.path());
        env_.insert("XDG_DATA_HOME", home_.filePath("data"));
        env_.remove("QT_QPA_PLATFORM");   // the program picks offscreen itself
    }

    ProgramRun Kavrel(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(test::BuiltProgram("kavrel"), args);
        ProgramRun r;
        if (!p.waitForFinished(60000))
            return r;
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = p.readAllStandardOutput();
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void WriteSettings(int width, int height)
    {
        ASSERT_TRUE(WriteAll(home_.filePath("テンプレ_Data/_Setting/kavrel.ini"),
            QStringLiteral("kavrel Ver. 5.03   \r\n%1\r\n%2\r\n").arg(width).arg(height).toLatin1()));
    }

    QJsonObject DumpOk(const QString& path)
    {
        const ProgramRun r = Kavrel({"dump", path});
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Err, QString());
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(r.Out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Out.left(200).toStdString();
        return json.object();
    }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QProcessEnvironment env_;
};

TEST_F(BatchCommands, DumpReadsEachLayoutAsOpeningWould)
{
    WriteSettings(7, -3);
    const struct {
        const char* fixture;
        const char* layout;
        int extraWidth, extraHeight, zOrderOfSlot1;
    } cases[] = {
        {"layout-oldest", "oldest", 7, -3, 1},   // the settings file's values stay
        {"layout-intermediate", "intermediate", 0, 0, 52},
        {"layout-current", "current", -5, 12, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = Fixture(QStringLiteral("templates/") + c.fixture);
        const QJsonObject json = DumpOk(path);
        EXPECT_EQ(json["layout"].toString(), c.layout);
        EXPECT_EQ(json["underlay"].toObject()["extraWidth"].toInt(), c.extraWidth);
        EXPECT_EQ(json["underlay"].toObject()["extraHeight"].toInt(), c.extraHeight);
        const QJsonArray frames = json["frames"].toArray();
        ASSERT_EQ(frames.size(), 52);
        EXPECT_EQ(frames[0].toObject()["zOrder"].toInt(), c.zOrderOfSlot1);
    }
    const QJsonObject oldest = DumpOk(Fixture("templates/layout-oldest"));
    const QJsonObject picture = oldest["frames"].toArray()[1].toObject()["picture"].toObject();
    EXPECT_EQ(picture["file"].toString(),
        QFileInfo(Fixture("templates/layout-oldest")).absoluteFilePath() + ".files/kavrWPic002.bmp");
    EXPECT_EQ(picture["width"].toInt(), 4);
    EXPECT_EQ(oldest["frames"].toArray()[0].toObject()["text"].toString(), "宛名\r\n様");
}

TEST_F(BatchCommands, FailuresAndBadUsage)
{
    ProgramRun r = Kavrel({"dump", Fixture("templates/truncated")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "truncated は読み込めません\n");
    EXPECT_TRUE(r.Out.isEmpty());

    r = Kavrel({"dump", work_.filePath("ない")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "ない は存在しません\n");

    ASSERT_TRUE(WriteAll(work_.filePath("bad.json"), R"({"frames": []})"));
    r = Kavrel({"build", work_.filePath("bad.json"), work_.filePath("t")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, work_.filePath("bad.json") + ": frames: expected 52 frames, found 0\n");
    EXPECT_FALSE(QFileInfo::exists(work_.filePath("t")));

    for (const QStringList& args : {QStringList{"dump"}, QStringList{"dump", "a", "b"}, QStringList{"build", "a"},
             QStringList{"frobnicate"}}) {
        r = Kavrel(args);
        EXPECT_EQ(r.Exit, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.startsWith("usage:"));
    }
}

TEST_F(BatchCommands, BuildThenDumpGivesBackTheJson)
{
    // Without pictures the dump is the source itself.
    QJsonObject source = DocumentToJson(test::RichDocument(), TemplateLayout::Current, QString());
    QJsonObject underlay = source["underlay"].toObject();
    underlay["picture"] = QJsonValue::Null;
    source["underlay"] = underlay;
    QJsonArray frames = source["frames"].toArray();
    for (int i = 0; i < frames.size(); ++i) {
        QJsonObject f = frames[i].toObject();
        f["picture"] = QJsonValue::Null;
        frames[i] = f;
    }
    source["frames"] = frames;
    const QString jsonPath = work_.filePath("source.json");
    ASSERT_TRUE(WriteAll(jsonPath, QJsonDocument(source).toJson()));
    const QString target = work_.filePath("組み立て");
    ProgramRun r = Kavrel({"build", jsonPath, target});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(DumpOk(target), source);
    EXPECT_EQ(ReadAll(target).count("\r\n"), 1320);

    // Pictures given by path end up in the template's folder; building again replaces it.
    ASSERT_TRUE(test::TestPicture(64, 48, Qt::red).save(work_.filePath("絵.png")));
    frames = source["frames"].toArray();
    QJsonObject fourth = frames[3].toObject();
    fourth["picture"] = "絵.png";
    frames[3] = fourth;
    source["frames"] = frames;
    ASSERT_TRUE(WriteAll(jsonPath, QJsonDocument(source).toJson()));
    r = Kavrel({"build", jsonPath, target});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonObject dumped = DumpOk(target);
    const QString absolute = QFileInfo(target).absoluteFilePath();
    EXPECT_EQ(dumped["frames"].toArray()[3].toObject()["picture"].toObject(),
        QJsonObject({{"file", absolute + ".files/kavrWPic004.bmp"}, {"width", 64}, {"height", 48}}));
    EXPECT_TRUE(QFileInfo(target + ".files/kavrWPic004.bmp").isFile());

    // The dump builds the same template again, pictures and all.
    ASSERT_TRUE(WriteAll(jsonPath, QJsonDocument(dumped).toJson()));
    const QString copy = work_.filePath("写し");
    r = Kavrel({"build", jsonPath, copy});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(ReadAll(copy), ReadAll(target));
    EXPECT_EQ(ReadAll(copy + ".files/kavrWPic004.bmp"), ReadAll(target + ".files/kavrWPic004.bmp"));
}

} // namespace
} // namespace kavrel
