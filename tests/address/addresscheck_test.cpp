/*
 * Tests for checking and merging address records. Each test starts with a temporary data root
 * holding one group and a postcode index built from two fixture files, writes records into that
 * group, and then looks at the problems, suggested codes, duplicate groups and merges that come
 * back. The session tests go through AddressSession, so each fix or merge becomes one step that
 * can be undone, and the command tests run the built program on the same home. Several tests
 * snapshot every byte of the group folder before a step and compare afterwards, to show what the
 * step leaves alone.
 */
#include "address/addresscheck.h"
#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/historyfile.h"
#include "address/postcodebuilder.h"
#include "address/postcodedictionary.h"
#include "common/textfile.h"

#include "support/programrun.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kavrel {
namespace {

using test::Fixture;

class AddressCheckTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both fixtures go into one index under the same month value. A failed import stops the
        // test here, before any record is written, because the checks below need both the town
        // areas and the office codes.
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/quirks_ken_all.csv"), Index(), 202401).Ok);
        ASSERT_TRUE(ImportPostcodeFile(Fixture("postcode/JIGYOSYO.CSV"), Index(), 202401).Ok);
        // The dictionary is opened only after both imports, so it sees the office codes as well as
        // the town areas.
        dictionary_ = PostcodeDictionary::Open(Index());
        QString error;
        // Folder() always names group 0, which this first AddGroup is expected to create; every
        // record in these tests goes there.
        ASSERT_TRUE(AddGroup(Root(), QStringLiteral("友人"), &error)) << error.toStdString();
    }

    // The root ends in a slash because AddGroup and GroupFolder are given it that way here, just
    // as the command tests pass root + '/'.
    QString Root() const { return dir_.path() + u'/'; }
    QString Index() const { return dir_.filePath("postcode.idx"); }
    QString Folder() const { return GroupFolder(Root(), 0); }

    // Saves a new, unmarked record under a name chosen by SaveRecord (the old name is empty) and
    // returns that name. A failed save is reported, but whatever name came back is still returned,
    // so later lookups by that name fail visibly.
    QString Add(const QString& name, const QString& postcode, const QString& address1, const QString& address2 = {})
    {
        AddressRecord r;
        r.Fields[FieldName1] = name;
        r.Fields[FieldPostalCode] = postcode;
        r.Fields[FieldAddress1] = address1;
        r.Fields[FieldAddress2] = address2;
        const RecordSave save = SaveRecord(Folder(), QString(), r, false);
        EXPECT_EQ(save.Outcome, SaveOutcome::Saved) << save.Error.toStdString();
        return save.FileName;
    }

    // 山田 太郎 again, marked, with a telephone and a memo; the name of its file.
    QString AddMarkedTwin(const QString& address1)
    {
        AddressRecord other;
        other.Fields[FieldName1] = QStringLiteral("山田　太郎");
        other.Fields[FieldAddress1] = address1;
        other.Fields[FieldTel1] = QStringLiteral("03-1234-5678");
        other.Fields[FieldMemo] = QStringLiteral("昔の住所録から");
        EXPECT_EQ(SaveRecord(Folder(), QString(), other, true).Outcome, SaveOutcome::Saved);
        // The marked file is found as the only listed name containing the mark. This holds only
        // while no other record in the folder is marked, and it gives an empty string if the save
        // made no such file.
        return ListAddressRecords(Folder()).filter(u"■").value(0);
    }

    // Every file of the group with its contents.
    QMap<QString, QByteArray> Files() const
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included, so the card history file in the group folder also counts in
        // every before-and-after comparison.
        for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, test::ReadAll(Folder() + u'/' + name));
        return files;
    }

    QTemporaryDir dir_;
    PostcodeDictionary dictionary_;
};

