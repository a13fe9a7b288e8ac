/*
 * Drives TemplateDialog through simulated clicks and key presses, with a stubbed message box and a
 * stubbed file dialog. The tests check its layout, its list of templates, and its open, save,
 * search, browse and delete actions against a temporary template folder. Each test gets a fresh
 * fixture: a temporary root with a template folder inside it, a new document whose paper width the
 * tests expect to stay 210 when nothing is read, and one dialog bound to that folder. Open() calls
 * Prepare and then show for every showing, so mode and document are set anew while the list
 * selection and both text boxes carry over. ResultCode reports "-", "O" or "S", and the
 * MessageRecorder collects every message and answers questions from its Answers queue.
 */
#include "document/ui/templatedialog.h"

#include "document/templatefile.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kavrel {
namespace {

using test::Child;
using test::TypeInto;

// Everything the fixture makes lives under root_, so a test can reach outside the template folder
// ("../outside", full paths) without touching anything beyond the temporary directory.
class TemplateDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every later path is built under root_, so a failure to create it must stop the test
        // before any file is written elsewhere.
        ASSERT_TRUE(root_.isValid());
        // A folder name outside ASCII makes every listing, open and save go through multibyte path
        // handling.
        folder_ = root_.filePath("テンプレ_Data");
        QDir().mkpath(folder_);
        NewDocument(doc_, QStringLiteral("IPAPGothic"));
        // One dialog serves the whole test, so state such as the list selection and the text boxes
        // can be checked across several showings.
        dialog_ = std::make_unique<TemplateDialog>(nullptr, folder_);
    }

    // A template on disk whose page is width x 148 mm.
    void SaveTemplate(const QString& path, float width)
    {
        // Starts from a new document so that the page size is the only field this helper sets on
        // purpose.
        Document d;
        NewDocument(d, QStringLiteral("IPAPGothic"));
        d.PaperWidthMm = width;
        d.PaperHeightMm = 148;
        // The path is printed on failure because several tests save more than one template.
        ASSERT_TRUE(WriteTemplateFile(path, d).Ok) << path.toStdString();
    }

    // Widgets are found by object name, so these strings must match the names the dialog gives its
    // children.
    QLineEdit* NameBox() { return Child<QLineEdit>(dialog_.get(), "TextFile"); }
    QLineEdit* SearchBox() { return Child<QLineEdit>(dialog_.get(), "TextKensaku"); }
    QListWidget* List() { return Child<QListWidget>(dialog_.get(), "File1"); }
    QPushButton* Button(const char* name) { return Child<QPushButton>(dialog_.get(), name); }
    // Reads the list in display order, which is the order the search steps through.
    QStringList Entries()
    {
        QStringList list;
        for (int k = 0; k < List()->count(); ++k)
            list << List()->item(k)->text();
        return list;
    }
    void ClickEntry(const QString& name)
    {
        // Requires exactly one exact match, so the click can only land on the intended entry.
        const QList<QListWidgetItem*> found = List()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QRect r = List()->visualItemRect(found.first());
        // Item views take mouse input on their viewport, so the click goes there at the centre of
        // the entry's rectangle.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // As the system delivers it: press, release, then the double-click and its release.
    void DoubleClickEntry(const QString& name)
    {
        const QList<QListWidgetItem*> found = List()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QPoint at = List()->visualItemRect(found.first()).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
    }
    // Prepare runs before show, so the caption, button text and first focus are already set when
    // the dialog appears.
    void Open(TemplateDialogMode mode)
    {
        dialog_->Prepare(mode, doc_);
        dialog_->show();
    }

    // QTemporaryDir removes the directory and everything in it when the fixture is destroyed.
    QTemporaryDir root_;
    QString folder_;
    Document doc_;
    std::unique_ptr<TemplateDialog> dialog_;
    // Collects each message the dialog shows; tests read Messages and queue replies to questions
    // in Answers.
    test::MessageRecorder messages_;
};

