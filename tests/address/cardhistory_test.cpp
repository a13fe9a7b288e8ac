#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/historyfile.h"
#include "common/textfile.h"

#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::ReadAll;

TEST(CardHistory, TheCardYearTurnsInOctober)
{
    const struct {
        QDate date;
        int year;
    } cases[] = {{{2026, 9, 30}, 2026}, {{2026, 10, 1}, 2027}, {{2026, 12, 31}, 2027}, {{2027, 1, 2}, 2027}};
    for (const auto& c : cases)
        EXPECT_EQ(CardYearOf(c.date), c.year) << c.date.toString().toStdString();
    EXPECT_FALSE(IsCardYear(1899));
    EXPECT_TRUE(IsCardYear(2200));
    EXPECT_FALSE(IsCardYear(2201));
}

// A file written by a newer version or damaged: unknown columns come back as they were, lines that
// cannot be read are kept (and said), and marks set meanwhile are written beside them.
TEST(CardHistory, UnknownColumnsAndUnreadableLinesAreKept)
{
    const QString file = QStringLiteral("ファイル\t年\t出\t受\t喪\t欠礼\t備考\r\n"
                                        "山田太郎.txt\t2027\t出\t\t\t\t電話あり\r\n"
                                        "佐藤次郎.txt\t1850\t出\t\t\t\t\r\n"
                                        "壊れた行\r\n"
                                        "鈴木 一\\t郎.txt\t2026\t\t受\t喪\tx\t\r\n");
    QStringList problems;
    CardHistory h = CardHistory::Parse(EncodeCp932(file), &problems);
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].contains("3行目"));
    EXPECT_TRUE(problems[1].contains("4行目"));
    EXPECT_EQ(h.Marks("山田太郎.txt", 2027), MarkSent);
    EXPECT_EQ(h.Marks("鈴木 一\t郎.txt", 2026), MarkReceived | MarkMourning);
    EXPECT_EQ(h.ExtraColumns(), (QStringList{"欠礼", "備考"}));

    h.SetMarks("山田太郎.txt", 2027, MarkSent | MarkReceived);
    h.SetMarks("新井 一.txt", 2027, MarkMourning);
    const QString written = DecodeCp932(h.Encode());
    EXPECT_EQ(written, QStringLiteral("ファイル\t年\t出\t受\t喪\t欠礼\t備考\r\n"
                                      "山田太郎.txt\t2027\t出\t受\t\t\t電話あり\r\n"
                                      "鈴木 一\\t郎.txt\t2026\t\t受\t喪\tx\t\r\n"
                                      "新井 一.txt\t2027\t\t\t喪\t\t\r\n"
                                      "佐藤次郎.txt\t1850\t出\t\t\t\t\r\n"
                                      "壊れた行\r\n"));
    // Read again, it says the same.
    EXPECT_EQ(CardHistory::Parse(h.Encode()).Encode(), h.Encode());
    // A row whose marks are all cleared goes; one holding unknown values stays.
    h.SetMarks("新井 一.txt", 2027, 0);
    h.SetMarks("山田太郎.txt", 2027, 0);
    EXPECT_FALSE(DecodeCp932(h.Encode()).contains("新井"));
    EXPECT_TRUE(DecodeCp932(h.Encode()).contains("山田太郎.txt\t2027\t\t\t\t\t電話あり"));
}

class CardHistorySession : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = dir_.path() + u'/';
        QString error;
        ASSERT_TRUE(AddGroup(root_, "友人", &error));
        ASSERT_TRUE(AddGroup(root_, "仕事", &error));
        for (const char* name : {"山田 太郎", "佐藤 次郎", "鈴木 三郎"}) {
            AddressRecord r;
            r.Fields[FieldName1] = QString::fromUtf8(name);
            r.Fields[FieldAddress1] = "東京都";
            ASSERT_EQ(SaveRecord(Group(0), QString(), r, true).Outcome, SaveOutcome::Saved);
        }
        session_ = std::make_unique<AddressSession>(root_);
        session_->SetAsker([](const Message&) { return MessageAnswer::Yes; });
        QObject::connect(session_.get(), &AddressSession::Problem, [this](const QString& t) { problems_ << t; });
        session_->SetCardYear(2027);
    }

    QString Group(int n) const { return GroupFolder(root_, n); }
    int MarksOnDisk(int group, const QString& record, int year) const
    {
        bool ok = false;
        return ReadCardHistory(Group(group), &ok).Marks(record, year);
    }

    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<AddressSession> session_;
    QStringList problems_;
};