// A small book with a merged municipality, a wrong town, a code that a 丁目 range or the town's
// own code beats, an unknown code, a record without a code and an office's own code.
TEST_F(AddressCheckTest, EachRecordItsProblemAndTheCodeTheDataSuggests)
{
    // One row per record: whether the check should list it, the kind of problem, and the code or
    // address it should suggest, where an empty suggestion means none is expected. Postcodes
    // appear with and without a hyphen, in full-width digits after a 〒 sign, too short, and empty,
    // so lookup must normalise them first.
    const struct {
        QString name, postcode, address1, address2;
        bool problem;
        AddressProblemKind kind;
        QString code, address;
    } cases[] = {
        {"相川 一", "424-0816", "静岡県清水市入船町１３－１５", "", true, AddressProblemKind::AreaMismatch, "",
            "静岡県静岡市清水区入船町１３－１５"},
        {"井上 二", "100-0001", "東京都千代田区霞が関1-1", "", true, AddressProblemKind::AreaMismatch, "1000013", ""},
        {"上田 三", "060-0042", "北海道札幌市中央区大通西25丁目3", "", true, AddressProblemKind::OtherCode, "0640820", ""},
        {"江藤 四", "1000000", "東京都千代田区千代田1-1", "", true, AddressProblemKind::OtherCode, "1000001", ""},
        {"大野 五", "999-9999", "東京都千代田区千代田1-1", "", true, AddressProblemKind::UnknownCode, "1000001", ""},
        {"加藤 六", "12-345", "東京都千代田区千代田1-1", "", true, AddressProblemKind::UnknownCode, "1000001", ""},
        {"木村 七", "", "山梨県北都留郡小菅村100番地", "", true, AddressProblemKind::NoCode, "4090211", ""},
        {"工藤 八", "100-0013", "東京都千代田区霞が関3-2-5", "霞が関ビル12階", true, AddressProblemKind::OtherCode,
            "1006012", ""},
        {"小林 九", "100-6012", "東京都千代田区霞が関3-2-5", "霞が関ビル12階", false, {}, "", ""},
        {"佐藤 十", "〒１００－０００１", "東京都千代田区千代田１－１", "", false, {}, "", ""},
        {"清水 十一", "100-8799", "東京都千代田区霞が関3-2-5", "", false, {}, "", ""},
        {"杉山 十二", "", "", "", false, {}, "", ""},
    };
    // Records are added in table order. The last row has neither a code nor an address, and it is
    // counted as checked without being a problem.
    for (const auto& c : cases)
        Add(c.name, c.postcode, c.address1, c.address2);
    // Snapshot for the final comparison showing that the check only reads.
    const QMap<QString, QByteArray> before = Files();

    const AddressCheck check = CheckAddressGroup(Folder(), dictionary_);
    // Checked counts every record, including those with no problem and the one with no data at
    // all.
    EXPECT_EQ(check.Checked, static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Problems are matched to rows by person name, so every name in the table must be
        // different.
        const auto found = std::find_if(check.Problems.begin(), check.Problems.end(),
            [&](const AddressProblem& p) { return p.Name == c.name; });
        // An ASSERT rather than an EXPECT, so that found is never dereferenced when the record's
        // presence differs from the table.
        ASSERT_EQ(found != check.Problems.end(), c.problem) << (found != check.Problems.end() ? found->Reason.toStdString() : "");
        if (!c.problem)
            continue;
        EXPECT_EQ(found->Kind, c.kind) << found->Reason.toStdString();
        EXPECT_EQ(found->SuggestedCode, c.code) << found->Reason.toStdString();
        EXPECT_EQ(found->SuggestedAddress, c.address) << found->Reason.toStdString();
        EXPECT_FALSE(found->Reason.isEmpty());
    }
    // No two of these records share a name together with an address or a code, so no duplicate
    // group forms.
    EXPECT_TRUE(check.Duplicates.empty());
    EXPECT_EQ(Files(), before) << "a check changes nothing";
}

TEST_F(AddressCheckTest, DuplicatesByNameAndAddressOrByNameAndCode)
{
    const QString a = Add("山田 太郎", "100-0001", "東京都千代田区千代田1-1");
    // Same name with a full-width space and the same address written with a blank and full-width
    // digits. It pairs with the first record by name and address even though it has no code.
    const QString b = Add("山田　太郎", "", "東京都 千代田区千代田１－１");
    const QString c = Add("鈴木 一郎", "100-0013", "東京都千代田区霞が関1");
    // Name without the space and the same code without a hyphen, but a different address: a pair
    // by name and code.
    const QString d = Add("鈴木一郎", "1000013", "東京都千代田区霞が関2");
    // A different given name with the same code and address, and a record with no name at all.
    // Neither joins a pair, so an empty name never makes a duplicate.
    Add("鈴木 二郎", "100-0013", "東京都千代田区霞が関1");
    Add("", "100-0013", "東京都千代田区霞が関1");
    const AddressCheck check = CheckAddressGroup(Folder(), dictionary_);
    // The expected order follows the order of adding, with the pair by address before the pair by
    // code.
    ASSERT_EQ(check.Duplicates.size(), 2u);
    EXPECT_EQ(check.Duplicates[0].FileNames, (QStringList{a, b}));
    EXPECT_EQ(check.Duplicates[0].Reason, "氏名と住所が同じ");
    EXPECT_EQ(check.Duplicates[1].FileNames, (QStringList{c, d}));
    EXPECT_EQ(check.Duplicates[1].Reason, "氏名と郵便番号が同じ");
}

