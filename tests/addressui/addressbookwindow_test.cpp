#include "address/addressreader.h"
#include "address/addressrecord.h"
#include "address/mergefields.h"
#include "address/addressstore.h"
#include "address/pagebarcodes.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/recordlistmodel.h"

#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QAction>
#include <QFrame>
#include "address/ui/recordform.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

// The window on a copy of the sample address book, with a postcode dictionary of its own.
class AddressBookWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path() + u'/';
        test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root_ + "Add_Data");
        index_ = dir_.filePath("postcode.idx");
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/KEN_ALL.CSV"), index_).Ok);
        window_ = std::make_unique<AddressBookWindow>(root_);
        window_->SetPostcodeIndexPath(index_);
        window_->show();
    }

    QString Group(int n) const { return GroupFolder(root_, n); }

    MergeTexts Merged(int group, const QString& name)
    {
        MergeTexts texts;
        ReadAddressRecord(Group(group) + u'/' + name, true, texts);
        return texts;
    }

    // Typing as an input method commits Japanese text.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }

    QTemporaryDir dir_;
    QString root_;
    QString index_;
    std::unique_ptr<AddressBookWindow> window_;
    test::MessageRecorder messages_;
};

// A book without any group, as a new user first sees it: the hint says what to do, and the first
// import or new record makes the group it needs instead of doing nothing.
TEST(AddressBookWithoutGroups, TheFirstImportOrNewRecordMakesItsGroup)
{
    test::MessageRecorder messages;
    QTemporaryDir dir;
    {
        AddressBookWindow window(dir.filePath("book") + u'/');
        window.show();
        EXPECT_TRUE(window.EmptyHint()->isVisible());
        EXPECT_EQ(window.CurrentGroup(), -1);
        // Nothing to write out: said at once, before any file dialog.
        window.findChild<QPushButton*>("ExportAddresses")->click();
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text, "書き出すグループがありません");
        messages.Messages.clear();

        // A file that gives no address leaves no group behind.
        const QString headerOnly = dir.filePath("見出しだけ.csv");
        ASSERT_TRUE(test::WriteAll(headerOnly, "氏名,住所\r\n"));
        window.ImportAddressFile(headerOnly);
        EXPECT_TRUE(window.GroupNames().isEmpty());
        EXPECT_EQ(window.CurrentGroup(), -1);
        EXPECT_TRUE(window.EmptyHint()->isVisible());
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text, "見出し行だけでデータの行がありません");

        // A phone's contacts: a group named after the file, holding them.
        ASSERT_TRUE(QFile::copy(Fixture("address/vcard30.vcf"), dir.filePath("連絡先.vcf")));
        EXPECT_TRUE(window.ImportAddressFile(dir.filePath("連絡先.vcf")));
        EXPECT_EQ(window.GroupNames(), QStringList{"連絡先"});
        EXPECT_EQ(window.CurrentGroup(), 0);
        EXPECT_GE(window.Records()->rowCount(), 1);
        EXPECT_FALSE(window.EmptyHint()->isVisible());
        EXPECT_EQ(ReadGroupList(dir.filePath("book") + u'/').Names, QStringList{"連絡先"});
    }
    {
        AddressBookWindow window(dir.filePath("other") + u'/');
        window.show();
        window.NewRecord();
        EXPECT_EQ(window.GroupNames(), QStringList{"グループ1"});
        EXPECT_EQ(window.CurrentGroup(), 0);
        EXPECT_TRUE(window.FieldEdit(FieldPostalCode)->isEnabled());
        EXPECT_FALSE(window.EmptyHint()->isVisible());
    }
}

