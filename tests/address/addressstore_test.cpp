/*
 * Tests of the record and group storage functions on a temporary folder: SaveRecord names, writes
 * and refuses records, LoadRecord reads them back, and the merge reader confirms what was stored.
 * A save compares the file on disk with what was loaded, so another writer's change is never
 * overwritten unless forced. A failed save leaves neither a changed record nor a temporary file.
 * Group functions keep each folder paired with its name through moves, renames and deletes, and an
 * older group list is read but left byte for byte. The search test shows which differences of
 * width, kana and hyphens a query ignores.
 */
#include "address/addressreader.h"
#include "address/addressstore.h"
#include "common/textfile.h"

#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::ReadAll;
using test::WriteAll;

// Each test gets a fresh empty temporary folder; Root ends with a slash because the paths below
// are built by appending to it.
class AddressStore : public testing::Test {
protected:
    QString Root() const { return dir_.path() + u'/'; }
    QString Group(int n) const { return GroupFolder(Root(), n); }

    // Honorifics are on, so an empty Honorific1 comes back as 様 after the name.
    MergeTexts Merged(const QString& folder, const QString& name)
    {
        MergeTexts texts;
        ReadAddressRecord(folder + u'/' + name, true, texts);
        return texts;
    }

    QTemporaryDir dir_;
};

TEST_F(AddressStore, NewRecordsAreNamedAfterNameOneAndReadByTheMerge)
{
    const QString folder = Group(0);
    // The file name comes from name 1, else from the company, else 無題; the mark adds ■, and a
    // taken name gets " (2)".
    const struct {
        QString name1, company;
        bool marked;
        QString file;
    } cases[] = {
        {"山田 太郎", "", false, "山田 太郎.txt"},
        {"山田 太郎", "", true, "山田 太郎 (2).txt"},   // unique whatever the mark
        {"../a/b\\c\td", "", false, "／a／b＼cd.txt"},   // what a file name cannot hold in full width
        {".hidden", "", false, "hidden.txt"},
        {"", "株式会社見本", true, "■株式会社見本.txt"},
        {"", "", false, "無題.txt"},
    };
    // The cases run in order, so the second one finds the first one's file already there.
    for (const auto& c : cases) {
        AddressRecord r;
        r.Fields[FieldName1] = c.name1;
        r.Fields[FieldCompany] = c.company;
        r.Honorific1 = "";
        const RecordSave save = SaveRecord(folder, QString(), r, c.marked);
        ASSERT_EQ(save.Outcome, SaveOutcome::Saved) << save.Error.toStdString();
        // For marked cases the expected name gets ■ in front whether or not the listed name
        // already has it.
        EXPECT_EQ(save.FileName, c.marked ? QStringLiteral("■") + c.file.mid(c.file.startsWith(u'■') ? 1 : 0) : c.file);
        // An empty name 1 merges as empty, with no honorific.
        EXPECT_EQ(Merged(folder, save.FileName)[FieldName1], c.name1.isEmpty() ? QString() : c.name1 + " 様");
    }
    // Six files, one per case, show that no save overwrote another.
    EXPECT_EQ(ListAddressRecords(folder).size(), std::size(cases));

    AddressRecord longName;
    // 200 characters of four UTF-8 bytes each make 800 bytes, so the name must be shortened to fit
    // 255 bytes while keeping .txt; the character is outside CP932, so the content is UTF-8 with a
    // BOM.
    longName.Fields[FieldName1] = QStringLiteral("𠮷").repeated(200);
    const RecordSave save = SaveRecord(folder, QString(), longName, true);
    ASSERT_EQ(save.Outcome, SaveOutcome::Saved);
    EXPECT_LE(QFile::encodeName(save.FileName).size(), 255);
    EXPECT_TRUE(save.FileName.endsWith(".txt"));
    EXPECT_TRUE(ReadAll(folder + u'/' + save.FileName).startsWith("\xEF\xBB\xBF"));
}

