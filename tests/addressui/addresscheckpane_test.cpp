/*
 * Tests the check pane of the address book window on a book built in SetUp: one group of four
 * records saved straight to disk, a postcode index built from two fixture files, then the window
 * opened on them. Each test acts through the pane's buttons or the form's postcode offer, then
 * checks the form, the files, the undo stack's text and the pane's rows. Rows are read only
 * through Listed, which first waits for the pane to catch up with the book. Undo is judged by
 * comparing whole-folder snapshots taken by Files.
 */
#include "address/addressstore.h"
#include "address/postcodebuilder.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/addresscheckpane.h"
#include "address/ui/postcodelookup.h"

#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;

// The window on a small book of its own, with postcode data that has a merged city and offices.
class AddressCheckPaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path() + u'/';
        index_ = dir_.filePath("postcode.idx");
        // Both imports go into the same index path; the tests later rely on town areas from the
        // first file and office codes from the second being found together.
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/quirks_ken_all.csv"), index_, 202401).Ok);
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/JIGYOSYO.CSV"), index_, 202401).Ok);
        QString error;
        ASSERT_TRUE(AddGroup(root_, QStringLiteral("友人"), &error)) << error.toStdString();
        // The records are made to trip the check: Inoue's code does not match 霞が関 (the fix offered
        // is 100-0013), Ono's code is not in the data, and the two Yamada records differ only in
        // full-width space and digits, the second lacking a code but having a phone number.
        inoue_ = Add("井上 二", "100-0001", "東京都千代田区霞が関1-1");
        ono_ = Add("大野 五", "999-9999", "東京都千代田区千代田1-1");
        yamada_ = Add("山田 太郎", "100-0001", "東京都千代田区千代田1-1");
        yamada2_ = Add("山田　太郎", "", "東京都千代田区千代田１－１", "03-1111-2222");
        window_ = std::make_unique<AddressBookWindow>(root_);
        window_->SetLayoutFile(QString());
        window_->SetPostcodeIndexPath(index_);
        window_->show();
        pane_ = window_->CheckPane();
    }

    QString Folder() const { return GroupFolder(root_, 0); }

    QString Add(const QString& name, const QString& postcode, const QString& address1, const QString& tel = {})
    {
        AddressRecord r;
        r.Fields[FieldName1] = name;
        r.Fields[FieldPostalCode] = postcode;
        r.Fields[FieldAddress1] = address1;
        r.Fields[FieldTel1] = tel;
        // Records are keyed by the FileName returned here, not by the name typed, so the fields
        // hold whatever name SaveRecord chose.
        const RecordSave save = SaveRecord(Folder(), QString(), r, false);
        EXPECT_EQ(save.Outcome, SaveOutcome::Saved) << save.Error.toStdString();
        return save.FileName;
    }

    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included so that an undo leaving any extra or changed file in the
        // folder fails the comparison.
        for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, test::ReadAll(Folder() + u'/' + name));
        return files;
    }

    // The files the list names in its rows, once it has caught up with the book.
    QStringList Listed()
    {
        // EXPECT rather than ASSERT: on a timeout after ten seconds the rows shown so far are
        // still returned and the caller's checks report what is wrong.
        EXPECT_TRUE(QTest::qWaitFor([this] { return pane_->IsUpToDate(); }, 10000));
        QStringList files;
        for (int i = 0; i < pane_->List()->topLevelItemCount(); ++i)
            files << pane_->List()->topLevelItem(i)->data(0, Qt::UserRole + 2).toString();
        return files;
    }

    int RowOf(const QString& file)
    {
        return static_cast<int>(Listed().indexOf(file));
    }

    void Choose(int row) { pane_->List()->setCurrentItem(pane_->List()->topLevelItem(row)); }

    QPushButton* Button(const char* name) const { return pane_->findChild<QPushButton*>(QLatin1String(name)); }

    QTemporaryDir dir_;
    QString root_, index_;
    QString inoue_, ono_, yamada_, yamada2_;
    std::unique_ptr<AddressBookWindow> window_;
    AddressCheckPane* pane_ = nullptr;
    test::MessageRecorder messages_;
};

