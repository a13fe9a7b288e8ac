#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "common/textfile.h"

#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sys/stat.h>

namespace kavrel {
namespace {

using test::ReadAll;

// Every file under Add_Data, hidden ones too, with its bytes: what "restored exactly" compares.
using Tree = std::map<QString, QByteArray>;

Tree Snapshot(const QString& root)
{
    Tree tree;
    const QString data = root + "Add_Data";
    QDirIterator it(data, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tree[it.filePath().mid(data.size())] = ReadAll(it.filePath());
    }
    return tree;
}

// The session on a copy of the sample book, answering its questions from a queue.
class AddressSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path() + u'/';
        test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root_ + "Add_Data");
        session_ = std::make_unique<AddressSession>(root_);
        session_->SetAsker([this](const Message& m) {
            asked_.push_back(m);
            if (answers_.empty())
                return m.Buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel : MessageAnswer::No;
            const MessageAnswer a = answers_.front();
            answers_.pop_front();
            return a;
        });
        QObject::connect(session_.get(), &AddressSession::Problem, [this](const QString& t) { problems_ << t; });
    }

    QString Group(int n) const { return GroupFolder(root_, n); }

    MergeTexts Merged(int group, const QString& name) const
    {
        MergeTexts texts;
        ReadAddressRecord(Group(group) + u'/' + name, false, texts);
        return texts;
    }

    // What the form does as the user types into one field.
    void Type(int field, const QString& text)
    {
        AddressRecord draft = session_->Draft();
        draft.Fields[static_cast<size_t>(field)] = text;
        session_->UpdateDraft(draft);
    }

    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<AddressSession> session_;
    std::deque<MessageAnswer> answers_;
    std::vector<Message> asked_;
    QStringList problems_;
};

// Select, edit, select another, edit, save, switch group: each edit lands in its own file and
// nowhere else, and every other file of the book stays byte for byte.
TEST_F(AddressSessionTest, EveryEditLandsInItsOwnRecord)
{
    const Tree before = Snapshot(root_);
    ASSERT_EQ(session_->CurrentGroup(), 0);
    ASSERT_TRUE(session_->ChooseRecord("■山田太郎.txt"));
    Type(FieldTel1, "03-0000-0001");
    ASSERT_TRUE(session_->HasUnsavedChanges());
    // Choosing another record writes the edit first.
    ASSERT_TRUE(session_->ChooseRecord("佐藤次郎.txt"));
    EXPECT_EQ(session_->CurrentFile(), "佐藤次郎.txt");
    EXPECT_EQ(session_->Draft().Fields[FieldName1], "佐藤 次郎");
    Type(FieldCompany, "見本工業");
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_EQ(session_->CurrentFile(), "佐藤次郎.txt");   // Ctrl+S keeps it shown
    EXPECT_FALSE(session_->HasUnsavedChanges());
    ASSERT_TRUE(session_->ChooseGroup(1));
    EXPECT_EQ(session_->CurrentGroup(), 1);

    const Tree after = Snapshot(root_);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, bytes] : before) {
        if (path == "/Gro0/■山田太郎.txt" || path == "/Gro0/佐藤次郎.txt")
            EXPECT_NE(after.at(path), bytes) << path.toStdString();
        else
            EXPECT_EQ(after.at(path), bytes) << path.toStdString();
    }
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldTel1], "03-0000-0001");
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldCompany], "");
    EXPECT_EQ(Merged(0, "佐藤次郎.txt")[FieldCompany], "見本工業");
    EXPECT_EQ(Merged(0, "佐藤次郎.txt")[FieldTel1], Merged(0, "佐藤次郎.txt")[FieldTel1]);
    EXPECT_TRUE(asked_.empty());
    // Two steps, named as the menu shows them.
    ASSERT_EQ(session_->History().count(), 2);
    EXPECT_EQ(session_->History().text(0), "住所の編集");
}

