#include "document/templatefile.h"
#include "document/documenttesting.h"
#include "shell/ui/mainwindow.h"
#include "support/messagerecorder.h"
#include "support/programrun.h"
#include "support/testsupport.h"
#include "support/unprivileged.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::ReadAll;

constexpr int kPictureSlot = 5;

// A postcard with a picture frame, an underlay and a merge frame, saved as a template.
class UnreadPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Document doc;
        NewDocument(doc, test::kTestFont);
        doc.PaperWidthMm = 100;
        doc.PaperHeightMm = 148;
        FrameRecord& picture = doc.Frames[kPictureSlot];
        picture.Text = PictureMarker(kPictureSlot);
        picture.LeftMm = 10;
        picture.TopMm = 40;
        picture.WidthMm = 30;
        picture.HeightMm = 20;
        picture.InUse = true;
        doc.Frames.FramePicture(kPictureSlot) = test::TestPicture(60, 40, Qt::red);
        doc.UnderlayPicture = test::TestPicture(50, 70, Qt::yellow);
        FrameRecord& name = doc.Frames[35];
        name.Text = QStringLiteral("(氏名１)");
        name.LeftMm = 10;
        name.TopMm = 80;
        name.WidthMm = 60;
        name.HeightMm = 10;
        name.InUse = true;
        path_ = dir_.filePath(QStringLiteral("はがき"));
        ASSERT_TRUE(WriteTemplateFile(path_, doc).Ok);
        text_ = ReadAll(path_);
        picture_ = ReadAll(PictureFile());
        underlay_ = ReadAll(UnderlayFile());
        ASSERT_FALSE(picture_.isEmpty());
        ASSERT_FALSE(underlay_.isEmpty());
    }

    void TearDown() override { QFile::setPermissions(Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    QString Folder() const { return TemplatePictureFolder(path_); }
    QString PictureFile() const { return Folder() + u'/' + FramePictureFileName(kPictureSlot); }
    QString UnderlayFile() const { return Folder() + u'/' + UnderlayPictureFileName(); }
    void LockFolder() { ASSERT_TRUE(QFile::setPermissions(Folder(), QFileDevice::Permissions())); }
    void UnlockFolder() { TearDown(); }

    // The template and its pictures are as they were saved.
    void ExpectUntouched()
    {
        UnlockFolder();
        EXPECT_EQ(ReadAll(path_), text_);
        EXPECT_EQ(ReadAll(PictureFile()), picture_);
        EXPECT_EQ(ReadAll(UnderlayFile()), underlay_);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("はがき"), QStringLiteral("はがき.files")}));
    }

    QString Line(const QString& file, const QString& reason) const
    {
        return QStringLiteral("画像 %1 を読み込めません（%2）").arg(QFileInfo(file).absoluteFilePath(), reason);
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray text_, picture_, underlay_;
};

// A picture folder the user may not read: the template opens and says which pictures it could
// not read; a save, under its own name or another, refuses and leaves everything as it was.
TEST_F(UnreadPictures, AFolderThatMayNotBeReadIsReportedAndNeverSavedAway)
{
    KAVREL_RUN_UNPRIVILEGED();
    LockFolder();
    Document doc;
    const TemplateReadResult read = ReadTemplateFile(path_, doc);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    EXPECT_EQ(FrameKindOf(doc.Frames[kPictureSlot], kPictureSlot), FrameKindValue::Picture);
    EXPECT_TRUE(doc.Frames.FramePicture(kPictureSlot).isNull());
    const QString permission = QStringLiteral("読み取る権限がありません");
    EXPECT_EQ(UnreadPictureLines(doc), (QStringList{Line(PictureFile(), permission), Line(UnderlayFile(), permission)}));

    for (const QString& target : {path_, dir_.filePath(QStringLiteral("別名"))}) {
        SCOPED_TRACE(target.toStdString());
        const TemplateWriteResult saved = WriteTemplateFile(target, doc);
        EXPECT_FALSE(saved.Ok);
        EXPECT_EQ(saved.Error, Line(PictureFile(), permission) + QStringLiteral("。保存すると画像が失われるため、保存しませんでした"));
    }
    ExpectUntouched();

    // Deleting the frame and the underlay is a choice: then the save goes through without them.
    LockFolder();
    ResetFrame(doc, kPictureSlot, test::kTestFont);
    std::erase_if(doc.UnreadPictures, [](const UnreadPicture& p) { return p.Slot == 0; });
    EXPECT_TRUE(UnreadPictureLines(doc).isEmpty());
    const QString other = dir_.filePath(QStringLiteral("枠なし"));
    EXPECT_TRUE(WriteTemplateFile(other, doc).Ok);
    EXPECT_FALSE(QFileInfo::exists(TemplatePictureFolder(other)));
}

