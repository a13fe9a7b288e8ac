/*
 * Tests that templates are written to and read from a folder, with every question and error going
 * through a TemplatePrompts object. ScriptedPrompts records each prompt as a prefixed string in
 * Seen and answers overwrite questions from AnswerYes, so a test can compare the exact prompts in
 * order. Each test gets a fresh temporary folder. TearDown clears the save-fault hook so a fault
 * set by one test never reaches the next.
 */
#include "document/templatestore.h"

#include "document/documenttesting.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::ReadAll;
using test::RichDocument;

// Prefixes such as "?" and "missing:" keep the kind of each prompt visible when a test compares
// the whole Seen list.
class ScriptedPrompts : public TemplatePrompts {
public:
    bool AnswerYes = true;
    QStringList Seen;
    bool ConfirmOverwrite(const QString& question) override
    {
        Seen << "?" + question;
        return AnswerYes;
    }
    void ShowMissing(const QString& message) override { Seen << "missing:" + message; }
    void ShowUnreadable(const QString& message) override { Seen << "unreadable:" + message; }
    void ShowSaveFailure(const QString& message) override { Seen << "failed:" + message; }
};

class TemplateStore : public testing::Test {
protected:
    void TearDown() override { SetTemplateSaveFaultHook(nullptr); }
    QTemporaryDir folder_;
    ScriptedPrompts prompts_;
};

TEST_F(TemplateStore, OverwriteIsAskedAndNoWritesNothing)
{
    // The name is non-ASCII with full-width digits, so the test checks that both the file path and
    // the overwrite question carry it unchanged.
    const QString name = QStringLiteral("年賀状２０２５");
    Document doc = RichDocument();
    EXPECT_EQ(WriteTemplate(folder_.path(), name, doc, prompts_), TemplateSaveOutcome::Saved);
    EXPECT_TRUE(prompts_.Seen.isEmpty());
    const QString path = folder_.filePath(name);
    const QByteArray before = ReadAll(path);
    // The picture written into the name + ".files" folder is captured so the declined write below
    // can be shown to leave it untouched.
    const QByteArray picture = ReadAll(path + ".files/kavrWPic004.bmp");

    // Frames 1 and 4 are changed so an accepted save produces different bytes from the first save.
    doc.Frames[1].Text = QStringLiteral("変更");
    doc.Frames[4].Text.clear();
    prompts_.AnswerYes = false;
    EXPECT_EQ(WriteTemplate(folder_.path(), name, doc, prompts_), TemplateSaveOutcome::Declined);
    EXPECT_EQ(prompts_.Seen, QStringList({"?年賀状２０２５ は既に存在します\r\n上書き保存しますか？"}));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(ReadAll(path + ".files/kavrWPic004.bmp"), picture);

    prompts_.AnswerYes = true;
    // The folder is given with a trailing "/", yet the same path is expected to change, so both
    // spellings must resolve to one template.
    EXPECT_EQ(WriteTemplate(folder_.path() + "/", name, doc, prompts_), TemplateSaveOutcome::Saved);
    EXPECT_NE(ReadAll(path), before);
    // After the accepted overwrite with frame 4's text cleared, the earlier picture file is
    // expected to be gone.
    EXPECT_FALSE(QFileInfo::exists(path + ".files/kavrWPic004.bmp"));
}

TEST_F(TemplateStore, SaveFailureIsShownWithItsReason)
{
    // Only the WriteText step fails. The expected result is one failure message and neither the
    // template file nor its ".files" folder left behind.
    SetTemplateSaveFaultHook([](TemplateSaveStep step) {
        return step == TemplateSaveStep::WriteText ? TemplateSaveFault::Fail : TemplateSaveFault::None;
    });
    EXPECT_EQ(WriteTemplate(folder_.path(), "はがき", RichDocument(), prompts_), TemplateSaveOutcome::Failed);
    ASSERT_EQ(prompts_.Seen.size(), 1);
    EXPECT_TRUE(prompts_.Seen[0].startsWith("failed:保存できませんでした\r\nはがき を書き込めません")) << prompts_.Seen[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("はがき")));
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("はがき.files")));
}

TEST_F(TemplateStore, OpeningShowsMissingAndUnreadableAndLeavesTheDocument)
{
    Document doc = RichDocument();
    EXPECT_EQ(ReadTemplate(folder_.path(), "ない", doc, prompts_), TemplateOpenOutcome::Missing);
    // A file whose content is not a template must give Unreadable rather than Missing.
    ASSERT_TRUE(test::WriteAll(folder_.filePath("壊れた"), "Mirandol\r\n"));
    EXPECT_EQ(ReadTemplate(folder_.path(), "壊れた", doc, prompts_), TemplateOpenOutcome::Unreadable);
    EXPECT_EQ(prompts_.Seen, QStringList({"missing:ない は存在しません", "unreadable:壊れた は読み込めません"}));
    // Neither failed open may change the document it was given.
    test::ExpectSameDocument(RichDocument(), doc);

    ASSERT_EQ(WriteTemplate(folder_.path(), "ある", RichDocument(), prompts_), TemplateSaveOutcome::Saved);
    Document opened;
    // The layout starts as Oldest so that seeing Current afterwards proves ReadTemplate set it.
    TemplateLayout layout = TemplateLayout::Oldest;
    EXPECT_EQ(ReadTemplate(folder_.path(), "ある", opened, prompts_, &layout), TemplateOpenOutcome::Opened);
    EXPECT_EQ(layout, TemplateLayout::Current);
    test::ExpectSameDocument(RichDocument(), opened);
}

} // namespace
} // namespace kavrel