TEST_F(AddressBookWindowTest, EditKeepsWhatTheFormDoesNotShow)
{
    ASSERT_EQ(window_->CurrentGroup(), 0);
    EXPECT_EQ(window_->Records()->rowCount(), 5);
    const QString name = "■山田太郎.txt";
    const QByteArray before = ReadAll(Group(0) + u'/' + name);
    ASSERT_TRUE(window_->ChooseRecord(name));
    EXPECT_EQ(window_->FieldEdit(FieldName1)->text(), "山田 太郎");
    EXPECT_EQ(window_->MemoEdit()->toPlainText(), "年賀状は毎年\n子供２人");
    EXPECT_EQ(window_->HonorificBox(0)->currentText(), "様");

    Type(window_->FieldEdit(FieldTel2), "090-1234-5678");
    window_->HonorificBox(1)->setCurrentText("殿");
    ASSERT_TRUE(window_->SaveCurrent());
    const QByteArray after = ReadAll(Group(0) + u'/' + name);
    // The second memo and everything else untouched stays byte for byte.
    QList<QByteArray> a = before.split('\n'), b = after.split('\n');
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        if (i != 7 && i != 29) {
            EXPECT_EQ(b[i], a[i]) << i;
        }
    }
    const MergeTexts merged = Merged(0, name);
    EXPECT_EQ(merged[FieldTel2], "090-1234-5678");
    EXPECT_EQ(merged[FieldName2], "山田 花子 殿");
    EXPECT_EQ(merged[FieldMemo], "年賀状は毎年\r\n子供２人");
}

// Names 3 and 4 are edited in the form like any field: one undoable step, the lines of the file
// before them untouched, a new joint name offered 様, and the honorifics of all four names chosen.
TEST_F(AddressBookWindowTest, JointNamesAreEditedAsOneUndoableStep)
{
    auto* form = window_->findChild<RecordForm*>();
    ASSERT_NE(form, nullptr);
    QLineEdit* name3 = form->JointNameEdit(0);
    QLineEdit* name4 = form->JointNameEdit(1);
    ASSERT_TRUE(name3 && name4);
    EXPECT_EQ(name3->accessibleName(), "氏名３");
    EXPECT_EQ(form->HonorificBox(3)->accessibleName(), "氏名４の敬称");
    for (const QString choice : {"様", "殿", "くん", "ちゃん", "先生", "御中", "なし"})
        EXPECT_GE(form->HonorificBox(2)->findText(choice), 0) << choice.toStdString();
    // A family of four shows all four with their honorifics.
    ASSERT_TRUE(window_->ChooseRecord("■山田太郎.txt"));
    EXPECT_EQ(name3->text(), "山田 一郎");
    EXPECT_EQ(form->HonorificBox(2)->currentText(), "くん");
    EXPECT_EQ(name4->text(), "桃");
    EXPECT_EQ(form->HonorificBox(3)->currentText(), "ちゃん");

    // A record of one person: a joint name typed is offered 様.
    const QString name = "佐藤次郎.txt";
    const QString path = Group(0) + u'/' + name;
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(window_->ChooseRecord(name));
    EXPECT_TRUE(name3->text().isEmpty());
    EXPECT_EQ(form->HonorificBox(2)->currentText(), "様");
    Type(name3, "一郎");
    Type(name4, "佐藤 桃子");
    form->HonorificBox(3)->setCurrentText("ちゃん");
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_EQ(window_->UndoStack()->undoText(), "住所の編集");
    const QByteArray after = ReadAll(path);
    // The lines before the honorifics stay as they were.
    const qsizetype end = before.indexOf("[TextEnd]");
    if (end >= 0) {
        EXPECT_TRUE(after.startsWith(before.left(end)));
    }
    AddressRecord saved = ParseAddressRecord(after);
    EXPECT_EQ(saved.Extra.Name3, "一郎");
    EXPECT_EQ(HonorificOfLine(saved.Extra.Honorific3), "様");
    EXPECT_EQ(saved.Extra.Name4, "佐藤 桃子");
    EXPECT_EQ(saved.Extra.Honorific4, "ちゃん");
    EXPECT_EQ(saved.Honorific1, ParseAddressRecord(before).Honorific1);

    // Another record and back: the form shows what was saved.
    ASSERT_TRUE(window_->ChooseRecord("■山田太郎.txt"));
    ASSERT_TRUE(window_->ChooseRecord(name));
    EXPECT_EQ(name4->text(), "佐藤 桃子");
    EXPECT_EQ(form->HonorificBox(3)->currentText(), "ちゃん");

    // Name 4 taken out, then name 3's honorific set to none: each save is its own step.
    Type(name4, "");
    ASSERT_TRUE(window_->SaveCurrent());
    form->HonorificBox(2)->setCurrentText("なし");
    ASSERT_TRUE(window_->SaveCurrent());
    saved = ParseAddressRecord(ReadAll(path));
    EXPECT_TRUE(saved.Extra.Name4.isEmpty());
    EXPECT_EQ(saved.Extra.Honorific3, "-");
    EXPECT_FALSE(ReadAll(path).contains("桃子"));

    window_->UndoStack()->undo();
    window_->UndoStack()->undo();
    EXPECT_EQ(ReadAll(path), after);
    window_->UndoStack()->undo();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(name3->text().isEmpty());
}