// Pins the window size and each child's geometry in pixels, then checks that the caption and the
// action button's text follow the mode.
TEST_F(TemplateDialogTest, LaidOutAndCaptionedByMode)
{
    // The size is checked before any Prepare call, so it does not depend on the mode.
    EXPECT_EQ(dialog_->size(), QSize(461, 314));
    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"File1", {8, 24, 353, 215}}, {"TextFile", {8, 280, 353, 27}}, {"CommandFile_1", {368, 24, 81, 33}},
        {"TextKensaku", {368, 112, 81, 27}}, {"CommandKensaku", {368, 144, 81, 33}}, {"CommandFile_0", {368, 272, 81, 33}},
    };
    // The object name is streamed on failure so that a mismatch names the widget.
    for (const auto& p : places)
        EXPECT_EQ(Child<QWidget>(dialog_.get(), p.name)->geometry(), p.place) << p.name;
    EXPECT_EQ(Button("CommandFile_1")->text(), QStringLiteral("削　除"));
    EXPECT_EQ(Button("CommandKensaku")->text(), QStringLiteral("検索"));

    Open(TemplateDialogMode::Open);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("開く"));
    EXPECT_EQ(Button("CommandFile_0")->text(), QStringLiteral("開　く"));
    // Before any action the result is "-", which the tests treat as neither opened nor saved.
    EXPECT_EQ(dialog_->ResultCode(), "-");
    // The name box takes the first focus, so typing can begin at once.
    EXPECT_EQ(dialog_->focusWidget(), NameBox());
    dialog_->close();
    Open(TemplateDialogMode::Save);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("保存"));
    EXPECT_EQ(Button("CommandFile_0")->text(), QStringLiteral("保　存"));
    dialog_->close();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->ResultCode(), "-") << "the close box reports neither open nor save";
}

// Only the two saved templates are listed; the picture folder, the hidden half-saved file, another
// dot file and the _Setting folder never appear.
TEST_F(TemplateDialogTest, ListsTemplateFilesOnly)
{
    SaveTemplate(folder_ + "/はがき", 100);
    test::WriteAll(folder_ + "/はがき.files/kavrWPic001.bmp", "BM");
    test::WriteAll(folder_ + "/.はがき.kvnew", "half-saved");
    test::WriteAll(folder_ + "/.hidden", "x");
    test::WriteAll(folder_ + "/_Setting/kavrel.ini", "x");
    SaveTemplate(folder_ + "/Ａ４", 210);
    Open(TemplateDialogMode::Open);
    EXPECT_EQ(Entries(), QStringList({"はがき", "Ａ４"}));
}

// Typed half-width text, including the space, is converted to its full-width form before saving,
// and that converted name is used for the file, the box and the refreshed list.
TEST_F(TemplateDialogTest, SaveStoresUnderTheFullWidthName)
{
    Open(TemplateDialogMode::Save);
    TypeInto(NameBox(), "Card 2025");
    // Clicking the action button saves at once because the name does not exist yet, so no
    // overwrite question is asked.
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    const QString fullWidth = QStringLiteral("Ｃａｒｄ　２０２５");
    EXPECT_EQ(NameBox()->text(), fullWidth);
    EXPECT_TRUE(QFileInfo(folder_ + "/" + fullWidth).isFile());
    EXPECT_EQ(dialog_->ResultCode(), "S");
    EXPECT_FALSE(dialog_->isVisible());
    // A successful save shows no message at all.
    EXPECT_TRUE(messages_.Messages.empty());
    // The list is read again after the save, so the new template shows up without reopening the
    // dialog.
    EXPECT_EQ(Entries(), QStringList({fullWidth}));
}

// A click on an entry copies its name into the name box; Enter there then opens that template, and
// the selection and both boxes survive hiding and showing again.
TEST_F(TemplateDialogTest, OpenReadsThePickedTemplate)
{
    SaveTemplate(folder_ + "/はがき", 100);
    SaveTemplate(folder_ + "/封筒", 120);
    Open(TemplateDialogMode::Open);
    ClickEntry("封筒");
    EXPECT_EQ(NameBox()->text(), QStringLiteral("封筒"));
    EXPECT_EQ(dialog_->focusWidget(), Button("CommandFile_0")) << "a pick moves the focus to the action button";
    // Enter in the name box presses the action button.
    NameBox()->setFocus();
    // Return in the name box presses the action button, the same as a click on it.
    QTest::keyClick(NameBox(), Qt::Key_Return);
    // A width of 120 can only have come from 封筒; はがき has 100 and the fixture document 210.
    EXPECT_EQ(doc_.PaperWidthMm, 120.0f);
    EXPECT_EQ(dialog_->ResultCode(), "O");
    EXPECT_FALSE(dialog_->isVisible());

    // The selection and both boxes survive until the next showing.
    TypeInto(SearchBox(), "x");
    Open(TemplateDialogMode::Open);
    EXPECT_EQ(List()->currentItem()->text(), QStringLiteral("封筒"));
    EXPECT_EQ(NameBox()->text(), QStringLiteral("封筒"));
    EXPECT_EQ(SearchBox()->text(), "x");
    // Prepare resets the result to "-" for each showing, even after a successful open.
    EXPECT_EQ(dialog_->ResultCode(), "-");
}