// Merging keeps every value: the first record's fields, the others' where the first has none,
// and the others' differing values, memos and unseen lines in the memo.
TEST_F(AddressCheckTest, MergeKeepsEveryField)
{
    AddressRecord first;
    // Each mergeable field gets a value unique to its record and field index, so the memo can be
    // searched for every one of them.
    for (int f = 0; f < kMergeFieldCount; ++f)
        first.Fields[f] = QStringLiteral("一%1").arg(f);
    // Tel2 is empty in the first record, so the merge must fill it from the second rather than
    // note it in the memo.
    first.Fields[FieldTel2].clear();
    // The first record has an empty honorific and the second has one. The merged record keeps the
    // empty value, and the second's honorific goes into the memo.
    first.Honorific1 = "";
    AddressRecord second;
    for (int f = 0; f < kMergeFieldCount; ++f)
        second.Fields[f] = QStringLiteral("二%1").arg(f);
    // The same name in both records, so the name never shows up in the memo as a differing value.
    second.Fields[FieldName1] = first.Fields[FieldName1];
    second.Honorific1 = "殿";
    // A second memo the form does not show.
    second = ParseAddressRecord(EncodeAddressRecord(second).replace("[TextEnd]", EncodeCp932("<ﾒﾓ2>\r\n二の別メモ\r\n[TextEnd]")));
    // The second record went through encoding and parsing with an extra memo section inserted
    // before the end tag. A SecondMemo of zero or more shows the parsed record holds text the form
    // does not show.
    ASSERT_GE(second.SecondMemo, 0);

    const AddressRecord merged = MergeAddressRecords(first, {second});
    for (int f = 0; f < kMergeFieldCount; ++f) {
        // The memo is checked on its own below.
        if (f == FieldMemo)
            continue;
        // Tel2 comes from the second record because the first had none; every other field keeps
        // the first's value.
        EXPECT_EQ(merged.Fields[f], f == FieldTel2 ? second.Fields[f] : first.Fields[f]) << f;
        if (f != FieldTel2 && f != FieldName1) {
            EXPECT_TRUE(merged.Fields[FieldMemo].contains(second.Fields[f])) << f << merged.Fields[FieldMemo].toStdString();
        }
    }
    const QString memo = merged.Fields[FieldMemo];
    EXPECT_TRUE(memo.startsWith(first.Fields[FieldMemo])) << memo.toStdString();
    // Differing values are noted under the field's label. The number after 二 is the field index,
    // so this expects the first telephone field to be index 6.
    EXPECT_TRUE(memo.contains("TEL１: 二6")) << memo.toStdString();
    EXPECT_TRUE(memo.contains(second.Fields[FieldMemo]));
    EXPECT_TRUE(memo.contains("敬称１: 殿"));
    EXPECT_TRUE(memo.contains("二の別メモ"));
    EXPECT_EQ(merged.Honorific1, "");

    // Twice the same: nothing more in the memo.
    EXPECT_EQ(MergeAddressRecords(first, {first}).Fields, first.Fields);
}

// The check's suggestions and merges as steps of the address session.
class AddressCheckSession : public AddressCheckTest {
protected:
    void SetUp() override
    {
        AddressCheckTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function. Without this
        // check, records would be added to a group that may not exist.
        if (HasFatalFailure())
            return;
        // Three records with problems; two of them are fixed by the session test, and the third is
        // left as it is.
        aikawa_ = Add("相川 一", "424-0816", "静岡県清水市入船町１３－１５");
        inoue_ = Add("井上 二", "100-0001", "東京都千代田区霞が関1-1");
        Add("大野 五", "999-9999", "東京都千代田区千代田1-1");
    }