// 御中 after the company is a box of the form: set and cleared as steps of their own, the
// people of that record then print without 様, and undo gives the file back.
TEST_F(AddressBookWindowTest, CompanyHonorificIsSetInTheForm)
{
    auto* form = window_->findChild<RecordForm*>();
    ASSERT_NE(form, nullptr);
    QCheckBox* box = form->CompanyHonorificBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->accessibleName().isEmpty());
    const QString name = "■株式会社見本商事.txt";
    const QString path = Group(0) + u'/' + name;
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(window_->ChooseRecord(name));
    ASSERT_FALSE(box->isChecked());
    const MergeTexts plain = Merged(0, name);

    box->click();
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_EQ(window_->UndoStack()->undoText(), "住所の編集");
    EXPECT_EQ(ParseAddressRecord(ReadAll(path)).Extra.CompanyHonorific, "御中");
    const MergeTexts company = Merged(0, name);
    EXPECT_EQ(company[FieldCompany], plain[FieldCompany] + " 御中");
    EXPECT_FALSE(company[FieldName1].endsWith("様")) << company[FieldName1].toStdString();
    const QByteArray checked = ReadAll(path);

    // Another record and back: the box shows what was saved; cleared, the tag goes.
    ASSERT_TRUE(window_->ChooseRecord("佐藤次郎.txt"));
    EXPECT_FALSE(box->isChecked());
    ASSERT_TRUE(window_->ChooseRecord(name));
    EXPECT_TRUE(box->isChecked());
    box->click();
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_TRUE(ParseAddressRecord(ReadAll(path)).Extra.CompanyHonorific.isEmpty());

    window_->UndoStack()->undo();
    EXPECT_EQ(ReadAll(path), checked);
    window_->UndoStack()->undo();
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(AddressBookWindowTest, MarkRenameNewDuplicateDeleteAndUndo)
{
    RecordListModel* model = window_->Records();
    // The mark in the list renames the file.
    const int row = model->RowOf("佐藤次郎.txt");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(model->setData(model->index(row, RecordListModel::ColumnMark), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(ListAddressRecords(Group(0)).contains("■佐藤次郎.txt"));
    EXPECT_GE(model->RowOf("■佐藤次郎.txt"), 0);

    // A new name 1 renames the record.
    ASSERT_TRUE(window_->ChooseRecord("■佐藤次郎.txt"));
    Type(window_->FieldEdit(FieldName1), "佐藤 二郎");
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_EQ(window_->CurrentFile(), "■佐藤 二郎.txt");
    EXPECT_FALSE(QFile::exists(Group(0) + "/■佐藤次郎.txt"));
    EXPECT_EQ(Merged(0, "■佐藤 二郎.txt")[FieldMemo], "喪中");

    // New records and copies are not printed until the user marks them.
    window_->NewRecord();
    Type(window_->FieldEdit(FieldName1), "新井 一");
    Type(window_->FieldEdit(FieldPostalCode), "1000001");
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_EQ(window_->CurrentFile(), "新井 一.txt");
    EXPECT_EQ(Merged(0, "新井 一.txt")[FieldName1], "新井 一 様");
    EXPECT_EQ(Merged(0, "新井 一.txt")[FieldAddress1], "東京都千代田区千代田");
    ASSERT_TRUE(window_->DuplicateRecord());
    EXPECT_EQ(window_->CurrentFile(), "新井 一 (2).txt");
    EXPECT_EQ(model->rowCount(), 7);

    const QByteArray bytes = ReadAll(Group(0) + "/新井 一.txt");
    ASSERT_TRUE(window_->ChooseRecord("新井 一.txt"));
    messages_.Answers = {MessageAnswer::No};
    EXPECT_FALSE(window_->DeleteCurrentRecord());
    EXPECT_TRUE(QFile::exists(Group(0) + "/新井 一.txt"));
    messages_.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(window_->DeleteCurrentRecord());
    EXPECT_FALSE(QFile::exists(Group(0) + "/新井 一.txt"));
    EXPECT_EQ(model->RowOf("新井 一.txt"), -1);
    window_->UndoStack()->undo();
    EXPECT_EQ(ReadAll(Group(0) + "/新井 一.txt"), bytes);
    EXPECT_GE(model->RowOf("新井 一.txt"), 0);
    window_->UndoStack()->redo();
    EXPECT_FALSE(QFile::exists(Group(0) + "/新井 一.txt"));
}

TEST_F(AddressBookWindowTest, GroupsAddRenameMoveDelete)
{
    const QStringList before = LoadAddressGroups(root_).Names;
    ASSERT_GE(before.size(), 2);
    const int added = static_cast<int>(before.size());
    ASSERT_TRUE(window_->AddGroupNamed("親戚"));
    EXPECT_EQ(window_->CurrentGroup(), added);
    window_->NewRecord();
    Type(window_->FieldEdit(FieldName1), "伯父");
    ASSERT_TRUE(window_->RenameGroupTo(0, "友だち"));
    ASSERT_TRUE(window_->MoveGroupBy(added, -added));   // the form is written before the groups move
    const QStringList others = before.mid(1);
    EXPECT_EQ(LoadAddressGroups(root_).Names, QStringList({"親戚", "友だち"}) + others);
    EXPECT_EQ(ListAddressRecords(Group(0)), QStringList{"伯父.txt"});
    EXPECT_EQ(ListAddressRecords(Group(1)).size(), 5);

    messages_.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(window_->DeleteGroupAt(1));
    EXPECT_TRUE(messages_.Messages.back().Text.contains("5 件")) << messages_.Messages.back().Text.toStdString();
    EXPECT_EQ(LoadAddressGroups(root_).Names, QStringList{"親戚"} + others);
    EXPECT_EQ(ListAddressRecords(Group(1)).size(), 3);
    EXPECT_FALSE(QDir(Group(added)).exists());
    EXPECT_EQ(window_->GroupNames(), QStringList{"親戚"} + others);
}

TEST_F(AddressBookWindowTest, SearchFiltersAsYouType)
{
    auto* search = window_->findChild<QLineEdit*>("Search");
    ASSERT_NE(search, nullptr);
    const struct {
        const char16_t* typed;
        int rows;
    } cases[] = {{u"やまだ", 1}, {u"ﾔﾏﾀﾞ", 1}, {u"名古屋", 1}, {u"5300001", 1}, {u"530-0001", 1}, {u"県", 3}, {u"大阪 東京", 0}, {u"", 5}};
    for (const auto& c : cases) {
        Type(search, QString::fromUtf16(c.typed));
        EXPECT_EQ(window_->Records()->rowCount(), c.rows) << QString::fromUtf16(c.typed).toStdString();
    }
}

TEST_F(AddressBookWindowTest, PostcodeFillsTheAddressAndTheAddressOffersItsPostcode)
{
    window_->NewRecord();
    Type(window_->FieldEdit(FieldPostalCode), "100-0013");
    EXPECT_EQ(window_->FieldEdit(FieldAddress1)->text(), "東京都千代田区霞が関");

    // Several towns under one code: the user picks.
    std::vector<QString> offered;
    window_->SetAreaPicker([&](const std::vector<PostcodeArea>& areas) -> std::optional<PostcodeArea> {
        for (const PostcodeArea& a : areas)
            offered.push_back(a.Address());
        return areas[1];
    });
    window_->FieldEdit(FieldAddress1)->clear();
    Type(window_->FieldEdit(FieldPostalCode), "3999301");
    EXPECT_EQ(offered, (std::vector<QString>{"長野県北安曇郡白馬村北城", "長野県北安曇郡白馬村神城"}));
    EXPECT_EQ(window_->FieldEdit(FieldAddress1)->text(), "長野県北安曇郡白馬村神城");

    // An address typed: its postcode is offered, and taken on a click.
    window_->FieldEdit(FieldPostalCode)->clear();
    Type(window_->FieldEdit(FieldAddress1), "東京都千代田区千代田１－１");
    ASSERT_TRUE(window_->PostcodeOffer()->isVisible());
    EXPECT_EQ(window_->PostcodeOffer()->text(), "郵便番号に入れる: 〒100-0001");
    window_->PostcodeOffer()->click();
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "100-0001");
    EXPECT_FALSE(window_->PostcodeOffer()->isVisible());

    // Without a dictionary the fields are plain text.
    window_->SetPostcodeIndexPath(dir_.filePath("none.idx"));
    window_->FieldEdit(FieldAddress1)->clear();
    Type(window_->FieldEdit(FieldPostalCode), "1000001");
    EXPECT_EQ(window_->FieldEdit(FieldAddress1)->text(), "");
    EXPECT_TRUE(window_->findChild<QLabel*>("DictionaryStatus")->isVisible());
}

// The designer and the address book in one run read one opened dictionary: the window opens no
// second one, and an import that replaces the index is read anew once, by both.
TEST(AddressBookDictionary, TheDesignerAndTheAddressBookShareOneOpenedDictionary)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "Add_Data");
    const QString index = dir.filePath("postcode.idx");
    test::MessageRecorder messages;

    // No postcode data yet: the designer's barcodes opened the (missing) index first.
    DictionaryBarcodes shared(index);
    EXPECT_TRUE(shared.Dictionary().IsEmpty());
    AddressBookWindow window(root, nullptr, &shared);
    window.show();
    EXPECT_EQ(&window.Dictionary(), &shared.Dictionary());
    EXPECT_EQ(shared.Openings(), 1);

    ASSERT_TRUE(window.ImportPostcodeData(Fixture("postcode/KEN_ALL.CSV")));
    EXPECT_EQ(shared.Openings(), 2);
    EXPECT_EQ(&window.Dictionary(), &shared.Dictionary());
    EXPECT_FALSE(shared.Dictionary().IsEmpty());
    EXPECT_EQ(shared.Dictionary().AreaCount(), PostcodeDictionary::Open(index).AreaCount());
    // The designer, told of the import afterwards, finds it read already.
    EXPECT_FALSE(shared.Refresh());
    EXPECT_EQ(shared.Openings(), 2);

    // The form looks up in what was imported.
    window.NewRecord();
    QLineEdit* postcode = window.FieldEdit(FieldPostalCode);
    postcode->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString("1000013");
    QApplication::sendEvent(postcode, &commit);
    EXPECT_EQ(window.FieldEdit(FieldAddress1)->text(), "東京都千代田区霞が関");
}

