// 年賀状の一年 in the record list: the card year's 出, 受 and 喪 toggled with the mouse and the keys
// 1, 2, 3, 受 ticked off from the search box with Space, the group's counts, and undo.

#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/cardhistory.h"
#include "address/historyfile.h"
#include "address/ui/addressbookwindow.h"
#include "address/ui/recordlistmodel.h"
#include "address/ui/recordlistpane.h"

#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(CardMarksInTheList, MouseKeysAndSearchToggleMarksAsUndoableSteps)
{
    test::MessageRecorder messages;
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "Add_Data");
    AddressBookWindow window(root);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AddressSession* session = window.Session();
    // The year chooser picks the card year.
    QComboBox* years = window.RecordList()->YearChooser();
    const int at = years->findData(CurrentCardYear() - 1);
    ASSERT_GE(at, 0);
    years->setCurrentIndex(at);
    emit years->activated(at);
    ASSERT_EQ(session->CardYear(), CurrentCardYear() - 1);
    const int year = session->CardYear();
    const QString folder = GroupFolder(root, 0);
    const auto onDisk = [&](const QString& record) {
        bool ok = false;
        return ReadCardHistory(folder, &ok).Marks(record, year);
    };

    // A click on the 出 box of a row.
    QTableView* view = window.RecordView();
    RecordListModel* model = window.Records();
    const int sato = model->RowOf("佐藤次郎.txt");
    ASSERT_GE(sato, 0);
    const QRect cell = view->visualRect(model->index(sato, RecordListModel::ColumnSent));
    const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3 + indicator / 2, cell.center().y()));
    EXPECT_EQ(onDisk("佐藤次郎.txt"), MarkSent);
    EXPECT_EQ(model->data(model->index(sato, RecordListModel::ColumnSent), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(window.RecordList()->CountsLabel()->text(), "出 1 ／ 受 0 ／ 喪 0");
    EXPECT_EQ(window.UndoAction()->text(), "元に戻す: 出の変更");

    // The keys on the selected row.
    ASSERT_TRUE(window.ChooseRecord("■山田太郎.txt"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_2);
    QTest::keyClick(view, Qt::Key_3);
    EXPECT_EQ(onDisk("山田太郎.txt"), MarkReceived | MarkMourning);
    QTest::keyClick(view, Qt::Key_3);
    EXPECT_EQ(onDisk("山田太郎.txt"), MarkReceived);
    EXPECT_EQ(window.RecordList()->CountsLabel()->text(), "出 1 ／ 受 1 ／ 喪 0");

    // A card in hand: its name in the search box, Space, and the box is ready for the next.
    QLineEdit* search = window.RecordList()->Search();
    search->setFocus();
    QTest::keyClicks(search, "980");
    ASSERT_EQ(model->rowCount(), 1);
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_EQ(onDisk("佐藤次郎.txt"), MarkSent | MarkReceived);
    EXPECT_EQ(search->selectedText(), "980");
    // With several found, Space is a blank of the search.
    search->clear();
    search->setText(QStringLiteral("県"));
    ASSERT_EQ(model->rowCount(), 3);
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_EQ(search->text(), "県 ");

    // Each toggle is a step of its own.
    window.UndoAction()->trigger();
    EXPECT_EQ(onDisk("佐藤次郎.txt"), MarkSent);
    window.UndoAction()->trigger();
    EXPECT_EQ(onDisk("山田太郎.txt"), MarkReceived | MarkMourning);
    // Other years are untouched.
    bool ok = false;
    EXPECT_EQ(ReadCardHistory(folder, &ok).Marks("佐藤次郎.txt", year + 1), 0);
    EXPECT_TRUE(messages.Messages.empty());
}

} // namespace
} // namespace kavrel