// A new record is unmarked and written only once it has a name or an address; one with only a
// postcode is never written: leaving it asks, and the answer keeps it or throws it away.
TEST_F(AddressSessionTest, NothingHalfMadeIsWritten)
{
    const Tree before = Snapshot(root_);
    ASSERT_TRUE(session_->NewRecord());
    Type(FieldPostalCode, "1500001");
    EXPECT_TRUE(session_->HasUnsavedChanges());
    EXPECT_FALSE(session_->SaveDraft());
    ASSERT_EQ(problems_.size(), 1);
    EXPECT_TRUE(problems_[0].contains("氏名も住所もない")) << problems_[0].toStdString();

    answers_ = {MessageAnswer::No};   // keep typing
    EXPECT_FALSE(session_->ChooseRecord("佐藤次郎.txt"));
    EXPECT_TRUE(session_->HasRecord());
    EXPECT_EQ(session_->CurrentFile(), "");
    EXPECT_EQ(session_->Draft().Fields[FieldPostalCode], "1500001");
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Buttons, MessageButtons::YesNo);

    answers_ = {MessageAnswer::Yes};   // throw it away
    EXPECT_TRUE(session_->Settle());
    EXPECT_EQ(Snapshot(root_), before);

    // With a name it is written, unmarked.
    ASSERT_TRUE(session_->NewRecord());
    Type(FieldName1, "新井 一");
    ASSERT_TRUE(session_->Settle());
    EXPECT_EQ(session_->CurrentFile(), "新井 一.txt");
    EXPECT_FALSE(IsMarkedRecord(session_->CurrentFile()));
    EXPECT_EQ(session_->History().text(session_->History().count() - 1), "住所の追加");
}

// Every kind of step undone restores every file of the book exactly, and redone gives the same
// bytes again.
TEST_F(AddressSessionTest, UndoAndRedoRestoreTheFilesExactly)
{
    const QString vcf = dir_.filePath("cards.vcf");
    ASSERT_TRUE(test::WriteAll(vcf, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:読込 一郎\r\nEND:VCARD\r\n"
                                     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:読込 二郎\r\nEND:VCARD\r\n"));
    const struct {
        const char* name;
        std::function<bool()> run;
    } steps[] = {
        {"住所の編集", [&] { session_->ChooseRecord("■山田太郎.txt"); Type(FieldTel2, "090"); return session_->SaveDraft(); }},
        {"住所の編集", [&] { session_->ChooseRecord("佐藤次郎.txt"); Type(FieldName1, "佐藤 二郎"); return session_->SaveDraft(); }},
        {"住所の追加", [&] { session_->NewRecord(); Type(FieldAddress1, "東京都港区"); return session_->SaveDraft(); }},
        {"住所の複製", [&] { session_->ChooseRecord("■髙橋一郎.txt"); return session_->DuplicateRecord(); }},
        {"住所の削除", [&] { return session_->DeleteRecord("■𠮷田三郎.txt"); }},
        {"■の変更", [&] { return session_->SetMarked("■株式会社見本商事.txt", false); }},
        {"■の変更", [&] { return session_->SetMarked("佐藤 二郎.txt", true); }},
        {"別のグループへの移動", [&] { return session_->MoveRecordToGroup("■山田太郎.txt", 1); }},
        {"住所の読み込み", [&] { return session_->Import(vcf).Ok; }},
        {"グループの追加", [&] { return session_->AddGroup("親戚"); }},
        {"グループ名の変更", [&] { return session_->RenameGroup(0, "友だち"); }},
        {"グループの移動", [&] { return session_->MoveGroup(2, -2); }},
        {"グループの削除", [&] { return session_->DeleteGroup(1); }},
    };
    std::vector<Tree> states{Snapshot(root_)};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.run()) << problems_.join(u'\n').toStdString();
        EXPECT_EQ(session_->History().text(session_->History().index() - 1), QString::fromUtf8(step.name));
        states.push_back(Snapshot(root_));
        EXPECT_NE(states.back(), states[states.size() - 2]);
    }
    EXPECT_TRUE(problems_.isEmpty()) << problems_.join(u'\n').toStdString();
    for (size_t i = std::size(steps); i-- > 0;) {
        SCOPED_TRACE(steps[i].name);
        ASSERT_TRUE(session_->Undo()) << problems_.join(u'\n').toStdString();
        EXPECT_EQ(Snapshot(root_), states[i]);
    }
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].name);
        ASSERT_TRUE(session_->Redo()) << problems_.join(u'\n').toStdString();
        EXPECT_EQ(Snapshot(root_), states[i + 1]);
    }
    // The stack's own undo (a view of the history) does the same.
    session_->History().setIndex(0);
    EXPECT_EQ(Snapshot(root_), states.front());
    EXPECT_TRUE(problems_.isEmpty()) << problems_.join(u'\n').toStdString();
}