// A damaged picture is kept byte for byte by every save, and said again when it is opened.
TEST_F(UnreadPictures, ADamagedPictureIsKeptAsItIs)
{
    const QByteArray damaged = "BM not really a bitmap";
    ASSERT_TRUE(test::WriteAll(PictureFile(), damaged));
    Document doc;
    ASSERT_TRUE(ReadTemplateFile(path_, doc).Ok);
    EXPECT_EQ(UnreadPictureLines(doc), QStringList{Line(PictureFile(), QStringLiteral("画像として読めません"))});

    const QString other = dir_.filePath(QStringLiteral("写し"));
    ASSERT_TRUE(WriteTemplateFile(other, doc).Ok);
    ASSERT_TRUE(WriteTemplateFile(path_, doc).Ok);
    for (const QString& saved : {path_, other}) {
        EXPECT_EQ(ReadAll(TemplatePictureFolder(saved) + u'/' + FramePictureFileName(kPictureSlot)), damaged);
        EXPECT_EQ(ReadAll(TemplatePictureFolder(saved) + u'/' + UnderlayPictureFileName()), underlay_);
        Document again;
        ASSERT_TRUE(ReadTemplateFile(saved, again).Ok);
        EXPECT_EQ(again.UnreadPictures.size(), 1u);
    }

    // Once saved elsewhere, the document keeps it from there: the first template may go.
    UnreadPicturesSavedAs(doc, other);
    ASSERT_TRUE(QFile::remove(path_));
    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    const QString third = dir_.filePath(QStringLiteral("三つ目"));
    ASSERT_TRUE(WriteTemplateFile(third, doc).Ok);
    EXPECT_EQ(ReadAll(TemplatePictureFolder(third) + u'/' + FramePictureFileName(kPictureSlot)), damaged);
}

// The command line: export and print refuse naming the picture and write nothing; a merge says it
// once and goes on.
TEST_F(UnreadPictures, TheCommandLineNamesThePicture)
{
    KAVREL_RUN_UNPRIVILEGED();
    QTemporaryDir elsewhere;
    const QString csv = elsewhere.filePath(QStringLiteral("宛先.csv"));
    ASSERT_TRUE(test::WriteAll(csv, QStringLiteral("氏名,印刷\r\n山田太郎,○\r\n川上花子,○\r\n").toUtf8()));
    LockFolder();
    const QString permission = QStringLiteral("読み取る権限がありません");
    const QString said = Line(PictureFile(), permission) + QStringLiteral("、") + Line(UnderlayFile(), permission);

    const test::ProgramRun exported = test::Kavrel({"export", path_, elsewhere.filePath("page.png")});
    EXPECT_EQ(exported.Exit, 1);
    EXPECT_EQ(exported.Err, QStringLiteral("kavrel: ") + said + u'\n');
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("page.png")));

    const test::ProgramRun printed = test::Kavrel({"print", path_, "--printer", "PDF"});
    EXPECT_EQ(printed.Exit, 1);
    EXPECT_TRUE(printed.Err.endsWith(said + u'\n')) << printed.Err.toStdString();

    const test::ProgramRun merged = test::Kavrel({"merge", path_, "--csv", csv, "--all", "--pdf", elsewhere.filePath("m.pdf")});
    EXPECT_EQ(merged.Exit, 0) << merged.Err.toStdString();
    EXPECT_EQ(merged.Err, QStringLiteral("kavrel: ") + Line(PictureFile(), permission) + QStringLiteral("\nkavrel: ")
            + Line(UnderlayFile(), permission) + u'\n');
    EXPECT_TRUE(QFileInfo(elsewhere.filePath("m.pdf")).size() > 0);
    ExpectUntouched();
}

// The window says it when the template opens; its save keeps the pictures or refuses.
TEST_F(UnreadPictures, TheWindowSaysItWhenTheTemplateOpens)
{
    KAVREL_RUN_UNPRIVILEGED();
    QApplication::setQuitOnLastWindowClosed(false);
    LockFolder();
    MainWindow window;
    ASSERT_TRUE(window.OpenTemplateFile(path_));
    const std::optional<Message> notice = window.UnreadPicturesNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->Icon, MessageIcon::Warning);
    EXPECT_EQ(notice->Title, kMainWindowCaption);
    const QString permission = QStringLiteral("読み取る権限がありません");
    EXPECT_EQ(notice->Text, Line(PictureFile(), permission) + QStringLiteral("\r\n") + Line(UnderlayFile(), permission));
    EXPECT_FALSE(WriteTemplateFile(path_, window.Doc()).Ok);
    ExpectUntouched();
}

} // namespace
} // namespace kavrel