// From the list: go to a record, put its code right, merge a set of duplicates; the list follows
// every step and its undo, and the undo brings back every byte.
TEST_F(AddressCheckPaneTest, TheListFollowsItsStepsAndTheirUndo)
{
    const QMap<QString, QByteArray> before = Files();
    window_->findChild<QPushButton*>(QStringLiteral("CheckAddresses"))->click();
    ASSERT_TRUE(pane_->isVisible());
    // The check fills Result after the click, so the test waits for problems before reading the
    // list or summary.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pane_->Result().Problems.empty(); }, 10000));
    EXPECT_TRUE(Listed().contains(inoue_));
    EXPECT_TRUE(Listed().contains(ono_));
    EXPECT_TRUE(pane_->Summary()->text().contains("重複1組")) << pane_->Summary()->text().toStdString();

    // Going to the record: the form follows.
    Choose(RowOf(ono_));
    Button("CheckGoTo")->click();
    EXPECT_EQ(window_->CurrentFile(), ono_);
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "999-9999");

    // Applying the suggested code is one undoable step; the row for Inoue must then leave the
    // list.
    Choose(RowOf(inoue_));
    ASSERT_TRUE(Button("CheckApply")->isEnabled());
    Button("CheckApply")->click();
    EXPECT_EQ(window_->UndoStack()->undoText(), "郵便番号の修正");
    EXPECT_EQ(window_->CurrentFile(), inoue_);
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "100-0013");
    EXPECT_FALSE(Listed().contains(inoue_));

    // The set, from the row of its second record: that one is kept.
    const int set = static_cast<int>(Listed().indexOf(yamada_));
    ASSERT_GE(set, 0);
    QTreeWidgetItem* setRow = pane_->List()->topLevelItem(set);
    ASSERT_EQ(setRow->childCount(), 2);
    pane_->List()->setCurrentItem(setRow->child(1));
    ASSERT_TRUE(Button("CheckMerge")->isEnabled());
    Button("CheckMerge")->click();
    EXPECT_EQ(window_->UndoStack()->undoText(), "重複の統合");
    EXPECT_FALSE(QFile::exists(Folder() + u'/' + yamada_));
    EXPECT_EQ(window_->CurrentFile(), yamada2_);
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "100-0001") << "the code the kept one lacked";
    EXPECT_EQ(window_->FieldEdit(FieldTel1)->text(), "03-1111-2222");
    EXPECT_EQ(Listed().size(), 1) << Listed().join(u' ').toStdString();
    EXPECT_EQ(pane_->Result().Duplicates.size(), 0u);

    // Two undos, the merge and then the code fix, must restore every file byte for byte and bring
    // both problems back into the list.
    window_->UndoAction()->trigger();
    window_->UndoAction()->trigger();
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(Listed().contains(inoue_));
    EXPECT_EQ(pane_->Result().Duplicates.size(), 1u);
}

// A large office's own code typed into a new record: the form offers the office, and taking it
// fills the company and the address as one step that one undo takes back.
TEST_F(AddressCheckPaneTest, AnOfficeCodeFillsTheCompanyAndAddress)
{
    window_->NewRecord();
    QLineEdit* postcode = window_->FieldEdit(FieldPostalCode);
    postcode->setFocus();
    QInputMethodEvent commit;
    // The committed text is a large office's own code, present only in the office fixture.
    commit.setCommitString(QStringLiteral("1008799"));
    QApplication::sendEvent(postcode, &commit);
    QPushButton* offer = window_->PostcodeOffer();
    ASSERT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), "事業所を入れる: 株式会社霞が関商事（東京都千代田区霞が関３丁目２－５）");
    EXPECT_FALSE(window_->Lookup()->Note()->isVisible()) << "an office's code is in the data";

    // Taken before the click: accepting the offer writes a new record file, and the single undo
    // must leave the folder's list as it was.
    const QStringList recordsBefore = ListAddressRecords(Folder());
    offer->click();
    EXPECT_EQ(window_->FieldEdit(FieldCompany)->text(), "株式会社霞が関商事");
    EXPECT_EQ(window_->FieldEdit(FieldAddress1)->text(), "東京都千代田区霞が関３丁目２－５");
    EXPECT_EQ(window_->UndoStack()->undoText(), "住所の追加");
    const QString file = window_->CurrentFile();
    ASSERT_FALSE(file.isEmpty());
    const RecordLoad written = LoadRecord(Folder(), file);
    ASSERT_TRUE(written.Ok);
    EXPECT_EQ(written.Record.Fields[FieldCompany], "株式会社霞が関商事");
    EXPECT_EQ(written.Record.Fields[FieldAddress1], "東京都千代田区霞が関３丁目２－５");

    window_->UndoAction()->trigger();
    EXPECT_EQ(ListAddressRecords(Folder()), recordsBefore);
}

} // namespace
} // namespace kavrel