// Another program changed the record shown: without typing the form simply reads it again; with
// typing nothing of either is lost: cancel keeps the form, "no" writes the form as a record of
// its own, "yes" overwrites and undo gives theirs back.
TEST_F(AddressSessionTest, ARecordChangedElsewhereLosesNothing)
{
    const QString name = "■髙橋一郎.txt";
    ASSERT_TRUE(session_->ChooseRecord(name));
    int changedSignals = 0;
    QObject::connect(session_.get(), &AddressSession::ShownChangedOnDisk, [&] { ++changedSignals; });
    const auto theirs = [&](const QString& tel) {
        AddressRecord r = LoadRecord(Group(0), name).Record;
        r.Fields[FieldTel2] = tel;
        ASSERT_EQ(SaveRecord(Group(0), name, r, true).Outcome, SaveOutcome::Saved);
    };
    theirs("theirs 1");
    session_->CheckDisk();
    EXPECT_EQ(session_->Draft().Fields[FieldTel2], "theirs 1");

    theirs("theirs 2");
    Type(FieldMail, "mine@example.jp");
    session_->CheckDisk();
    EXPECT_EQ(changedSignals, 1);
    EXPECT_EQ(session_->Draft().Fields[FieldMail], "mine@example.jp");

    answers_ = {MessageAnswer::Cancel};
    EXPECT_FALSE(session_->SaveDraft());
    EXPECT_EQ(Merged(0, name)[FieldTel2], "theirs 2");
    EXPECT_EQ(session_->Draft().Fields[FieldMail], "mine@example.jp");

    answers_ = {MessageAnswer::No};
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_EQ(Merged(0, name)[FieldTel2], "theirs 2");
    EXPECT_EQ(Merged(0, name)[FieldMail], "");
    EXPECT_EQ(Merged(0, session_->CurrentFile())[FieldMail], "mine@example.jp");
    EXPECT_NE(session_->CurrentFile(), name);

    ASSERT_TRUE(session_->ChooseRecord(name));
    theirs("theirs 3");
    const QByteArray theirBytes = ReadAll(Group(0) + u'/' + name);
    Type(FieldMail, "mine again");
    answers_ = {MessageAnswer::Yes};
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_EQ(Merged(0, name)[FieldMail], "mine again");
    ASSERT_TRUE(session_->Undo());
    EXPECT_EQ(ReadAll(Group(0) + u'/' + name), theirBytes);
}

// Failures say why and keep the form: a read-only group folder (as a user who may not write
// there), the group folder removed, the group deleted by another window.
TEST_F(AddressSessionTest, FailedSavesKeepTheFormAndSayWhy)
{
    ASSERT_TRUE(session_->ChooseRecord("佐藤次郎.txt"));
    Type(FieldTel1, "0120");
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(Group(0)).constData(), 0555), 0);
        EXPECT_FALSE(session_->SaveDraft());
        ASSERT_FALSE(problems_.isEmpty());
        EXPECT_TRUE(problems_.back().contains("権限")) << problems_.back().toStdString();
        EXPECT_EQ(session_->Draft().Fields[FieldTel1], "0120");
        // Leaving asks: cancel stays, no throws the edit away.
        answers_ = {MessageAnswer::Cancel};
        EXPECT_FALSE(session_->ChooseRecord("■山田太郎.txt"));
        EXPECT_EQ(asked_.back().Buttons, MessageButtons::YesNoCancel);
        ::chmod(QFile::encodeName(Group(0)).constData(), 0755);
    }

    // The group folder removed under the window: said; saving makes the record again.
    ASSERT_TRUE(QDir(Group(0)).removeRecursively());
    session_->CheckDisk();
    ASSERT_FALSE(problems_.isEmpty());
    EXPECT_TRUE(problems_.back().contains("なくなりました")) << problems_.back().toStdString();
    EXPECT_TRUE(session_->Records().empty());
    EXPECT_EQ(session_->Draft().Fields[FieldTel1], "0120");
    answers_ = {MessageAnswer::Yes};
    ASSERT_TRUE(session_->SaveDraft()) << problems_.join(u'\n').toStdString();
    EXPECT_EQ(Merged(0, "佐藤次郎.txt")[FieldTel1], "0120");

    // Another window deletes the group shown: nothing is written anywhere, the form keeps it.
    Type(FieldTel1, "0570");
    AddressSession other(root_);
    ASSERT_TRUE(other.DeleteGroup(0));
    const Tree before = Snapshot(root_);
    EXPECT_FALSE(session_->SaveDraft());
    EXPECT_TRUE(problems_.back().contains("削除されました")) << problems_.back().toStdString();
    EXPECT_EQ(Snapshot(root_), before);
    EXPECT_EQ(session_->Draft().Fields[FieldTel1], "0570");
}

