// The address book as a user goes through it, with the mouse and the keyboard on the real widgets:
// the form follows the list, every edit lands in its own file, nothing half-made is written, undo
// is everywhere, and the window says what a user needs to know.

#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/grouplistpane.h"
#include "address/ui/recordform.h"
#include "address/ui/recordlistmodel.h"
#include "address/ui/recordlistpane.h"

#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace kavrel {
namespace {

using test::Fixture;
using test::ReadAll;

std::map<QString, QByteArray> Snapshot(const QString& root)
{
    std::map<QString, QByteArray> tree;
    const QString data = root + "Add_Data";
    QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tree[it.filePath().mid(data.size())] = ReadAll(it.filePath());
    }
    return tree;
}

class AddressTour : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path() + u'/';
        test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root_ + "Add_Data");
        index_ = dir_.filePath("postcode.idx");
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/KEN_ALL.CSV"), index_).Ok);
        Open();
    }

    void Open()
    {
        window_ = std::make_unique<AddressBookWindow>(root_);
        window_->SetPostcodeIndexPath(index_);
        window_->SetLayoutFile(dir_.filePath("layout.txt"));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    QString Group(int n) const { return GroupFolder(root_, n); }

    // A click on the row of a record, as the user does it.
    void ClickRecord(const QString& fileName)
    {
        QTableView* view = window_->RecordView();
        const int row = window_->Records()->RowOf(fileName);
        ASSERT_GE(row, 0) << fileName.toStdString();
        const QModelIndex index = window_->Records()->index(row, RecordListModel::ColumnName);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    void ClickGroup(int position)
    {
        QListWidget* list = window_->Groups()->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(position)).center());
    }

    // Typing at the end of a field with the keyboard.
    static void TypeInto(QWidget* field, const QString& text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, text);
    }

    QTemporaryDir dir_;
    QString root_;
    QString index_;
    std::unique_ptr<AddressBookWindow> window_;
    test::MessageRecorder messages_;
};

// Select, edit, select another, edit, Ctrl+S, switch group, close: each edit in its own file and
// nowhere else; the form always shows the row selected.
TEST_F(AddressTour, EveryEditLandsInItsOwnFile)
{
    const auto before = Snapshot(root_);
    ClickRecord("■山田太郎.txt");
    EXPECT_EQ(window_->FieldEdit(FieldName1)->text(), "山田 太郎");
    TypeInto(window_->FieldEdit(FieldTel2), "111");
    ClickRecord("佐藤次郎.txt");
    // The form follows at the first click.
    EXPECT_EQ(window_->CurrentFile(), "佐藤次郎.txt");
    EXPECT_EQ(window_->FieldEdit(FieldName1)->text(), "佐藤 次郎");
    EXPECT_EQ(window_->RecordView()->currentIndex().row(), window_->Records()->RowOf("佐藤次郎.txt"));
    TypeInto(window_->FieldEdit(FieldAddress2), " 202");
    QTest::keyClick(window_->FieldEdit(FieldAddress2), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window_->CurrentFile(), "佐藤次郎.txt");
    EXPECT_EQ(window_->RecordView()->currentIndex().row(), window_->Records()->RowOf("佐藤次郎.txt"));
    TypeInto(window_->FieldEdit(FieldCompany), "ABC");
    ClickGroup(1);
    EXPECT_EQ(window_->CurrentGroup(), 1);
    TypeInto(window_->FieldEdit(FieldMail), "x@example.jp");
    const QString third = window_->CurrentFile();
    ASSERT_FALSE(third.isEmpty());
    window_->close();
    EXPECT_TRUE(messages_.Messages.empty()) << messages_.Messages[0].Text.toStdString();

    MergeTexts yamada, sato, other;
    ReadAddressRecord(Group(0) + "/■山田太郎.txt", false, yamada);
    ReadAddressRecord(Group(0) + "/佐藤次郎.txt", false, sato);
    ReadAddressRecord(Group(1) + u'/' + third, false, other);
    EXPECT_TRUE(yamada[FieldTel2].endsWith("111"));
    EXPECT_TRUE(sato[FieldAddress2].endsWith(" 202"));
    EXPECT_EQ(sato[FieldCompany], "ABC");
    EXPECT_TRUE(other[FieldMail].endsWith("x@example.jp"));
    const auto after = Snapshot(root_);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, bytes] : before) {
        const bool edited = path == "/Gro0/■山田太郎.txt" || path == "/Gro0/佐藤次郎.txt" || path == "/Gro1/" + third;
        EXPECT_EQ(after.at(path) == bytes, !edited) << path.toStdString();
        if (!edited || path.startsWith("/Gro1/"))
            continue;   // (group 1's record is of the older layout, written anew in the current one)
        // Only the edited lines differ.
        const QList<QByteArray> a = bytes.split('\n'), b = after.at(path).split('\n');
        ASSERT_EQ(a.size(), b.size()) << path.toStdString();
        int differing = 0;
        for (int i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
        EXPECT_EQ(differing, path.endsWith("佐藤次郎.txt") ? 2 : 1) << path.toStdString();
    }
}

// 新規, a postcode alone, close: nothing is written; the window asks, and "no" keeps it open
// with the text.
TEST_F(AddressTour, ARecordOfOnlyAPostcodeIsNeverWritten)
{
    const auto before = Snapshot(root_);
    window_->findChild<QPushButton*>("NewRecord")->click();
    EXPECT_FALSE(window_->Session()->IsMarkedShown());
    QTest::keyClicks(window_->FieldEdit(FieldPostalCode), "1500001");
    messages_.Answers = {MessageAnswer::No};
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(messages_.Messages.size(), 1u);
    EXPECT_EQ(messages_.Messages[0].Buttons, MessageButtons::YesNo);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "1500001");
    messages_.Answers = {MessageAnswer::Yes};
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(Snapshot(root_), before);
}