// Covers the three routes that act without a click on the button: Enter on the focused button
// after a pick, a double-click in open mode, and a double-click in save mode, which still asks
// before replacing.
TEST_F(TemplateDialogTest, EnterAfterAPickAndADoubleClickAct)
{
    SaveTemplate(folder_ + "/はがき", 100);
    SaveTemplate(folder_ + "/封筒", 120);

    // A click, then Enter on the focused action button: the template opens.
    Open(TemplateDialogMode::Open);
    ClickEntry("封筒");
    // After a pick the focus is on the action button, so the key goes to that button.
    QTest::keyClick(dialog_->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(doc_.PaperWidthMm, 120.0f);
    EXPECT_EQ(dialog_->ResultCode(), "O");
    EXPECT_FALSE(dialog_->isVisible());

    // A double-click opens the entry at once.
    Open(TemplateDialogMode::Open);
    DoubleClickEntry("はがき");
    EXPECT_EQ(doc_.PaperWidthMm, 100.0f);
    EXPECT_EQ(dialog_->ResultCode(), "O");
    EXPECT_FALSE(dialog_->isVisible());

    // In save mode a double-click saves under the entry's name (after the overwrite question).
    doc_.PaperWidthMm = 90;
    // The recorder answers the overwrite question with Yes.
    messages_.Answers = {MessageAnswer::Yes};
    Open(TemplateDialogMode::Save);
    DoubleClickEntry("封筒");
    // Exactly one message means the double-click acted once and asked once.
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0].Text, QStringLiteral("封筒 は既に存在します\r\n上書き保存しますか？"));
    EXPECT_EQ(dialog_->ResultCode(), "S");
    Document back;
    ASSERT_TRUE(ReadTemplateFile(folder_ + "/封筒", back).Ok);
    EXPECT_EQ(back.PaperWidthMm, 90.0f);

    // Enter in the name box presses the action button once, not twice.
    messages_.Messages.clear();
    // With No as the answer nothing is written, so this part counts only how many questions are
    // asked.
    messages_.Answers = {MessageAnswer::No};
    Open(TemplateDialogMode::Save);
    NameBox()->setFocus();
    TypeInto(NameBox(), "封筒");
    QTest::keyClick(NameBox(), Qt::Key_Return);
    // One question proves that Enter pressed the action button a single time; two would mean both
    // the box and the default button reacted.
    EXPECT_EQ(messages_.Messages.size(), 1u);
}

// A missing file in open mode is reported with a warning and the dialog closes, while a declined
// overwrite in save mode writes nothing; in both cases the result stays "-".
TEST_F(TemplateDialogTest, AFailedOpenOrADeclinedSaveReportsNeither)
{
    Open(TemplateDialogMode::Open);
    TypeInto(NameBox(), "nothere");
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0], Notice(MessageIcon::Warning, QStringLiteral("開　く"), "nothere は存在しません"));
    EXPECT_EQ(dialog_->ResultCode(), "-");
    // Unlike the refused names checked later, a name that simply does not exist hides the dialog.
    EXPECT_FALSE(dialog_->isVisible());
    // 210 is the fixture document's width, so the failed open left the document untouched.
    EXPECT_EQ(doc_.PaperWidthMm, 210.0f);

    // The file is saved under the full-width ａ so that typing the half-width a collides with it
    // after conversion.
    SaveTemplate(folder_ + QStringLiteral("/ａ"), 100);
    const QByteArray before = test::ReadAll(folder_ + QStringLiteral("/ａ"));
    messages_.Answers = {MessageAnswer::No};
    Open(TemplateDialogMode::Save);
    TypeInto(NameBox(), "a");
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    // Two messages, because the first one is still there from the failed open above.
    ASSERT_EQ(messages_.Messages.size(), 2u);
    EXPECT_EQ(messages_.Messages[1].Text, QStringLiteral("ａ は既に存在します\r\n上書き保存しますか？"));
    EXPECT_EQ(messages_.Messages[1].Title, QStringLiteral("保　存"));
    EXPECT_EQ(messages_.Messages[1].Icon, MessageIcon::Warning);
    EXPECT_EQ(messages_.Messages[1].Buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialog_->ResultCode(), "-") << "nothing was saved";
    // The bytes are compared whole, so even a rewrite with equal content would be noticed as a
    // change of nothing only if identical.
    EXPECT_EQ(test::ReadAll(folder_ + QStringLiteral("/ａ")), before);

    // Yes replaces it.
    Open(TemplateDialogMode::Save);
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    EXPECT_EQ(dialog_->ResultCode(), "S");
    // The new bytes differ from the old ones because the fixture document is 210 mm wide and the
    // old file 100 mm.
    EXPECT_NE(test::ReadAll(folder_ + QStringLiteral("/ａ")), before);
}