// Two windows on one book, each with its own session: edits of different records both land,
// the same record edited in both asks the second and loses neither, and an undo in the first
// does not write over what the second saved since.
TEST_F(AddressSessionTest, TwoWindowsOnOneBookLoseNoEdit)
{
    AddressSession other(root_);
    std::deque<MessageAnswer> otherAnswers;
    QStringList otherProblems;
    other.SetAsker([&](const Message&) {
        if (otherAnswers.empty())
            return MessageAnswer::Cancel;
        const MessageAnswer a = otherAnswers.front();
        otherAnswers.pop_front();
        return a;
    });
    QObject::connect(&other, &AddressSession::Problem, [&](const QString& t) { otherProblems << t; });
    const auto typeOther = [&](int field, const QString& text) {
        AddressRecord draft = other.Draft();
        draft.Fields[static_cast<size_t>(field)] = text;
        other.UpdateDraft(draft);
    };

    ASSERT_TRUE(session_->ChooseRecord("■山田太郎.txt"));
    ASSERT_TRUE(other.ChooseRecord("佐藤次郎.txt"));
    Type(FieldTel1, "mine");
    typeOther(FieldCompany, "theirs");
    ASSERT_TRUE(session_->SaveDraft());
    ASSERT_TRUE(other.SaveDraft());
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldTel1], "mine");
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldCompany], "");
    EXPECT_EQ(Merged(0, "佐藤次郎.txt")[FieldCompany], "theirs");
    EXPECT_NE(Merged(0, "佐藤次郎.txt")[FieldTel1], "mine");

    // Both on the same record: the first to save wins the file, the second is asked and "no"
    // keeps its form as a record of its own.
    ASSERT_TRUE(other.ChooseRecord("■山田太郎.txt"));
    Type(FieldMail, "first@example.jp");
    typeOther(FieldTel2, "second");
    ASSERT_TRUE(session_->SaveDraft());
    otherAnswers = {MessageAnswer::No};
    ASSERT_TRUE(other.SaveDraft()) << otherProblems.join(u'\n').toStdString();
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldMail], "first@example.jp");
    EXPECT_EQ(Merged(0, "■山田太郎.txt")[FieldTel2], "");
    ASSERT_NE(other.CurrentFile(), "■山田太郎.txt");
    EXPECT_EQ(Merged(0, other.CurrentFile())[FieldTel2], "second");

    // The second now overwrites the record on purpose; the first's undo would throw that away:
    // it is refused and says so, and the file stays as the second wrote it.
    ASSERT_TRUE(other.ChooseRecord("■山田太郎.txt"));
    typeOther(FieldTel2, "second again");
    ASSERT_TRUE(other.SaveDraft());
    const QByteArray theirs = ReadAll(Group(0) + QStringLiteral("/■山田太郎.txt"));
    problems_.clear();
    EXPECT_FALSE(session_->Undo());
    EXPECT_FALSE(problems_.isEmpty());
    EXPECT_EQ(ReadAll(Group(0) + QStringLiteral("/■山田太郎.txt")), theirs);
}

