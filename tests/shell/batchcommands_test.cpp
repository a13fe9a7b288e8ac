#include "document/documentjson.h"
#include "document/templatefile.h"
#include "document/documenttesting.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;
using test::WriteAll;

using test::ProgramRun;

// Runs the built program in a home of its own, where the settings file may carry
// underlay adjustments.
class BatchCommands : public testing::Test {
protected:
    // The program picks the offscreen platform itself.
    test::RunSetup Setup() const { return {.Home = home_.path(), .NoPlatform = true, .Environment = environment_}; }
    ProgramRun Kavrel(const QStringList& args) { return test::Kavrel(args, Setup()); }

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
        const QJsonDocument json = QJsonDocument::fromJson(r.Bytes, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Out.left(200).toStdString();
        return json.object();
    }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QStringList environment_;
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
             QStringList{"--frobnicate"}}) {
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

TEST_F(BatchCommands, SuccessSaysNothingOnStandardError)
{
    // A damaged PNG as a frame picture (the image library reports it itself) and a runtime
    // folder that cannot be created (Qt complains): what the libraries say never reaches stderr.
    // The export refuses in the one line of its own, naming the picture; dump shows no picture.
    Document doc = test::RichDocument();
    const QString path = work_.filePath("壊れた絵");
    ASSERT_TRUE(WriteTemplateFile(path, doc).Ok);
    ASSERT_TRUE(WriteAll(path + ".files/kavrWPic004.bmp",
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0garbage", 41)));
    environment_ << "XDG_RUNTIME_DIR=/proc/no-such-runtime-folder";

    const QJsonObject dumped = DumpOk(path);
    EXPECT_TRUE(dumped["frames"].toArray()[3].toObject()["picture"].isNull());
    const ProgramRun damaged = Kavrel({"export", path, work_.filePath("page.png")});
    EXPECT_EQ(damaged.Exit, 1);
    EXPECT_EQ(damaged.Err, "kavrel: 画像 " + QFileInfo(path + ".files/kavrWPic004.bmp").absoluteFilePath()
            + " を読み込めません（画像として読めません）\n");

    // Written, the page's own notes are all that is said: its picture frame without a picture
    // and its frame without a width, a line each in the order the page draws them.
    ASSERT_TRUE(WriteTemplateFile(path, doc).Ok);
    for (const char* out : {"page.png", "page.pdf"}) {
        const ProgramRun r = Kavrel({"export", path, work_.filePath(out)});
        EXPECT_EQ(r.Exit, 0) << out;
        EXPECT_EQ(r.Err, QStringLiteral("kavrel: 枠6: 画像がありません\nkavrel: 枠1: 枠に幅か高さがないため文字を描けません\n"))
            << out;
    }
}

TEST_F(BatchCommands, BuildRefusesWhatCannotBeStored)
{
    ASSERT_TRUE(WriteAll(work_.filePath("ok.json"), QJsonDocument(DocumentToJson(Document(), TemplateLayout::Current,
                                                                 QString())).toJson()));
    // A name whose hidden save names would pass 255 bytes: refused before anything is written.
    const QString longName = work_.filePath(QString(81, u'長'));
    ProgramRun r = Kavrel({"build", work_.filePath("ok.json"), longName});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "保存できませんでした: このファイル名は使えません\n");
    EXPECT_EQ(QDir(work_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"ok.json"});

    // "-" is no file a template and its pictures could go to; the program's folder gets no file of that name.
    r = Kavrel({"build", work_.filePath("ok.json"), "-"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "保存できませんでした: テンプレートは標準出力には書き出せません。ファイル名を指定してください\n");
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("-")));

    // A FIFO as the JSON input would block for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(work_.filePath("fifo.json")).constData(), 0600), 0);
    r = Kavrel({"build", work_.filePath("fifo.json"), work_.filePath("t")});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err.count(u'\n'), 1) << r.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work_.filePath("t")));
}

// A save and reads of one template at the same time, as two programs do them: every run
// succeeds and every read sees the old template or the new one whole, its picture included.
TEST_F(BatchCommands, SavesAndReadsOfOneTemplateAtTheSameTime)
{
    // Two versions of the page with the picture frame in another colour each; large pictures, so
    // that a save takes a while.
    QStringList versions;
    for (const QColor color : {QColor(Qt::red), QColor(Qt::blue)}) {
        Document doc;
        NewDocument(doc, test::kTestFont);
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        FrameRecord& frame = doc.Frames[5];
        frame.Text = PictureMarker(5);
        frame.LeftMm = 20;
        frame.TopMm = 20;
        frame.WidthMm = 60;
        frame.HeightMm = 60;
        frame.InUse = true;
        QImage picture(1500, 1500, QImage::Format_RGB32);
        picture.fill(color);
        doc.Frames.FramePicture(5) = picture;
        doc.UnderlayPicture = picture;
        const QString source = work_.filePath(color.name().mid(1));
        ASSERT_TRUE(WriteTemplateFile(source, doc).Ok);
        const QString json = source + ".json";
        ASSERT_TRUE(WriteAll(json, QJsonDocument(DocumentToJson(doc, TemplateLayout::Current, source)).toJson()));
        versions << json;
    }
    const QString path = work_.filePath("同時");
    ASSERT_EQ(Kavrel({"build", versions[0], path}).Exit, 0);

    const auto start = [&](const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(test::ProgramEnvironment(Setup()));
        p->start(test::BuiltProgram("kavrel"), args);
        return p;
    };
    constexpr int kRounds = 60;
    constexpr int kReaders = 2;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> runs;
        runs.push_back(start({"build", versions[(round + 1) % 2], path}));
        for (int k = 0; k < kReaders; ++k)
            runs.push_back(start({"export", path, work_.filePath(QStringLiteral("page%1.png").arg(k))}));
        for (const auto& run : runs) {
            ASSERT_TRUE(run->waitForFinished(60000));
            EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run->exitCode(), 0) << run->arguments().join(' ').toStdString() << ": "
                                          << run->readAllStandardError().toStdString();
        }
        for (int k = 0; k < kReaders; ++k) {
            const QImage page(work_.filePath(QStringLiteral("page%1.png").arg(k)));
            const QRgb centre = page.pixel(qRound(50 * 0.03937 * 96), qRound(50 * 0.03937 * 96));
            EXPECT_TRUE(centre == qRgb(255, 0, 0) || centre == qRgb(0, 0, 255)) << QColor(centre).name().toStdString();
        }
    }
    // Nothing of the saves is left beside the template.
    EXPECT_EQ(QDir(work_.path()).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
} // namespace kavrel