// Empty names and names that are paths, dot names, hidden names, names holding control characters
// or names too long for the save are all refused with a warning; the dialog stays open and nothing
// is read or written.
TEST_F(TemplateDialogTest, EmptyAndUnusableNamesAreRefusedAndTheDialogStays)
{
    SaveTemplate(root_.filePath("outside"), 100);   // what "../outside" would reach
    // The hidden file really exists, so the refusal of ".hidden" comes from the name itself and
    // not from a missing file.
    SaveTemplate(folder_ + "/.hidden", 100);
    struct Case {
        TemplateDialogMode mode;
        QString name;
        QString message;
    };
    const QString unusable = QStringLiteral("このファイル名は使えません");
    // Open-mode names are not converted, so paths reach the name check as typed; in save mode tab
    // and newline still make a name unusable after conversion.
    const Case cases[] = {
        {TemplateDialogMode::Open, "", QStringLiteral("ファイル名を指定して下さい")},
        {TemplateDialogMode::Save, "", QStringLiteral("ファイル名を指定して下さい")},
        {TemplateDialogMode::Open, "../outside", unusable},
        {TemplateDialogMode::Open, "a/b", unusable},
        {TemplateDialogMode::Open, ".", unusable},
        {TemplateDialogMode::Open, "..", unusable},
        {TemplateDialogMode::Open, ".hidden", unusable},
        {TemplateDialogMode::Open, "a\tb", unusable},
        {TemplateDialogMode::Save, "a\tb", unusable},
        {TemplateDialogMode::Save, "a\nb", unusable},
        // 81 x 3 bytes: the hidden names of the save would pass 255 bytes.
        {TemplateDialogMode::Save, QString(81, u'あ'), unusable},
        {TemplateDialogMode::Save, QString(243, u'a'), unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        messages_.Messages.clear();
        Open(c.mode);
        NameBox()->setText(c.name);   // pasted; a tab cannot be typed into the box
        QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
        ASSERT_EQ(messages_.Messages.size(), 1u);
        EXPECT_EQ(messages_.Messages[0],
            Notice(MessageIcon::Warning, c.mode == TemplateDialogMode::Open ? "開　く" : "保　存", c.message));
        // A refused name keeps the dialog open so the user can correct it, unlike a missing file.
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(dialog_->ResultCode(), "-");
        EXPECT_EQ(doc_.PaperWidthMm, 210.0f) << "nothing was read";
        dialog_->close();
    }
    // The one file is the hidden one saved above; "outside" lies in root_, not in the folder.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing was written";

    // In save mode the full-width conversion turns a path into a plain name inside the folder.
    Open(TemplateDialogMode::Save);
    // Typed rather than set, so the save-mode conversion applies: "../x" becomes "．．／ｘ", which
    // holds no separator and stays in the folder.
    TypeInto(NameBox(), "../x");
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    EXPECT_EQ(dialog_->ResultCode(), "S");
    EXPECT_TRUE(QFileInfo(folder_ + QStringLiteral("/．．／ｘ")).isFile());
    // Nothing escaped into root_.
    EXPECT_FALSE(QFileInfo::exists(root_.filePath("x")));
}

// A full path is used as given in both modes: it is not converted to full width and it need not
// lie in the template folder.
TEST_F(TemplateDialogTest, AFullPathOpensAndSavesThatFileWhereverItIs)
{
    const QString elsewhere = root_.filePath("samples/年賀状");
    QDir().mkpath(root_.filePath("samples"));
    SaveTemplate(elsewhere, 100);

    // Typed into the name box.
    Open(TemplateDialogMode::Open);
    TypeInto(NameBox(), elsewhere);
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    EXPECT_EQ(dialog_->ResultCode(), "O");
    EXPECT_EQ(doc_.PaperWidthMm, 100.0f);
    // FilePath returns the path that was actually read.
    EXPECT_EQ(dialog_->FilePath(), elsewhere);

    // Saved back to it: the path stays as typed (no full-width name in the template folder), and
    // replacing it is asked as for any template.
    doc_.PaperWidthMm = 120;
    messages_.Answers = {MessageAnswer::Yes};
    Open(TemplateDialogMode::Save);
    // The name box keeps the full path, so the next save goes back to the same file.
    EXPECT_EQ(NameBox()->text(), elsewhere);
    QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
    EXPECT_EQ(dialog_->ResultCode(), "S");
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0].Text, elsewhere + QStringLiteral(" は既に存在します\r\n上書き保存しますか？"));
    Document reread;
    ASSERT_TRUE(ReadTemplateFile(elsewhere, reread).Ok);
    EXPECT_EQ(reread.PaperWidthMm, 120.0f);
    // Saving to a full path leaves the template folder empty.
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