    void Open()
    {
        // The session is built only when a test calls Open, after its own files are in place. Its
        // Problem messages are collected so they can be printed on failure and their text checked.
        session_ = std::make_unique<AddressSession>(Root());
        QObject::connect(session_.get(), &AddressSession::Problem, [this](const QString& t) { problems_ << t; });
    }

    // Looks up by file name, not person name. The pointer points into check and stays valid only
    // while that check lives.
    const AddressProblem* Find(const AddressCheck& check, const QString& file) const
    {
        for (const AddressProblem& p : check.Problems)
            if (p.FileName == file)
                return &p;
        return nullptr;
    }

    QString aikawa_, inoue_;
    std::unique_ptr<AddressSession> session_;
    QStringList problems_;
};

// A new code and a merged city's new name each go into their record as one named step; undo
// brings back every byte, redo the fix; a record edited since the check is left alone.
TEST_F(AddressCheckSession, ASuggestionIsOneStepUndoneToTheByte)
{
    const QMap<QString, QByteArray> before = Files();
    Open();
    const AddressCheck check = CheckAddressGroup(Folder(), dictionary_);
    ASSERT_TRUE(Find(check, aikawa_) && Find(check, inoue_));

    // The code suggestion is applied first and the address second, so the history holds the two
    // steps in that order.
    ASSERT_TRUE(session_->ApplySuggestion(*Find(check, inoue_))) << problems_.join(u'\n').toStdString();
    ASSERT_TRUE(session_->ApplySuggestion(*Find(check, aikawa_))) << problems_.join(u'\n').toStdString();
    EXPECT_EQ(session_->History().text(0), "郵便番号の修正");
    EXPECT_EQ(session_->History().text(1), "住所の修正");
    EXPECT_EQ(LoadRecord(Folder(), inoue_).Record.Fields[FieldPostalCode], "100-0013");
    EXPECT_EQ(LoadRecord(Folder(), aikawa_).Record.Fields[FieldAddress1], "静岡県静岡市清水区入船町１３－１５");
    // After applying, the current file is the record that was changed last.
    EXPECT_EQ(session_->CurrentFile(), aikawa_) << "the form shows the record put right";
    const AddressCheck again = CheckAddressGroup(Folder(), dictionary_);
    EXPECT_FALSE(Find(again, aikawa_));
    EXPECT_FALSE(Find(again, inoue_));
    const QMap<QString, QByteArray> fixed = Files();

    // Two undos, one per suggestion, because each suggestion is exactly one history step.
    ASSERT_TRUE(session_->Undo());
    ASSERT_TRUE(session_->Undo());
    EXPECT_EQ(Files(), before);
    ASSERT_TRUE(session_->Redo());
    ASSERT_TRUE(session_->Redo());
    EXPECT_EQ(Files(), fixed);

    // Changed after the check: the old suggestion would undo that change.
    ASSERT_TRUE(session_->Undo());
    AddressRecord edited = LoadRecord(Folder(), aikawa_).Record;
    edited.Fields[FieldAddress1] = QStringLiteral("静岡県静岡市清水区入船町１３－１６");
    // Saved straight to disk, outside the session, under the same file name.
    ASSERT_EQ(SaveRecord(Folder(), aikawa_, edited, false).Outcome, SaveOutcome::Saved);
    const QMap<QString, QByteArray> changed = Files();
    // The check was made before this edit, so its suggestion no longer fits the file. The session
    // refuses it, asks for a fresh check, and writes nothing.
    EXPECT_FALSE(session_->ApplySuggestion(*Find(check, aikawa_)));
    EXPECT_TRUE(problems_.last().contains("点検し直して")) << problems_.last().toStdString();
    EXPECT_EQ(Files(), changed);
}

