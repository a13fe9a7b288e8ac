/*
 * Tests that `kavrel merge` and `kavrel export` fill the sender frames from a record named on the
 * command line. SetUp writes a 100 x 148 mm card with an addressee name frame and sender frames
 * for the address, joint names, telephone and postal-code boxes. It then writes an address book
 * with two records in group 0 and the sender's record in group 1. SenderArgs names that record and
 * is appended to each run. The merge test reads the words of each PDF page, and the export test
 * also checks bad usage and a deleted sender record.
 */
#include "common/textfile.h"
#include "document/frametable.h"
#include "document/templatefile.h"
#include "address/addressreader.h"
#include "render/textlayout.h"
#include "print/mergefixtures.h"
#include "print/pdfreading.h"
#include "print/printfixtures.h"
#include "support/programrun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The sender's record fills the frames that ask for it, on every page of a merge and in an export.
namespace kavrel {
namespace {

using test::Kavrel;
using test::ProgramRun;

class SenderCommand : public testing::Test {
protected:
    void SetUp() override
    {
        Document doc = test::EmptyPage(100, 148);
        test::PutText(doc, 35, QStringLiteral("(氏名１)"), 20, 40);
        test::PutText(doc, 1, QStringLiteral("(差出人住所１行目)"), 5, 100, 9);
        test::PutText(doc, 2, QStringLiteral("(差出人氏名)"), 5, 110, 9);
        // Joint-name layout on the sender's name frame, so the sender record's further names are
        // expected to appear beside the first on the page.
        doc.Frames[2].Style = LayoutJointNames;
        doc.Frames[2].HeightMm = 20;
        test::PutText(doc, 3, QStringLiteral("(差出人TEL)"), 5, 132, 9);
        // The postal-code boxes of the card's lower left.
        test::PutText(doc, 4, QStringLiteral("(差出人郵便番号)"), 5, 138, 9);
        // Postal-code layout sets each digit in a box of its own, which is why the merge test
        // looks for the digits as separate words.
        doc.Frames[4].Style = LayoutPostalCode;
        doc.Frames[4].WidthMm = 30;
        templ = dir.filePath(QStringLiteral("card"));
        ASSERT_TRUE(WriteTemplateFile(templ, doc).Ok);

        root = test::WriteAddressBook(dir.filePath(QStringLiteral("book")), 0, {"友人", "自分"},
            {{0, "■a.txt", "山田 太郎"}, {0, "■b.txt", "髙橋 一郎"}});
        // Fields 5 and 6 are replaced with values the page must show, and the tagged lines add a
        // third name with the honorific くん, which must never appear because the sender's people go
        // without honorifics.
        QStringList me = test::AddressRecord(QStringLiteral("104-0061"), QStringLiteral("東京都中央区銀座１－２－３"),
            QStringLiteral("見本 太郎"));
        me[5] = QStringLiteral("見本 花子");
        me[6] = QStringLiteral("03-1234-5678");
        me << QStringLiteral("<氏名３>一郎") << QStringLiteral("<敬称３>くん");
        // The group 1 folder is made before the record is written into it.
        QDir().mkpath(GroupFolder(root, 1));
        senderFile = GroupFolder(root, 1) + QStringLiteral("/自分.txt");
        ASSERT_TRUE(WriteTextFile(senderFile, me));
    }

    // Both halves of the pair go together with --data; the export test shows that --sender alone
    // is bad usage (exit 2).
    QStringList SenderArgs() const
    {
        return {"--data", root, "--sender-group", "1", "--sender", "自分.txt"};
    }

    QTemporaryDir dir;
    QString templ;
    QString root;
    QString senderFile;
};

TEST_F(SenderCommand, EveryMergedPageCarriesTheSender)
{
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const ProgramRun r = Kavrel(QStringList{"merge", templ, "--group", "0", "--all", "--pdf", pdf} + SenderArgs());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const std::vector<test::PdfWord> words = test::ReadPdfWords(pdf);
    // The two records of group 0 with --all give pages 1 and 2, and each page is checked against
    // its own words only.
    for (int page = 1; page <= 2; ++page) {
        QStringList texts;
        for (const test::PdfWord& w : words)
            if (w.Page == page)
                texts << w.Text;
        SCOPED_TRACE(texts.join(u' ').toStdString());
        for (const char* expected : {"東京都中央区銀座１－２－３", "見本", "太郎", "花子", "一郎", "03-1234-5678"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
        // The sender's people without honorifics; the addressee's name with its own.
        EXPECT_FALSE(texts.contains(QStringLiteral("くん")));
        // Only the addressee's name frame carries 様, so it appears exactly once per page.
        EXPECT_EQ(texts.count(QStringLiteral("様")), 1);
        // The postcode's digits one a box.
        for (const char* digit : {"1", "0", "4", "6"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(digit))) << digit;
        // No placeholder text of the sender frames may survive the merge.
        for (const QString& t : texts)
            EXPECT_FALSE(t.contains(QStringLiteral("差出人"))) << t.toStdString();
    }
}

TEST_F(SenderCommand, ExportCarriesTheSenderAndAGoneSenderIsSaid)
{
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ProgramRun r = Kavrel(QStringList{"export", templ, pdf} + SenderArgs());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QString text = test::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("花子"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("差出人"))) << text.toStdString();

    // Half of the pair is bad usage; so is a group that is not a number.
    EXPECT_EQ(Kavrel({"export", templ, pdf, "--sender", "自分.txt"}).Exit, 2);
    EXPECT_EQ(Kavrel({"export", templ, pdf, "--data", root, "--sender-group", "x", "--sender", "自分.txt"}).Exit, 2);
    // A name that leads out of the group is no record of it.
    r = Kavrel({"export", templ, pdf, "--data", root, "--sender-group", "1", "--sender", "../Gro0/■a.txt"});
    // A record name that leaves its group is a failure (exit 1), not bad usage.
    EXPECT_EQ(r.Exit, 1);

    // With the sender record deleted, both export and merge must exit 1, name the record in the
    // error and write no output file.
    ASSERT_TRUE(QFile::remove(senderFile));
    const QString gone = dir.filePath(QStringLiteral("gone.pdf"));
    for (const QStringList& args : {QStringList{"export", templ, gone},
             QStringList{"merge", templ, "--group", "0", "--all", "--pdf", gone}}) {
        r = Kavrel(args + SenderArgs());
        EXPECT_EQ(r.Exit, 1) << args.front().toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("差出人のデータ「自分.txt」"))) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(gone));
    }
}

} // namespace
} // namespace kavrel