TEST_F(AddressBookWindowTest, ARecordChangedOnDiskIsNotOverwrittenUnasked)
{
    const QString name = "■髙橋一郎.txt";
    ASSERT_TRUE(window_->ChooseRecord(name));
    Type(window_->FieldEdit(FieldMail), "mine@example.jp");
    // Another window writes the record meanwhile.
    AddressRecord theirs = LoadRecord(Group(0), name).Record;
    theirs.Fields[FieldTel2] = "theirs";
    ASSERT_EQ(SaveRecord(Group(0), name, theirs, true).Outcome, SaveOutcome::Saved);
    // The form says so by itself.
    QTRY_VERIFY_WITH_TIMEOUT(window_->Form()->ChangedBanner()->isVisible(), 5000);
    EXPECT_EQ(window_->FieldEdit(FieldMail)->text(), "mine@example.jp");

    messages_.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(window_->SaveCurrent());
    EXPECT_EQ(messages_.Messages.back().Buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(Merged(0, name)[FieldTel2], "theirs");
    EXPECT_EQ(Merged(0, name)[FieldMail], "");
    EXPECT_EQ(window_->FieldEdit(FieldMail)->text(), "mine@example.jp");

    messages_.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(window_->SaveCurrent());
    EXPECT_EQ(Merged(0, name)[FieldMail], "mine@example.jp");
    EXPECT_EQ(Merged(0, name)[FieldTel2], "");
    // Theirs comes back with undo.
    window_->UndoAction()->trigger();
    EXPECT_EQ(Merged(0, name)[FieldTel2], "theirs");
}

} // namespace
} // namespace kavrel