// Two records of one person become one: every value kept, the mark and the card marks of both,
// and one undo brings back both files and every card mark.
TEST_F(AddressCheckSession, DuplicatesMergedAsOneStepAndBack)
{
    const QString a = Add("山田 太郎", "100-0001", "東京都千代田区千代田1-1");
    const QString b = AddMarkedTwin("東京都 千代田区千代田１－１");
    ASSERT_FALSE(b.isEmpty());
    QString error;
    // Marks differ by record and by year, so the merge must combine them onto the history name of
    // the kept file.
    ASSERT_TRUE(SetCardMarks(Root(), Folder(), {HistoryName(a)}, 2025, MarkSent, true, &error)) << error.toStdString();
    ASSERT_TRUE(SetCardMarks(Root(), Folder(), {HistoryName(b)}, 2025, MarkReceived, true, &error)) << error.toStdString();
    ASSERT_TRUE(SetCardMarks(Root(), Folder(), {HistoryName(b)}, 2024, MarkMourning, true, &error)) << error.toStdString();
    const QMap<QString, QByteArray> before = Files();
    Open();
    const AddressCheck check = CheckAddressGroup(Folder(), dictionary_);
    ASSERT_EQ(check.Duplicates.size(), 1u);
    // Compared as sets, since the order within the group does not matter to this test.
    ASSERT_EQ(QSet<QString>(check.Duplicates[0].FileNames.begin(), check.Duplicates[0].FileNames.end()), (QSet<QString>{a, b}));

    // Into the unmarked one, which is then marked as the other was.
    ASSERT_TRUE(session_->MergeDuplicates({a, b})) << problems_.join(u'\n').toStdString();
    // The whole merge is one named history step.
    EXPECT_EQ(session_->History().text(0), "重複の統合");
    // The kept file is the first one named, renamed with the mark because the other record was
    // marked.
    const QString kept = "■" + a;
    EXPECT_FALSE(ListAddressRecords(Folder()).contains(b));
    ASSERT_TRUE(ListAddressRecords(Folder()).contains(kept)) << ListAddressRecords(Folder()).join(u' ').toStdString();
    EXPECT_EQ(session_->CurrentFile(), kept);
    const AddressRecord merged = LoadRecord(Folder(), kept).Record;
    EXPECT_EQ(merged.Fields[FieldPostalCode], "100-0001");
    EXPECT_EQ(merged.Fields[FieldTel1], "03-1234-5678");
    EXPECT_TRUE(merged.Fields[FieldMemo].contains("昔の住所録から"));
    // The second record's differing address line is kept in the memo under its label.
    EXPECT_TRUE(merged.Fields[FieldMemo].contains("住所１行目: 東京都 千代田区千代田１－１"));
    bool ok = false;
    const CardHistory history = ReadCardHistory(Folder(), &ok);
    ASSERT_TRUE(ok);
    // Sent from one record and received from the other in the same year combine by OR into a
    // single mark value.
    EXPECT_EQ(history.Marks(HistoryName(kept), 2025), MarkSent | MarkReceived);
    EXPECT_EQ(history.Marks(HistoryName(kept), 2024), MarkMourning);
    // Rows of the removed file leave the card history.
    EXPECT_TRUE(history.RowsOf(HistoryName(b)).empty());
    EXPECT_TRUE(CheckAddressGroup(Folder(), dictionary_).Duplicates.empty());

    // Every file comes back byte for byte, the card history's rows at their places too.
    ASSERT_TRUE(session_->Undo());
    // One undo restores both record files and the history file byte for byte.
    EXPECT_EQ(Files(), before);
    const CardHistory undone = ReadCardHistory(Folder(), &ok);
    // For each record and both years, the restored marks must equal those parsed from the
    // snapshot's history bytes.
    for (const QString& name : {a, b})
        for (const int year : {2024, 2025})
            EXPECT_EQ(undone.Marks(HistoryName(name), year), CardHistory::Parse(before.value(kCardHistoryFile)).Marks(HistoryName(name), year))
                << name.toStdString() << year;
    ASSERT_TRUE(session_->Redo());
    // After redo, only one of the two records remains.
    EXPECT_EQ(ListAddressRecords(Folder()).filter(u"山田").size(), 1);
}

class AddressCheckCommand : public AddressCheckTest {
protected:
    // Runs the built program with the fixture's temporary directory as home, so the program sees
    // the same root and index as the fixture.
    test::ProgramRun Kavrel(const QStringList& args) { return test::Kavrel(args, {.Home = dir_.path()}); }
};