// Marks follow a record through a new name, another group, deletion and undo, and the ■ mark;
// records other programs add or remove are records without history.
TEST_F(CardHistorySession, MarksFollowTheRecord)
{
    ASSERT_TRUE(session_->ToggleCardMark("■山田 太郎.txt", MarkSent));
    ASSERT_TRUE(session_->SetCardMark({"■山田 太郎.txt", "■佐藤 次郎.txt"}, MarkReceived, true, 2026, "受の変更"));
    EXPECT_EQ(session_->CardMarks("■山田 太郎.txt"), MarkSent);
    EXPECT_EQ(session_->CountsText(), "出 1 ／ 受 0 ／ 喪 0");
    EXPECT_TRUE(QFileInfo::exists(Group(0) + u'/' + kCardHistoryFile));
    // Hidden from the listings.
    EXPECT_EQ(ListAddressRecords(Group(0)).size(), 3);

    // The ■ mark keeps the history.
    ASSERT_TRUE(session_->SetMarked("■山田 太郎.txt", false));
    EXPECT_EQ(session_->CardMarks("山田 太郎.txt"), MarkSent);
    // A new name takes it along.
    ASSERT_TRUE(session_->ChooseRecord("山田 太郎.txt"));
    AddressRecord draft = session_->Draft();
    draft.Fields[FieldName1] = "山田 太朗";
    session_->UpdateDraft(draft);
    ASSERT_TRUE(session_->SaveDraft());
    EXPECT_EQ(session_->CardMarks("山田 太朗.txt"), MarkSent);
    EXPECT_EQ(MarksOnDisk(0, "山田 太朗.txt", 2026), MarkReceived);
    EXPECT_EQ(MarksOnDisk(0, "山田 太郎.txt", 2027), 0);
    // So does another group.
    ASSERT_TRUE(session_->MoveRecordToGroup("山田 太朗.txt", 1));
    EXPECT_EQ(MarksOnDisk(1, "山田 太朗.txt", 2027), MarkSent);
    EXPECT_EQ(MarksOnDisk(0, "山田 太朗.txt", 2027), 0);
    ASSERT_TRUE(session_->Undo());
    EXPECT_EQ(MarksOnDisk(0, "山田 太朗.txt", 2027), MarkSent);
    EXPECT_FALSE(QFileInfo::exists(Group(1) + u'/' + kCardHistoryFile));
    // Deleted, the history goes; undone, it comes back.
    ASSERT_TRUE(session_->DeleteRecord("■佐藤 次郎.txt"));
    EXPECT_EQ(MarksOnDisk(0, "佐藤 次郎.txt", 2026), 0);
    ASSERT_TRUE(session_->Undo());
    EXPECT_EQ(MarksOnDisk(0, "佐藤 次郎.txt", 2026), MarkReceived);
    EXPECT_EQ(session_->CardMarks("■佐藤 次郎.txt"), 0);
    session_->SetCardYear(2026);
    EXPECT_EQ(session_->CardMarks("■佐藤 次郎.txt"), MarkReceived);

    // Another program removes a record file and adds one: the others keep theirs, the new one
    // has none.
    ASSERT_TRUE(QFile::remove(Group(0) + "/■鈴木 三郎.txt"));
    ASSERT_TRUE(test::WriteAll(Group(0) + "/外から.txt", "100-0001\r\n"));
    session_->CheckDisk();
    EXPECT_EQ(session_->IndexOf("■鈴木 三郎.txt"), -1);
    EXPECT_GE(session_->IndexOf("外から.txt"), 0);
    EXPECT_EQ(session_->CardMarks("外から.txt"), 0);
    EXPECT_EQ(session_->CardMarks("■佐藤 次郎.txt"), MarkReceived);
    EXPECT_TRUE(problems_.isEmpty()) << problems_.join(u'\n').toStdString();
}

// Two windows marking at once: each keeps the other's marks.
TEST_F(CardHistorySession, TwoWindowsMarkingAtOnceKeepBoth)
{
    AddressSession other(root_);
    other.SetCardYear(2027);
    ASSERT_TRUE(session_->ToggleCardMark("■山田 太郎.txt", MarkSent));
    ASSERT_TRUE(other.ToggleCardMark("■佐藤 次郎.txt", MarkReceived));
    ASSERT_TRUE(session_->ToggleCardMark("■佐藤 次郎.txt", MarkSent));
    EXPECT_EQ(MarksOnDisk(0, "山田 太郎.txt", 2027), MarkSent);
    EXPECT_EQ(MarksOnDisk(0, "佐藤 次郎.txt", 2027), MarkSent | MarkReceived);
    // Undoing one window's step takes back its own mark only.
    ASSERT_TRUE(session_->Undo());
    EXPECT_EQ(MarksOnDisk(0, "佐藤 次郎.txt", 2027), MarkReceived);
}

// CSV export writes a column per year and mark; the import reads them back onto the new records.
TEST_F(CardHistorySession, CsvCarriesTheHistory)
{
    ASSERT_TRUE(session_->SetCardMark({"■山田 太郎.txt"}, MarkSent, true, 2027, "出の変更"));
    ASSERT_TRUE(session_->SetCardMark({"■佐藤 次郎.txt"}, MarkMourning, true, 2026, "喪の変更"));
    int count = 0;
    const QByteArray csv = ExportGroupCsv(Group(0), &count);
    const QString text = QString::fromUtf8(csv);
    EXPECT_TRUE(text.contains(",2027出,2027受,2027喪,2026出,2026受,2026喪\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(",出,,,,,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(",,,,,,喪\r\n")) << text.toStdString();
    const QString file = dir_.filePath("out.csv");
    ASSERT_TRUE(test::WriteAll(file, csv));
    ASSERT_TRUE(session_->ChooseGroup(1));
    const SessionImport r = session_->Import(file);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(MarksOnDisk(1, "山田 太郎.txt", 2027), MarkSent);
    EXPECT_EQ(MarksOnDisk(1, "佐藤 次郎.txt", 2026), MarkMourning);
    EXPECT_EQ(MarksOnDisk(1, "鈴木 三郎.txt", 2026), 0);
    // The import is one step, history included.
    ASSERT_TRUE(session_->Undo());
    EXPECT_FALSE(QFileInfo::exists(Group(1) + u'/' + kCardHistoryFile));
}

} // namespace
} // namespace kavrel