TEST_F(AddressStore, EditsKeepTheNameOrFollowNameOneAndNoticeChangesOnDisk)
{
    const QString folder = Group(0);
    AddressRecord r;
    r.Fields[FieldName1] = "佐藤 次郎";
    RecordSave save = SaveRecord(folder, QString(), r, true);
    ASSERT_EQ(save.FileName, "■佐藤 次郎.txt");

    RecordLoad load = LoadRecord(folder, save.FileName);
    ASSERT_TRUE(load.Ok);
    load.Record.Fields[FieldTel1] = "022-1";
    // Saving under its own file name with name 1 unchanged keeps that name.
    save = SaveRecord(folder, save.FileName, load.Record, true);
    EXPECT_EQ(save.FileName, "■佐藤 次郎.txt");
    EXPECT_EQ(Merged(folder, save.FileName)[FieldTel1], "022-1");

    // Another window wrote the file meanwhile: nothing is overwritten until asked.
    AddressRecord mine = LoadRecord(folder, save.FileName).Record;
    AddressRecord theirs = mine;
    theirs.Fields[FieldTel2] = "theirs";
    ASSERT_EQ(SaveRecord(folder, save.FileName, theirs, true).Outcome, SaveOutcome::Saved);
    mine.Fields[FieldName1] = "佐藤 次郎丸";
    // The file now differs from what mine was loaded from, so the save is refused and theirs
    // stays.
    EXPECT_EQ(SaveRecord(folder, save.FileName, mine, true).Outcome, SaveOutcome::ChangedOnDisk);
    EXPECT_EQ(Merged(folder, save.FileName)[FieldTel2], "theirs");
    // The last argument forces the overwrite; unmarked and with a new name 1, the record moves to
    // a file named after it and the old ■ file is gone.
    save = SaveRecord(folder, save.FileName, mine, false, true);
    ASSERT_EQ(save.Outcome, SaveOutcome::Saved);
    EXPECT_EQ(save.FileName, "佐藤 次郎丸.txt");
    EXPECT_EQ(ListAddressRecords(folder), QStringList{"佐藤 次郎丸.txt"});

    QFile::remove(folder + u'/' + save.FileName);
    mine.Fields[FieldTel1] = "gone";
    // A file removed since loading also counts as changed on disk.
    EXPECT_EQ(SaveRecord(folder, save.FileName, mine, false).Outcome, SaveOutcome::ChangedOnDisk);
}