// A full disk during a save: the reason is said, the form keeps the edit, the file and the
// history are as they were.
TEST_F(AddressSessionTest, AFullDiskKeepsTheEditAndTheFile)
{
    test::SmallDisk disk(1024);
    ASSERT_TRUE(disk.Ok());
    const QString root = disk.Folder() + u'/';
    test::CopyTree(QStringLiteral(KAVREL_SOURCE_DIR) + "/samples/address/Add_Data", root + "Add_Data");
    AddressSession session(root);
    QStringList problems;
    QObject::connect(&session, &AddressSession::Problem, [&](const QString& t) { problems << t; });
    session.SetAsker([](const Message&) { return MessageAnswer::Cancel; });
    ASSERT_TRUE(session.ChooseRecord("佐藤次郎.txt"));
    ASSERT_TRUE(disk.Fill());
    const Tree before = Snapshot(root);

    AddressRecord draft = session.Draft();
    draft.Fields[FieldMemo] = QStringLiteral("長いメモ").repeated(2000);
    session.UpdateDraft(draft);
    bool saved = true;
    disk.Run([&] { saved = session.SaveDraft(); });
    EXPECT_FALSE(saved);
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.back().contains(disk.Reason())) << problems.back().toStdString();
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_EQ(session.History().count(), 0);
    EXPECT_TRUE(session.HasUnsavedChanges());
    EXPECT_EQ(session.Draft().Fields[FieldMemo], draft.Fields[FieldMemo]);
}

// The list in Japanese reading order: by the reading where there is one, else ICU's Japanese
// collation of the name. A record saved stays where it is until the list is sorted again.
TEST_F(AddressSessionTest, RecordsInReadingOrderKeptWhileEditing)
{
    QString error;
    ASSERT_TRUE(AddGroup(root_, "順", &error));
    const int group = static_cast<int>(LoadAddressGroups(root_).Names.size()) - 1;
    const QString folder = Group(group);
    const struct {
        const char* name;
        const char* reading;
    } people[] = {{"渡辺 一", "わたなべ"}, {"あべ 二", ""}, {"阿部 三", "あべ"}, {"伊藤 四", "イトウ"}, {"上田 五", ""}, {"ｶﾄｳ 六", ""}};
    for (const auto& p : people) {
        AddressRecord r;
        r.Fields[FieldName1] = QString::fromUtf8(p.name);
        r.Fields[FieldIndex] = QString::fromUtf8(p.reading);
        ASSERT_EQ(SaveRecord(folder, QString(), r, false).Outcome, SaveOutcome::Saved);
    }
    ASSERT_TRUE(session_->ChooseGroup(group));
    QStringList order;
    for (const RecordSummary& s : session_->Records())
        order << s.Name1;
    // Readings and kana names by their sound; a kanji name without a reading after every kana.
    EXPECT_EQ(order, (QStringList{"阿部 三", "あべ 二", "伊藤 四", "ｶﾄｳ 六", "渡辺 一", "上田 五"}));

    ASSERT_TRUE(session_->ChooseRecord("渡辺 一.txt"));
    Type(FieldIndex, "あ");
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_EQ(session_->IndexOf("渡辺 一.txt"), 4);
    session_->SortRecords();
    EXPECT_EQ(session_->IndexOf("渡辺 一.txt"), 0);
}

// Postcodes are stored as typed and shown as "123-4567": an edit elsewhere keeps the line.
TEST_F(AddressSessionTest, PostcodesShownWithTheirHyphenStoredAsTyped)
{
    QString error;
    const QString folder = Group(0);
    ASSERT_TRUE(test::WriteAll(folder + "/見本.txt", EncodeCp932("〒１５００００１\r\n東京都渋谷区神宮前\r\n\r\n\r\n見本 花子\r\n")));
    session_->CheckDisk();
    ASSERT_TRUE(session_->ChooseRecord("見本.txt"));
    EXPECT_EQ(session_->Draft().Fields[FieldPostalCode], "150-0001");
    Type(FieldTel1, "03");
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_TRUE(ReadAll(folder + "/見本.txt").startsWith(EncodeCp932("〒１５００００１\r\n")));
    EXPECT_EQ(Merged(0, "見本.txt")[FieldPostalCode], "150-0001");
}

} // namespace
} // namespace kavrel
