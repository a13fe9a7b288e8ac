/*
 * Checks that the merge print dialog hides its address book button until an opener callback is
 * set, places the button to the right of the group combo on the same row, and updates its record
 * list and group count as soon as the opened window writes. The opener lambda builds the window as
 * a child of the dialog and routes its DataChanged signal to the callback the dialog hands over.
 * That connection is how edits reach the dialog. The file-level pointer keeps the window so the
 * test can drive it after the click.
 */
#include "address/addressstore.h"
#include "address/ui/addressbookwindow.h"
#include "print/ui/mergedialog.h"

#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// Set only inside the opener lambda, so it stays null if the click never reaches the opener.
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
        // Qt::Window shows the child as a window of its own while the dialog stays its parent.
        opened->setWindowFlag(Qt::Window);
        // With parent as the context object, the connection ends when the dialog is destroyed.
        QObject::connect(opened, &AddressBookWindow::DataChanged, parent, std::move(changed));
    });
    EXPECT_EQ(button->text(), "住所録…");
    // Beside the group list, on its row.
    dialog.show();
    const QRect groupRow = dialog.findChild<QComboBox*>("ComboG")->geometry();
    // The button starts right of the combo's last pixel, and its rectangle crosses the combo's
    // band across the whole dialog width.
    EXPECT_GT(button->geometry().left(), groupRow.right());
    EXPECT_TRUE(button->geometry().intersects(QRect(0, groupRow.top(), dialog.width(), groupRow.height())));
    auto* records = dialog.findChild<QListWidget*>("FileG");
    EXPECT_EQ(records->count(), 0);

    button->click();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parentWidget(), &dialog);
    opened->NewRecord();
    opened->FieldEdit(FieldName1)->setText("新井 一");
    ASSERT_TRUE(opened->SaveCurrent());
    ASSERT_EQ(records->count(), 1);
    EXPECT_EQ(records->item(0)->text(), "■新井 一");
    ASSERT_TRUE(opened->AddGroupNamed("仕事"));
    EXPECT_EQ(dialog.GroupCount(), 2);
    // Adding a group changes the count but leaves the shown group, and so its one record, in the
    // list.
    EXPECT_EQ(records->count(), 1);   // still the group it showed
}

} // namespace
} // namespace kavrel