// A group folder without room: the edit fails with the folder and the reason, the record on
// disk stays as it was and no temporary file remains.
TEST_F(AddressStore, AFullDiskFailsTheSaveAndKeepsTheRecord)
{
    // The small disk still has room for the first record; Fill then takes the rest before the
    // edits are saved.
    test::SmallDisk disk(512);
    ASSERT_TRUE(disk.Ok());
    const QString folder = disk.FilePath("Add_Data000");
    AddressRecord r;
    r.Fields[FieldName1] = "佐藤 次郎";
    const RecordSave first = SaveRecord(folder, QString(), r, true);
    ASSERT_EQ(first.Outcome, SaveOutcome::Saved) << first.Error.toStdString();
    const QByteArray older = ReadAll(folder + u'/' + first.FileName);
    ASSERT_TRUE(disk.Fill());
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    AddressRecord edited = LoadRecord(folder, first.FileName).Record;
    // 2000 copies of four characters make an 8000-character memo, more than the filled disk can
    // take.
    edited.Fields[FieldMemo] = QStringLiteral("長いメモ").repeated(2000);
    AddressRecord added = edited;
    added.Fields[FieldName1] = "新しい人";
    RecordSave save, fresh;
    disk.Run([&] {
        save = SaveRecord(folder, first.FileName, edited, true);
        fresh = SaveRecord(folder, QString(), added, false);
    });
    // Both the overwrite and the new file fail, and each message names the folder and the reason
    // the disk gave.
    for (const RecordSave* s : {&save, &fresh}) {
        EXPECT_EQ(s->Outcome, SaveOutcome::Failed);
        EXPECT_TRUE(s->Error.contains(folder)) << s->Error.toStdString();
        EXPECT_TRUE(s->Error.contains(disk.Reason())) << s->Error.toStdString();
    }
    EXPECT_EQ(ReadAll(folder + u'/' + first.FileName), older);
    // The listing includes hidden files, so an unchanged list shows that no temporary file was
    // left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(AddressStore, MarkDeleteAndRestore)
{
    const QString folder = Group(1);
    ASSERT_TRUE(WriteAll(folder + "/a.txt", "1\r\n"));
    ASSERT_TRUE(WriteAll(folder + "/■b.txt", "2\r\n"));
    ASSERT_TRUE(WriteAll(folder + "/b.txt", "3\r\n"));
    QString error;
    EXPECT_EQ(SetRecordMark(folder, "a.txt", true, &error), "■a.txt");
    EXPECT_EQ(SetRecordMark(folder, "■a.txt", false, &error), "a.txt");
    // ■b.txt already exists, so marking b.txt would collide: the call returns empty, sets the
    // error and leaves b.txt as it was.
    EXPECT_EQ(SetRecordMark(folder, "b.txt", true, &error), "");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(folder + "/b.txt"), "3\r\n");

    QByteArray bytes;
    // The deleted bytes are handed back so RestoreRecord can write the record again under its
    // name.
    ASSERT_TRUE(DeleteRecord(folder, "■b.txt", &bytes, &error));
    EXPECT_EQ(ListAddressRecords(folder), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(RestoreRecord(folder, "■b.txt", bytes, &error), "■b.txt");
    EXPECT_EQ(ReadAll(folder + "/■b.txt"), "2\r\n");
    EXPECT_FALSE(DeleteRecord(folder, "none.txt", &bytes, &error));
}

TEST_F(AddressStore, GroupsKeepTheirFoldersThroughEveryChange)
{
    QString error;
    EXPECT_TRUE(ReadGroupList(Root()).Names.isEmpty());
    for (const char* name : {"友人", "仕事", "親戚"}) {
        ASSERT_TRUE(AddGroup(Root(), name, &error)) << error.toStdString();
    }
    for (int g = 0; g < 3; ++g)
        ASSERT_TRUE(WriteAll(Group(g) + QStringLiteral("/r%1.txt").arg(g), "x\r\n"));
    // Each group folder must hold exactly its own record, and no folder may exist past the last
    // group.
    const auto check = [&](const QStringList& names, const QStringList& records) {
        const AddressGroups groups = LoadAddressGroups(Root());
        EXPECT_EQ(groups.Names, names);
        for (int g = 0; g < names.size(); ++g)
            EXPECT_EQ(ListAddressRecords(Group(g)), QStringList{records[g]}) << g;
        EXPECT_FALSE(QDir(Group(static_cast<int>(names.size()))).exists());
    };
    check({"友人", "仕事", "親戚"}, {"r0.txt", "r1.txt", "r2.txt"});
    // Moving the third group to the front renumbers the folders with it, so each record stays with
    // its group's name.
    ASSERT_TRUE(MoveGroup(Root(), 2, 0, &error));
    check({"親戚", "友人", "仕事"}, {"r2.txt", "r0.txt", "r1.txt"});
    ASSERT_TRUE(RenameGroup(Root(), 1, "友だち", &error));
    // Deleting group 0 removes its folder and shifts the rest down, leaving Gro0, Gro1 and
    // addex.ini.
    ASSERT_TRUE(DeleteGroup(Root(), 0, &error));
    check({"友だち", "仕事"}, {"r0.txt", "r1.txt"});
    QStringList left = QDir(Root() + "Add_Data").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Gro0", "Gro1", "addex.ini"}));
    // An index past the last group fails.
    EXPECT_FALSE(DeleteGroup(Root(), 5, &error));
}

TEST_F(AddressStore, OlderGroupListIsReadAndWrittenAsTheCurrentOne)
{
    QStringList lines;
    // Thirty names followed by "2" make the older add.ini; the expectations read that last line as
    // the selected group.
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("グループ%1").arg(i);
    lines << "2";
    ASSERT_TRUE(WriteAll(Root() + "Add_Data/add.ini", EncodeTextLines(lines)));
    const QByteArray older = ReadAll(Root() + "Add_Data/add.ini");
    QString error;
    ASSERT_TRUE(RenameGroup(Root(), 2, "家族", &error));
    const AddressGroups groups = LoadAddressGroups(Root());
    EXPECT_EQ(groups.Names.size(), 30);
    EXPECT_EQ(groups.Names[2], "家族");
    EXPECT_EQ(groups.Selected, 2);
    // The rename leaves add.ini byte for byte and writes to addex.ini, which the loader then
    // reads.
    EXPECT_EQ(ReadAll(Root() + "Add_Data/add.ini"), older);
    EXPECT_TRUE(ReadAll(Root() + "Add_Data/addex.ini").startsWith("2\r\n"));
}

TEST_F(AddressStore, UnwritableFolderIsNamedAndNothingIsLeft)
{
    // A plain file where a folder is needed makes creating the group folder fail.
    ASSERT_TRUE(WriteAll(Root() + "blocker", "file, not a folder"));
    const QString folder = Root() + "blocker/Gro0";
    AddressRecord r;
    r.Fields[FieldName1] = "x";
    const RecordSave save = SaveRecord(folder, QString(), r, false);
    EXPECT_EQ(save.Outcome, SaveOutcome::Failed);
    EXPECT_TRUE(save.Error.contains(folder)) << save.Error.toStdString();
    // Only the blocker remains, so no folder or temporary file was created.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"blocker"});
}

TEST_F(AddressStore, SearchFoldsWidthsKanaAndHyphens)
{
    MergeTexts f;
    f[FieldName1] = "山田 太郎";
    f[FieldIndex] = "やまだ";
    f[FieldAddress1] = "東京都千代田区霞ヶ関１－１";
    f[FieldPostalCode] = "100-0013";
    const RecordSummary s = SummaryOf("■山田 太郎.txt", f);
    const struct {
        const char16_t* query;
        bool match;
    } cases[] = {
        {u"山田", true}, {u"ヤマダ", true}, {u"ﾔﾏﾀﾞ", true}, {u"霞が関", true}, {u"1-1", true},
        {u"１００００１３", true}, {u"100-0013", true}, {u"山田　千代田", true}, {u"山田 大阪", false},
        {u"■", false}, {u"", true},
    };
    // A query splits on half- and full-width spaces into words that must all match. Katakana,
    // half-width kana, ヶ and が, full-width digits and hyphens are folded. The ■ of the file name
    // is not searched, and an empty query matches everything.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesSearch(s, SearchWords(QString::fromUtf16(c.query))), c.match)
            << QString::fromUtf16(c.query).toStdString();
}

} // namespace
} // namespace kavrel