// A book of 10 000 records, half of them with a code their address does not have: every one of
// those listed with the right code, the book unchanged.
TEST_F(AddressCheckCommand, TenThousandRecordsHalfWrong)
{
    // mkpath succeeds whether or not the folder already exists. Records are then written straight
    // as files, without going through SaveRecord.
    ASSERT_TRUE(QDir().mkpath(Folder()));
    for (int i = 0; i < 10000; ++i) {
        AddressRecord r;
        r.Fields[FieldName1] = QStringLiteral("利用者 %1").arg(i);
        // Odd i get a code whose area does not start the address, and even i get the matching
        // code. That makes exactly 5000 of the 10000 records wrong.
        r.Fields[FieldPostalCode] = i % 2 ? QStringLiteral("100-0013") : QStringLiteral("100-0001");
        r.Fields[FieldAddress1] = QStringLiteral("東京都千代田区千代田%1-1").arg(i % 50 + 1);
        // Names are zero-padded to five digits, so i = 1 gives 00001.txt, the first wrong record,
        // which the expected first problem line uses.
        ASSERT_TRUE(test::WriteAll(Folder() + QStringLiteral("/%1.txt").arg(i, 5, 10, QLatin1Char('0')), EncodeAddressRecord(r)));
    }
    // Hashes each file name followed by its bytes in the map's key order, so renaming, changing,
    // adding or removing any file changes the digest.
    QCryptographicHash before(QCryptographicHash::Sha256);
    for (const auto& [name, bytes] : Files().asKeyValueRange())
        before.addData(name.toUtf8() + bytes);

    const test::ProgramRun r = Kavrel({"address", "check", "--data", Root(), "--group", "0", "--dict", Index()});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    // One header line, one line per problem and one summary line: 1 + 5000 + 1 = 5002.
    ASSERT_EQ(lines.size(), 5002) << r.Out.left(500).toStdString();
    EXPECT_EQ(lines.first(), "グループ0（友人）: 10000件");
    EXPECT_EQ(lines.last(), "10000件のうち、郵便番号か住所に問題のあるもの5000件、重複0組");
    // Tab-separated fields: file name, person name, code as written, reason, and the suggested
    // code.
    EXPECT_EQ(lines[1], "00001.txt\t利用者 1\t100-0013\t住所が 〒100-0013 の地域（東京都千代田区霞が関）で始まっていません\t→ 〒100-0001");

    QCryptographicHash after(QCryptographicHash::Sha256);
    for (const auto& [name, bytes] : Files().asKeyValueRange())
        after.addData(name.toUtf8() + bytes);
    EXPECT_EQ(after.result(), before.result());
}

TEST_F(AddressCheckCommand, MergeWritesTheFirstAndRemovesTheOthers)
{
    const QString a = Add("山田 太郎", "100-0001", "東京都千代田区千代田1-1");
    const QString b = AddMarkedTwin("東京都千代田区千代田１－１");
    ASSERT_FALSE(b.isEmpty());

    test::ProgramRun r = Kavrel({"address", "merge", "--data", Root(), "--group", "0", a, b});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    // Only the first file's name remains, now with the mark because the other record was marked,
    // so the second file is gone.
    EXPECT_EQ(ListAddressRecords(Folder()), QStringList{"■" + a}) << "marked, as one of them was";
    const RecordLoad merged = LoadRecord(Folder(), "■" + a);
    ASSERT_TRUE(merged.Ok);
    EXPECT_EQ(merged.Record.Fields[FieldPostalCode], "100-0001");
    EXPECT_EQ(merged.Record.Fields[FieldTel1], "03-1234-5678");
    EXPECT_TRUE(merged.Record.Fields[FieldMemo].contains("昔の住所録から"));
    EXPECT_TRUE(merged.Record.Fields[FieldMemo].contains("住所１行目: 東京都千代田区千代田１－１"));

    // Naming just one file is a usage error, exit 2.
    EXPECT_EQ(Kavrel({"address", "merge", "--data", Root(), "--group", "0", "■" + a}).Exit, 2);
    // A file that does not exist gives exit 1, and the listing afterwards shows the folder as it
    // was.
    EXPECT_EQ(Kavrel({"address", "merge", "--data", Root(), "--group", "0", "■" + a, "none.txt"}).Exit, 1);
    EXPECT_EQ(ListAddressRecords(Folder()), QStringList{"■" + a});
}

} // namespace
} // namespace kavrel
