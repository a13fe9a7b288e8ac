/*
 * Checks that each kind of file dialog remembers the folder of the last file chosen, opens the
 * home folder when it has none, and keeps that memory across a restart through the file given to
 * SetRecentFoldersFile. The fixture makes real folders in a temporary directory, one of them with
 * a space in its name, and points the storage at a file there before each test. TearDown detaches
 * the storage so that the next test starts with nothing remembered.
 */
#include "common/recentfolders.h"

#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

class RecentFoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        for (const char* folder : {"photos", "scans", "out", "address book"})
            ASSERT_TRUE(QDir().mkpath(tmp_.filePath(folder)));
        SetRecentFoldersFile(tmp_.filePath("folders.txt"));
    }
    void TearDown() override { SetRecentFoldersFile({}); }

    QTemporaryDir tmp_;
};

TEST_F(RecentFoldersTest, EachKindOfDialogOpensWhereItLastChoseInThisRunAndTheNext)
{
    for (FileDialogPlace place :
        {FileDialogPlace::Export, FileDialogPlace::Pictures, FileDialogPlace::Underlay, FileDialogPlace::Csv})
        EXPECT_EQ(RecentFolder(place), QDir::homePath()) << "nothing chosen yet";

    // Each call is given a file, not a folder, and only the folder that holds it is kept, so
    // photos/日の出.jpg is remembered as photos.
    RememberFolder(FileDialogPlace::Pictures, tmp_.filePath("photos/日の出.jpg"));
    RememberFolder(FileDialogPlace::Underlay, tmp_.filePath("scans/card.png"));
    RememberFolder(FileDialogPlace::Export, tmp_.filePath("out/page.pdf"));
    RememberFolder(FileDialogPlace::Csv, tmp_.filePath("address book/list.csv"));
    // The empty path must not overwrite the address book folder remembered just before, as the
    // check two lines down shows.
    RememberFolder(FileDialogPlace::Csv, {});   // a cancelled dialog
    EXPECT_EQ(RecentFolder(FileDialogPlace::Pictures), tmp_.filePath("photos"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Csv), tmp_.filePath("address book"));

    // The next run reads them back.
    SetRecentFoldersFile({});
    EXPECT_EQ(RecentFolder(FileDialogPlace::Export), QDir::homePath());
    SetRecentFoldersFile(tmp_.filePath("folders.txt"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Pictures), tmp_.filePath("photos"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Underlay), tmp_.filePath("scans"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Export), tmp_.filePath("out"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Csv), tmp_.filePath("address book"));

    // A folder that is gone opens the home folder.
    ASSERT_TRUE(QDir(tmp_.filePath("scans")).removeRecursively());
    EXPECT_EQ(RecentFolder(FileDialogPlace::Underlay), QDir::homePath());
}

TEST_F(RecentFoldersTest, ADamagedFileIsPassedOver)
{
    // The file holds an unknown kind with nothing after it, a line that starts with a tab, and a
    // line with a byte that is not valid text. None of these may yield a folder, and remembering a
    // folder afterwards rewrites the file so that it reads back.
    ASSERT_TRUE(test::WriteAll(tmp_.filePath("folders.txt"), "pictures\n\tnothing\nnonsense\x81\n"));
    SetRecentFoldersFile(tmp_.filePath("folders.txt"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Pictures), QDir::homePath());
    RememberFolder(FileDialogPlace::Pictures, tmp_.filePath("photos/a.png"));
    SetRecentFoldersFile(tmp_.filePath("folders.txt"));
    EXPECT_EQ(RecentFolder(FileDialogPlace::Pictures), tmp_.filePath("photos"));
}

} // namespace
} // namespace kavrel