// The browse button opens a file dialog; the chosen file is opened or saved at once, and
// cancelling leaves the dialog open with nothing changed.
TEST_F(TemplateDialogTest, BrowseChoosesTheFileInAFileDialog)
{
    const QString elsewhere = root_.filePath("はがき");
    SaveTemplate(elsewhere, 100);
    Open(TemplateDialogMode::Open);
    EXPECT_EQ(Button("CommandBrowse")->text(), QStringLiteral("参照…"));
    EXPECT_EQ(Button("CommandBrowse")->geometry(), QRect(368, 232, 81, 33));
    {
        QString startedIn;
        // The stub answers the file dialog with the given path and first hands the dialog to the
        // callback, so the test can read the folder it starts in.
        test::FileDialogAnswer answer(elsewhere, [&](QFileDialog* files) { startedIn = files->directory().path(); });
        QTest::mouseClick(Button("CommandBrowse"), Qt::LeftButton);
        EXPECT_EQ(startedIn, folder_) << "the first look is in the template folder";
    }
    EXPECT_EQ(dialog_->ResultCode(), "O");
    EXPECT_EQ(doc_.PaperWidthMm, 100.0f);
    EXPECT_EQ(dialog_->FilePath(), elsewhere);
    EXPECT_FALSE(dialog_->isVisible());

    // Saving through it writes the chosen file; cancelling it changes nothing.
    const QString copy = root_.filePath("copy");
    Open(TemplateDialogMode::Save);
    {
        QString startedIn;
        test::FileDialogAnswer answer(copy, [&](QFileDialog* files) { startedIn = files->directory().path(); });
        QTest::mouseClick(Button("CommandBrowse"), Qt::LeftButton);
        // The second browse starts where the file named in the box lies, here root_, rather than
        // in the template folder.
        EXPECT_EQ(startedIn, root_.path()) << "where the file in the name box lies";
    }
    EXPECT_EQ(dialog_->ResultCode(), "S");
    EXPECT_TRUE(QFileInfo(copy).isFile());
    Open(TemplateDialogMode::Open);
    {
        // An empty answer stands for a cancelled file dialog.
        test::FileDialogAnswer cancel{QString()};
        QTest::mouseClick(Button("CommandBrowse"), Qt::LeftButton);
    }
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->ResultCode(), "-");
    // A cancelled browse shows no message.
    EXPECT_TRUE(messages_.Messages.empty());
}

