#include "document/frametable.h"
#include "document/templatefile.h"
#include "render/textlayout.h"

#include "support/testsupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

struct ProgramRun {
    int Exit = -1;
    QString Err;
};

// `kavrel export` run as a separate program on a template written as saving would.
class ExportCommand : public testing::Test {
protected:
    void SetUp() override
    {
        Document doc;
        NewDocument(doc, QStringLiteral("ＭＳ Ｐゴシック"));
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        FrameRecord& box = doc.Frames[4];
        box.Text = ShapeMarkerText(4, 0);
        box.FontName = kShapeRectangle;
        box.FontSize = 0;
        box.Style = 1;
        box.Color = 0x0000FF;
        box.LeftMm = 20;
        box.TopMm = 30;
        box.WidthMm = 10;
        box.HeightMm = 10;
        box.InUse = true;
        FrameRecord& picture = doc.Frames[5];
        picture.Text = PictureMarker(5);
        picture.LeftMm = 50;
        picture.TopMm = 50;
        picture.WidthMm = 20;
        picture.HeightMm = 20;
        picture.InUse = true;
        QImage green(40, 40, QImage::Format_RGB32);
        green.fill(qRgb(0, 255, 0));
        doc.Frames.FramePicture(5) = green;
        FrameRecord& postal = doc.Frames[31];
        postal.Text = QStringLiteral("123-4567");
        postal.FontSize = 14;
        postal.Style = LayoutPostalCode;
        postal.LeftMm = 44;
        postal.TopMm = 100;   // below the new document's text frames
        postal.WidthMm = 48;
        postal.HeightMm = 8;
        postal.InUse = true;
        templatePath_ = work_.filePath(QStringLiteral("はがき"));
        ASSERT_TRUE(WriteTemplateFile(templatePath_, doc).Ok);
    }

    ProgramRun Kavrel(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.filePath("data"));
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(test::BuiltProgram("kavrel"), args);
        ProgramRun r;
        if (!p.waitForFinished(60000))
            return r;
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString Out(const QString& name) const { return out_.filePath(name); }
    QStringList OutFiles() const { return QDir(out_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir home_;
    QTemporaryDir work_;
    QTemporaryDir out_;
    QString templatePath_;
};

TEST_F(ExportCommand, BitmapOfTheTemplatePage)
{
    const ProgramRun r = Kavrel({"export", templatePath_, Out("card.bmp")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QImage page(Out("card.bmp"));
    const double k = 0.03937 * 96;
    ASSERT_EQ(page.size(), QSize(qRound(100 * k), qRound(148 * k)));
    EXPECT_EQ(page.pixel(qRound(25 * k), qRound(35 * k)), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(qRound(20 * k) - 2, qRound(35 * k)), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(qRound(60 * k), qRound(60 * k)), qRgb(0, 255, 0));

    // --dpi scales the bitmap; .png gives a PNG.
    const ProgramRun hi = Kavrel({"export", templatePath_, Out("card.png"), "--dpi", "192"});
    ASSERT_EQ(hi.Exit, 0) << hi.Err.toStdString();
    const QImage png(Out("card.png"));
    EXPECT_EQ(png.size(), QSize(qRound(100 * 2 * k), qRound(148 * 2 * k)));
    EXPECT_EQ(png.pixel(qRound(25 * 2 * k), qRound(35 * 2 * k)), qRgb(255, 0, 0));
    EXPECT_EQ(OutFiles(), (QStringList{"card.bmp", "card.png"}));
}

TEST_F(ExportCommand, PdfWithRealText)
{
    const ProgramRun r = Kavrel({"export", templatePath_, Out("card.pdf")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {Out("card.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("1 2 3 4 5 6 7"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("テキスト"))) << words.toStdString();
}

TEST_F(ExportCommand, FailuresExitOneWithOneLineAndNoFile)
{
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{"export", templatePath_, Out("card.jpg")}, 1},
        {{"export", work_.filePath("missing"), Out("card.bmp")}, 1},
        {{"export", templatePath_, Out("no/such/folder/card.bmp")}, 1},
        {{"export", templatePath_}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi", "many"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi", "0"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--dpi"}, 2},
        {{"export", templatePath_, Out("card.bmp"), "--width", "3"}, 2},
    };
    for (const auto& c : cases) {
        const ProgramRun r = Kavrel(c.args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.Err.isEmpty());
        if (c.exit == 1) {
            EXPECT_EQ(r.Err.count('\n'), 1) << r.Err.toStdString();
        }
    }
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(' ').toStdString();
}

} // namespace
} // namespace kavrel
