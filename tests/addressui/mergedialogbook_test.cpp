#include "address/addressstore.h"
#include "address/ui/addressbookwindow.h"
#include "print/ui/mergedialog.h"

#include "address/addressreader.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

AddressBookWindow* opened = nullptr;

// The merge print dialog opens the address book as the window that made it says, and lists what
// it writes at once.
TEST(MergeDialogAddressBook, EditsShowAtOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    QString error;
    ASSERT_TRUE(AddGroup(root, "友人", &error));
    MergePrintDialog dialog(nullptr, root);
    auto* button = dialog.findChild<QPushButton*>("AddressBook");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden()) << "no way to open it was given";
    dialog.SetAddressBookOpener([root](QWidget* parent, std::function<void()> changed) {
        opened = new AddressBookWindow(root, parent);
        opened->setWindowFlag(Qt::Window);
        QObject::connect(opened, &AddressBookWindow::DataChanged, parent, std::move(changed));
    });
    EXPECT_EQ(button->text(), "住所録…");
    // Beside the group list, on its row.
    dialog.show();
    const QRect groupRow = dialog.findChild<QComboBox*>("ComboG")->geometry();
    EXPECT_GT(button->geometry().left(), groupRow.right());
    EXPECT_TRUE(button->geometry().intersects(QRect(0, groupRow.top(), dialog.width(), groupRow.height())));
    auto* records = dialog.findChild<QListWidget*>("FileG");
    EXPECT_EQ(records->count(), 0);

    button->click();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parentWidget(), &dialog);
    opened->NewRecord();
    QTest::keyClicks(opened->FieldEdit(FieldName1), "Arai");
    ASSERT_TRUE(opened->SaveCurrent());
    ASSERT_EQ(records->count(), 1);
    EXPECT_EQ(records->item(0)->text(), "Arai");
    ASSERT_TRUE(opened->AddGroupNamed("仕事"));
    EXPECT_EQ(dialog.GroupCount(), 2);
    EXPECT_EQ(records->count(), 1);   // still the group it showed

    // Printing from the dialog settles what the book's form holds first: a half-made record
    // asks, and "no" keeps the form and prints nothing.
    ASSERT_TRUE(opened->ChooseGroup(0));
    opened->NewRecord();
    QTest::keyClicks(opened->FieldEdit(FieldPostalCode), "1500001");
    test::MessageRecorder messages;
    messages.Answers = {MessageAnswer::No};
    dialog.findChild<QPushButton*>("Command1_1")->click();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains("氏名も住所もない")) << messages.Messages[0].Text.toStdString();
    EXPECT_EQ(dialog.Result(), kMergeResultCancel);
    EXPECT_EQ(opened->FieldEdit(FieldPostalCode)->text(), "1500001");
    // A valid edit is simply saved before the run.
    QTest::keyClicks(opened->FieldEdit(FieldName1), "Ueda");
    dialog.findChild<QPushButton*>("Command1_1")->click();
    EXPECT_EQ(dialog.Result(), kMergeResultAll);
    EXPECT_TRUE(QFile::exists(GroupFolder(root, 0) + "/Ueda.txt"));
    delete opened;
}

} // namespace
} // namespace kavrel