// Full paths to a non-template text file, a directory, a missing file, an unreadable file or a
// hidden name are refused when opening, and a directory path is refused when saving; each gives
// one message and changes nothing.
TEST_F(TemplateDialogTest, AFullPathToSomethingElseIsReportedAndChangesNothing)
{
    const QString text = root_.filePath("notes.txt");
    test::WriteAll(text, "not a template\r\n");
    const QString locked = root_.filePath("locked");
    SaveTemplate(locked, 100);
    // Only the owner's write bit remains, so the file exists but cannot be read.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // A process running as root reads the file despite its permission bits, so the locked case
    // would not fail there and is skipped.
    const bool rootReadsAnything = geteuid() == 0;
    struct Case {
        TemplateDialogMode mode;
        QString path;
        QString message;
    };
    const Case cases[] = {
        {TemplateDialogMode::Open, text, text + QStringLiteral(" は読み込めません")},
        {TemplateDialogMode::Open, root_.path(), root_.path() + QStringLiteral(" は読み込めません")},
        {TemplateDialogMode::Open, root_.filePath("gone"), root_.filePath("gone") + QStringLiteral(" は存在しません")},
        {TemplateDialogMode::Open, locked, locked + QStringLiteral(" は読み込めません")},
        {TemplateDialogMode::Open, root_.filePath(".hidden"), QStringLiteral("このファイル名は使えません")},
        {TemplateDialogMode::Save, root_.path() + "/", QStringLiteral("このファイル名は使えません")},
        {TemplateDialogMode::Save, root_.filePath("samples"), QStringLiteral("このファイル名は使えません")},
    };
    // The folder is created only now, after the cases list was built, so that the save cases can
    // show that nothing lands inside it.
    QDir().mkpath(root_.filePath("samples"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.path == locked && rootReadsAnything)
            continue;
        messages_.Messages.clear();
        Open(c.mode);
        TypeInto(NameBox(), c.path);
        QTest::mouseClick(Button("CommandFile_0"), Qt::LeftButton);
        ASSERT_EQ(messages_.Messages.size(), 1u);
        EXPECT_EQ(messages_.Messages[0].Text, c.message);
        EXPECT_EQ(dialog_->ResultCode(), "-");
        EXPECT_EQ(doc_.PaperWidthMm, 210.0f) << "nothing was read";
        dialog_->close();
    }
    // The text file is still byte for byte what was written, so the failed open did not touch it.
    EXPECT_EQ(test::ReadAll(text), "not a template\r\n");
    EXPECT_TRUE(QDir(root_.filePath("samples")).isEmpty());
}

// Search compares converted forms, so hiragana finds katakana, half-width katakana finds
// full-width, and case and width of letters are ignored. Each search starts at the row after the
// selection and wraps round.
TEST_F(TemplateDialogTest, SearchMatchesConvertedFormsStepsAndWraps)
{
    // The contents are not templates; the list is built from the names alone.
    for (const QString name : {"ABC宛名", "カレンダー", "住所", "ａｂｃ年賀"})
        test::WriteAll(folder_ + "/" + name, "x");
    Open(TemplateDialogMode::Open);
    ASSERT_EQ(Entries(), QStringList({"ABC宛名", "カレンダー", "住所", "ａｂｃ年賀"}));
    // Types the text, presses the search button and returns the selected entry's text, or an empty
    // string when nothing is selected.
    auto search = [&](const QString& text) {
        TypeInto(SearchBox(), text);
        QTest::mouseClick(Button("CommandKensaku"), Qt::LeftButton);
        return List()->currentItem() ? List()->currentItem()->text() : QString();
    };

    // Nothing selected: the search starts after the last entry. Hiragana finds katakana.
    EXPECT_EQ(search(QStringLiteral("かれんだー")), QStringLiteral("カレンダー"));
    EXPECT_EQ(NameBox()->text(), QStringLiteral("カレンダー"));
    EXPECT_EQ(dialog_->focusWidget(), Button("CommandFile_0"));
    // Half-width katakana finds the full-width word too.
    EXPECT_EQ(search(QStringLiteral("ｶﾚﾝﾀﾞｰ")), QStringLiteral("カレンダー"));
    // Half-width letters find full-width ones; repeated searches step on and wrap round.
    EXPECT_EQ(search("abc"), QStringLiteral("ａｂｃ年賀"));
    EXPECT_EQ(search("abc"), QStringLiteral("ABC宛名"));
    EXPECT_EQ(search("abc"), QStringLiteral("ａｂｃ年賀"));
    // An empty search text matches every entry: each search selects the next one.
    EXPECT_EQ(search(""), QStringLiteral("ABC宛名"));
    EXPECT_EQ(search(""), QStringLiteral("カレンダー"));
    EXPECT_EQ(NameBox()->text(), QStringLiteral("カレンダー"));

    // A failed search keeps the selection and reports an information message.
    EXPECT_EQ(search("zzz"), QStringLiteral("カレンダー"));
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0],
        Notice(MessageIcon::Information, QStringLiteral("検索"), QStringLiteral("検索しましたが、見つかりませんでした")));
}