// Undo from the menu names the step; Ctrl+Z in a field undoes its typing first and then the
// book's last step.
TEST_F(AddressTour, UndoEverywhere)
{
    const QString file = Group(0) + "/佐藤次郎.txt";
    const QByteArray original = ReadAll(file);
    ClickRecord("佐藤次郎.txt");
    TypeInto(window_->FieldEdit(FieldTel1), "9");
    QTest::keyClick(window_->FieldEdit(FieldTel1), Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = ReadAll(file);
    ASSERT_NE(saved, original);
    EXPECT_EQ(window_->UndoAction()->text(), "元に戻す: 住所の編集");

    ClickRecord("■山田太郎.txt");
    QLineEdit* tel = window_->FieldEdit(FieldTel1);
    const QString shown = tel->text();
    TypeInto(tel, "7");
    QTest::keyClick(tel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tel->text(), shown);                   // the typing
    QTest::keyClick(tel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(file), original);              // then the step
    EXPECT_EQ(window_->UndoAction()->text(), "元に戻す");
    EXPECT_EQ(window_->RedoAction()->text(), "やり直し: 住所の編集");
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(file), saved);
}

// Every field and button of the form can be named by a screen reader, by its label.
TEST_F(AddressTour, FieldsAndButtonsHaveAccessibleNames)
{
    const struct {
        int field;
        const char* name;
    } named[] = {{FieldPostalCode, "郵便番号"}, {FieldAddress1, "住所１行目"}, {FieldCompany, "会社名など"},
        {FieldName1, "氏名１"}, {FieldTel1, "TEL１"}, {FieldMail, "メールアドレス"}};
    for (const auto& n : named)
        EXPECT_EQ(window_->FieldEdit(n.field)->accessibleName(), QString::fromUtf8(n.name));
    EXPECT_EQ(window_->MemoEdit()->accessibleName(), "メモ");
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QPlainTextEdit*>(w)))
            continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue;   // the box's own line, named by the box
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
}

// What the user sees: the form gets the room, an address line of thirty characters fits, the
// splitter is where it was left; postcodes with their hyphen; a code not in the data says so.
TEST_F(AddressTour, TheFormGetsTheRoomAndSaysWhatItKnows)
{
    const QList<int> sizes = window_->Splitter()->sizes();
    EXPECT_LT(sizes[0], sizes[2]);
    EXPECT_LT(sizes[0], sizes[1]);
    QLineEdit* address = window_->FieldEdit(FieldAddress1);
    EXPECT_GE(address->width(), address->fontMetrics().horizontalAdvance(QString(30, QChar(0x6F22))));
    window_->Splitter()->setSizes({200, 300, 600});
    const QList<int> moved = window_->Splitter()->sizes();
    window_->close();
    Open();
    EXPECT_EQ(window_->Splitter()->sizes(), moved);

    // The list and the form show "100-0001" for a code stored as "1000001".
    ASSERT_TRUE(test::WriteAll(Group(0) + "/番号.txt", "1000001\r\n東京都千代田区千代田\r\n\r\n\r\n番号 一\r\n"));
    window_->Session()->CheckDisk();
    const int row = window_->Records()->RowOf("番号.txt");
    ASSERT_GE(row, 0);
    EXPECT_EQ(window_->Records()->data(window_->Records()->index(row, RecordListModel::ColumnPostcode), Qt::DisplayRole),
        "100-0001");
    ClickRecord("番号.txt");
    EXPECT_EQ(window_->FieldEdit(FieldPostalCode)->text(), "100-0001");

    QLabel* note = window_->Form()->Lookup()->Note();
    QLineEdit* postcode = window_->FieldEdit(FieldPostalCode);
    postcode->selectAll();
    QTest::keyClicks(postcode, "9999999");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "郵便番号データにありません");
    postcode->selectAll();
    QTest::keyClicks(postcode, "100-0001");
    EXPECT_FALSE(note->isVisible());
}

// An import of more than a few hundred addresses shows its progress and can be stopped; stopped,
// it adds nothing.
TEST_F(AddressTour, ALargeImportShowsProgressAndCanBeStopped)
{
    QByteArray cards;
    for (int i = 0; i < 400; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    const QString vcf = dir_.filePath("many.vcf");
    ASSERT_TRUE(test::WriteAll(vcf, cards));
    const auto before = Snapshot(root_);
    bool sawProgress = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        for (QProgressDialog* p : window_->findChildren<QProgressDialog*>()) {
            sawProgress = true;
            p->cancel();
        }
    });
    stopper.start(0);
    EXPECT_FALSE(window_->ImportAddressFile(vcf));
    stopper.stop();
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(Snapshot(root_), before);
    ASSERT_FALSE(messages_.Messages.empty());
    EXPECT_TRUE(messages_.Messages.back().Text.contains("中止")) << messages_.Messages.back().Text.toStdString();

    EXPECT_TRUE(window_->ImportAddressFile(vcf));
    EXPECT_EQ(ListAddressRecords(Group(0)).size(), 405);
    EXPECT_EQ(messages_.Messages.back().Text, "400件を読み込みました");
    // One step takes them all away again.
    window_->UndoAction()->trigger();
    EXPECT_EQ(Snapshot(root_), before);
}

} // namespace
} // namespace kavrel