// With nothing selected the search starts at row 0 and still reaches the last row, so a match
// there is found without a message.
TEST_F(TemplateDialogTest, SearchWithoutSelectionFindsTheLastEntryItself)
{
    for (const QString name : {"a", "b", "年賀"})
        test::WriteAll(folder_ + "/" + name, "x");
    Open(TemplateDialogMode::Open);
    TypeInto(SearchBox(), QStringLiteral("年賀"));
    QTest::mouseClick(Button("CommandKensaku"), Qt::LeftButton);
    EXPECT_EQ(List()->currentRow(), 2);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("年賀"));
    EXPECT_TRUE(messages_.Messages.empty());
}

// Delete works on the list selection rather than on the name box, asks before removing, and takes
// the template's picture folder with it even when that folder holds files the program did not
// write.
TEST_F(TemplateDialogTest, DeleteRemovesTheSelectedTemplateWithItsPictureFolder)
{
    SaveTemplate(folder_ + QStringLiteral("/年賀"), 100);
    SaveTemplate(folder_ + QStringLiteral("/残す"), 100);
    const QString pictures = folder_ + QStringLiteral("/年賀.files");
    test::WriteAll(pictures + "/kavrWPic001.bmp", "BM");
    test::WriteAll(pictures + "/Thumbs.db", "thumbs");
    test::WriteAll(pictures + "/.directory", "x");

    Open(TemplateDialogMode::Save);
    // With nothing selected, the warning's title is the save-mode caption, which is not the spaced
    // button text.
    QTest::mouseClick(Button("CommandFile_1"), Qt::LeftButton);
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0],
        Notice(MessageIcon::Warning, QStringLiteral("保存"), QStringLiteral("削除するファイルを選択して下さい")));

    ClickEntry(QStringLiteral("年賀"));
    // The typed name differs from the selection, so the following steps show that the selection,
    // not the box, decides what is deleted.
    TypeInto(NameBox(), "typed");
    messages_.Answers = {MessageAnswer::No};
    QTest::mouseClick(Button("CommandFile_1"), Qt::LeftButton);
    ASSERT_EQ(messages_.Messages.size(), 2u);
    EXPECT_EQ(messages_.Messages[1], Question(MessageIcon::Question, QStringLiteral("削　除"),
                                         QStringLiteral("年賀\r\n を削除しますか？"), MessageAnswer::No));
    EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/年賀")));

    messages_.Answers = {MessageAnswer::Yes};
    QTest::mouseClick(Button("CommandFile_1"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("/年賀")));
    EXPECT_FALSE(QFileInfo::exists(pictures)) << "removed even with Thumbs.db inside";
    EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/残す")));
    EXPECT_EQ(Entries(), QStringList({QStringLiteral("残す")}));
    EXPECT_EQ(NameBox()->text(), "typed") << "the name box keeps its text";
    // The dialog stays open after a delete, and the result stays "-".
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->ResultCode(), "-");
}

// Run shows the dialog modally and returns its result code once the dialog closes.
TEST_F(TemplateDialogTest, RunShowsModallyAndReturnsTheResult)
{
    // Run blocks in the modal loop, so the timer's zero-delay callback only runs once the dialog
    // is up.
    QTimer::singleShot(0, dialog_.get(), [&] { dialog_->close(); });
    EXPECT_EQ(dialog_->Run(TemplateDialogMode::Open, doc_), "-");

    QTimer::singleShot(0, dialog_.get(), [&] {
        TypeInto(NameBox(), "new");
        QTest::keyClick(NameBox(), Qt::Key_Return);
    });
    // "new" is converted to full width, so the file is named ｎｅｗ.
    EXPECT_EQ(dialog_->Run(TemplateDialogMode::Save, doc_), "S");
    EXPECT_TRUE(QFileInfo(folder_ + QStringLiteral("/ｎｅｗ")).isFile());
}

} // namespace
} // namespace kavrel
