#include "print/ui/mergeprintcommand.h"
#include "print/ui/mergedialog.h"
#include "print/ui/pagepreview.h"
#include "print/ui/printdialog.h"
#include "print/ui/senderpicker.h"
#include "shell/toolbar.h"
#include "shell/ui/mainwindow.h"

#include "address/addressreader.h"
#include "address/addresssession.h"
#include "address/addressstore.h"
#include "address/cardhistory.h"
#include "address/sender.h"
#include "address/ui/addressbookwindow.h"
#include "address/historyfile.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "editor/framecommands.h"
#include "editor/ui/canvassurfaces.h"
#include "editor/ui/canvaswidget.h"
#include "print/cupspdf.h"
#include "print/mergefixtures.h"
#include "print/pdfreading.h"
#include "print/printfixtures.h"
#include "support/sessiontesting.h"
#include "support/specialfiles.h"
#include "render/fonts.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The Pelno button of the real main window: its checks, both dialogs, the run and what it leaves.
namespace kavrel {
namespace {

using test::Child;
using test::MessageRecorder;
using test::ModalAnswer;

// What the small progress window showed while a run was going.
struct RunWatch {
    QStringList Counts;
    QStringList Names;
    QStringList Name1Shown;   // the canvas's name frame at each look
    int Zoom = 0;
    bool Modal = false;
};

class MergePrintTest : public testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        // In the job titles, so that this run's jobs are told from anyone else's on the queue.
        token = QStringLiteral("mp%1x%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        root = test::WriteAddressBook(dir.filePath("book"), 0, {"友人"},
            {{0, "■" + token + "a.txt", "山田 太郎"}, {0, "■" + token + "b.txt", "髙橋 一郎"},
                {0, token + "c.txt", "佐藤 次郎"}});
        qvpath = QDir::home().filePath("qvpath.txt");
    }
    void TearDown() override
    {
        window.reset();
        QFile::remove(qvpath);
        for (const QString& path : printed)
            QFile::remove(path);
    }

    // The window over the address book (or none), with the name frame among the merge frames.
    void MakeWindow(bool addressBook = true, bool mergeFrame = true)
    {
        if (addressBook) {
            ASSERT_TRUE(test::WriteAll(qvpath, root.toUtf8() + "\r\n"));
        }
        QApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (mergeFrame)
            ToggleMergeFrame(window->Session(), FieldName1, window->View()->Viewport());
        // Zoom 3, scrolled: the view every run must give back.
        window->ZoomSlider()->setValue(3);
        window->View()->HorizontalScrollBar()->setValue(40);
        window->View()->VerticalScrollBar()->setValue(120);
    }

    void ExpectTextsAndViewBack()
    {
        EXPECT_EQ(window->Doc().Frames[35].Text, QStringLiteral("(氏名１)"));
        EXPECT_EQ(window->Doc().Frames[31].Text, QStringLiteral("(郵便番号)"));
        EXPECT_EQ(window->ZoomSlider()->value(), 3);
        EXPECT_EQ(window->Canvas().ZoomStep(), 3);
        EXPECT_EQ(window->View()->HorizontalScrollBar()->value(), 40);
        EXPECT_EQ(window->View()->VerticalScrollBar()->value(), 120);
    }

    MergePrintDialog& Merge() { return MergeDialogFor(window.get(), window->Startup().Paths.AddressDataRoot); }
    MergeWindow Parts() { return window->MergeParts(); }

    // The print dialog's printer writes into a PDF file instead of a queue.
    void PrintIntoFile(const QString& pdf)
    {
        QPrinter& printer = window->Printing().CurrentPrinterDevice();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }

    // Watches the progress window during a run; stopAt clicks "中止" once the count reads it.
    void Watch(const QString& stopAt = {})
    {
        watch = std::make_unique<QTimer>();
        watch->setInterval(0);
        QObject::connect(watch.get(), &QTimer::timeout, [this, stopAt] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != u"FormMergeProgress")
                return;
            seen.Modal = modal->windowModality() == Qt::ApplicationModal;
            const QString count = modal->findChild<QLabel*>("LabelCount")->text();
            if (seen.Counts.isEmpty() || seen.Counts.last() != count) {
                seen.Counts << count;
                seen.Names << modal->findChild<QLabel*>("LabelName")->text();
                seen.Name1Shown << window->View()->ShownFrame(35).Text;
                seen.Zoom = window->ZoomSlider()->value();
            }
            auto* stop = modal->findChild<QPushButton*>("CommandStop");
            if (!stopAt.isEmpty() && count == stopAt && stop->isEnabled())
                QTest::mouseClick(stop, Qt::LeftButton);
        });
        watch->start();
    }

    // The Pelno button with the merge dialog answered by pickRecord and the print dialog by
    // printAct (which must end them).
    void PressPelno(const std::function<void()>& pickRecord, const std::function<void()>& printAct)
    {
        MergePrintDialog& merge = Merge();
        PrintDialog& printing = window->Printing();
        ModalAnswer mergeAnswer(&merge, pickRecord);
        ModalAnswer printAnswer(&printing, [&] {
            // Copies cannot be changed in a merge run.
            EXPECT_FALSE(Child<QLineEdit>(&printing, "TextPrt")->isEnabled());
            EXPECT_FALSE(Child<QPushButton>(&printing, "CommandC0")->isEnabled());
            EXPECT_FALSE(Child<QPushButton>(&printing, "CommandC1")->isEnabled());
            printAct();
        });
        window->RunCommand(CommandMergePrint);
        EXPECT_TRUE(mergeAnswer.Shown());
        EXPECT_TRUE(printAnswer.Shown());
    }
    void Press(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(Child<QPushButton>(dialog, QString::fromLatin1(button)), Qt::LeftButton);
    }
    void SelectRecord(int row)
    {
        auto* list = Child<QListWidget>(&Merge(), "FileG");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    QTemporaryDir dir;
    QString token;
    QString root;
    QString qvpath;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTimer> watch;
    RunWatch seen;
    QStringList printed;
};

// The canvas shows each record as it prints, at the zoom the user had; the document never changes.
TEST_F(MergePrintTest, OneChosenRecordPrintsAndEverythingComesBack)
{
    MakeWindow();
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty);
        test::SetDirty(window->Session(), dirty);
        seen = {};
        const QString pdf = dir.filePath(QStringLiteral("one%1.pdf").arg(dirty));
        PrintIntoFile(pdf);
        Watch();
        // The unmarked record (first: "m" sorts before "■"), chosen: it prints with its honorific.
        PressPelno(
            [&] {
                SelectRecord(0);
                Press(&Merge(), "Command1_0");
            },
            [&] { Press(&window->Printing(), "CommandPrt0"); });
        ExpectTextsAndViewBack();
        EXPECT_EQ(window->Session().IsDirty(), dirty);
        EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 1);
        const QString text = test::RunTool("pdftotext", {pdf, "-"});
        EXPECT_TRUE(text.contains(QStringLiteral("佐藤 次郎 様"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("(氏名１)")));
        // During the run: the record on the canvas at the user's zoom, and the progress window modal.
        EXPECT_EQ(seen.Counts, QStringList{"1 / 1"});
        EXPECT_EQ(seen.Names, QStringList{token + "c.txt"});
        EXPECT_EQ(seen.Name1Shown, QStringList{"佐藤 次郎 様"});
        EXPECT_EQ(seen.Zoom, 3);
        EXPECT_TRUE(seen.Modal);
    }
}

TEST_F(MergePrintTest, AllMarkedRecordsGiveOneJobEachOnTheQueueWithTheCopiesSetBefore)
{
    ASSERT_TRUE(test::EnsurePdfQueue()) << "the CUPS queue PDF is missing";
    MakeWindow();
    PrintDialog& printing = window->Printing();
    // Two copies from an earlier ordinary print; the merge run keeps them.
    Child<QLineEdit>(&printing, "TextPrt")->setText("2");
    MessageRecorder messages;
    PressPelno([&] { Press(&Merge(), "Command1_1"); },
        [&] {
            auto* printers = Child<QComboBox>(&printing, "ComboPrt");
            test::ChooseEntry(printers, printers->findText(test::kPdfQueue));
            Press(&printing, "CommandPrt0");
        });
    EXPECT_TRUE(messages.Messages.empty());
    ExpectTextsAndViewBack();

    // cups-pdf names each file by its job's title, which carries the record's name.
    const QDir out(test::CupsPdfOutputFolder());
    QStringList files;
    for (int tick = 0; tick < 360 && files.size() < 2; ++tick) {
        QThread::msleep(250);
        files.clear();
        for (const QString& name : out.entryList({"*" + token + "*.pdf"}, QDir::Files, QDir::Name))
            if (test::ReadPdfFacts(out.filePath(name)).Pages > 0)
                files << name;
    }
    QThread::msleep(1000);   // a third, wrong job would have come by now
    files = out.entryList({"*" + token + "*.pdf"}, QDir::Files, QDir::Name);
    for (const QString& name : files)
        printed << out.filePath(name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(files.filter(token + "a").size(), 1);
    EXPECT_EQ(files.filter(token + "b").size(), 1);
    for (const QString& name : files)
        EXPECT_EQ(test::ReadPdfFacts(out.filePath(name)).Pages, 2) << name.toStdString();
}

// 年賀状の一年 in the window: the dialog's card year and choice pick the records, 喪 is left out
// and said before and after the run, and the records printed get 出 and no others.
TEST_F(MergePrintTest, ACardYearRunLeavesMourningOutAndRecordsSent)
{
    const QString folder = GroupFolder(root, 0);
    CardHistory history;
    history.SetMarks(HistoryName("■" + token + "a.txt"), 2027, MarkMourning);
    history.SetMarks(HistoryName(token + "c.txt"), 2027, MarkReceived);
    history.SetMarks(HistoryName("■" + token + "b.txt"), 2026, MarkSent);
    ASSERT_TRUE(WriteOutputFile(folder + u'/' + kCardHistoryFile, history.Encode()));
    MakeWindow();
    const QString pdf = dir.filePath("year.pdf");
    PrintIntoFile(pdf);
    MessageRecorder messages;
    QString note;
    PressPelno(
        [&] {
            Merge().SetCardYearRun(MergePrintDialog::CardRun{2027, CardChoice::Marked, false});
            note = Child<QLabel>(&Merge(), "LabelCardNote")->text();
            Press(&Merge(), "Command1_1");
        },
        [&] { Press(&window->Printing(), "CommandPrt0"); });
    EXPECT_EQ(note, "1件を印刷します。喪中のため1件を除きました");
    EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 1);
    EXPECT_TRUE(test::RunTool("pdftotext", {pdf, "-"}).contains("髙橋 一郎 様"));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_TRUE(messages.Messages[0].Text.contains("喪中のため1件を除きました")) << messages.Messages[0].Text.toStdString();
    EXPECT_TRUE(messages.Messages[0].Text.contains("2027年の出を1件記録しました")) << messages.Messages[0].Text.toStdString();
    bool ok = false;
    const CardHistory after = ReadCardHistory(folder, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(after.Marks(HistoryName("■" + token + "a.txt"), 2027), MarkMourning);
    EXPECT_EQ(after.Marks(HistoryName("■" + token + "b.txt"), 2027), MarkSent);
    EXPECT_EQ(after.Marks(HistoryName("■" + token + "b.txt"), 2026), MarkSent);
    EXPECT_EQ(after.Marks(HistoryName(token + "c.txt"), 2027), MarkReceived);

    // 返礼 now: only the record that sent one and got none back.
    PressPelno(
        [&] {
            Merge().SetCardYearRun(MergePrintDialog::CardRun{2027, CardChoice::Reply, false});
            note = Child<QLabel>(&Merge(), "LabelCardNote")->text();
            Press(&Merge(), "Command1_1");
        },
        [&] { Press(&window->Printing(), "CommandPrt0"); });
    EXPECT_EQ(note, "1件を印刷します");
    EXPECT_TRUE(test::RunTool("pdftotext", {pdf, "-"}).contains("佐藤 次郎 様"));
    EXPECT_EQ(ReadCardHistory(folder, &ok).Marks(HistoryName(token + "c.txt"), 2027), MarkSent | MarkReceived);
    // Without the card year the run is the ■ records, as before, and marks nothing.
    Merge().SetCardYearRun(std::nullopt);
    EXPECT_EQ(Merge().Entries(kMergeResultAll).size(), 2u);
}

// A card year run into a PDF from the print dialog: the file holds every record, and 出 is only
// recorded when the user says so, as the step "出の記録" of the address book open on the group,
// which its undo takes back byte for byte.
TEST_F(MergePrintTest, ACardYearRunIntoAPdfAsksBeforeRecordingSentAndTheBookUndoesIt)
{
    const QString folder = GroupFolder(root, 0);
    const QString historyPath = folder + u'/' + kCardHistoryFile;
    CardHistory history;
    history.SetMarks(HistoryName(token + "c.txt"), 2027, MarkReceived);
    ASSERT_TRUE(WriteOutputFile(historyPath, history.Encode()));
    const QByteArray before = test::ReadAll(historyPath);
    MakeWindow();
    AddressBookWindow book(root);
    book.show();
    ASSERT_EQ(book.Session()->CurrentFolder(), folder);
    const QString pdf = dir.filePath("nenga.pdf");
    const auto runIntoPdf = [&] {
        PressPelno(
            [&] {
                Merge().SetCardYearRun(MergePrintDialog::CardRun{2027, CardChoice::Marked, false});
                Press(&Merge(), "Command1_1");
            },
            [&] {
                auto* save = Child<QPushButton>(&window->Printing(), "CommandPdf");
                EXPECT_TRUE(save->isVisible());
                test::FileDialogAnswer answer(pdf);
                QTest::mouseClick(save, Qt::LeftButton);
            });
    };
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "yes" : "no");
        QFile::remove(pdf);
        MessageRecorder messages;
        messages.Answers = {answer};
        runIntoPdf();
        // Into the file, not onto the printer: both ■ records, without the print offsets' jobs.
        EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 2);
        const QString text = test::RunTool("pdftotext", {pdf, "-"});
        EXPECT_TRUE(text.contains("山田 太郎 様") && text.contains("髙橋 一郎 様")) << text.toStdString();
        ASSERT_GE(messages.Messages.size(), 1u);
        const Message& asked = messages.Messages[0];
        EXPECT_EQ(asked.Buttons, MessageButtons::YesNo);
        EXPECT_EQ(asked.Default, MessageAnswer::No);
        EXPECT_EQ(asked.Text, "PDFに保存した2件を、2027年の年賀状を出したものとして記録しますか？");
        EXPECT_TRUE(Child<QPushButton>(&window->Printing(), "CommandPdf")->isHidden()) << "offered for merge runs only";
        if (answer == MessageAnswer::No) {
            EXPECT_EQ(test::ReadAll(historyPath), before);
            EXPECT_EQ(messages.Messages.size(), 1u);
            EXPECT_FALSE(book.UndoStack()->canUndo());
            continue;
        }
        ASSERT_EQ(messages.Messages.size(), 2u);
        EXPECT_TRUE(messages.Messages[1].Text.contains("2027年の出を2件記録しました")) << messages.Messages[1].Text.toStdString();
        bool ok = false;
        const CardHistory after = ReadCardHistory(folder, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(after.Marks(HistoryName(token + "a.txt"), 2027), MarkSent);
        EXPECT_EQ(after.Marks(HistoryName(token + "b.txt"), 2027), MarkSent);
        EXPECT_EQ(after.Marks(HistoryName(token + "c.txt"), 2027), MarkReceived);
        // The book shows the marks and offers the step back.
        EXPECT_EQ(book.Session()->CountsText(), "出 2 ／ 受 1 ／ 喪 0");
        EXPECT_EQ(book.UndoAction()->text(), "元に戻す: 出の記録");
        book.UndoAction()->trigger();
        EXPECT_EQ(test::ReadAll(historyPath), before);
        EXPECT_EQ(book.Session()->CountsText(), "出 0 ／ 受 1 ／ 喪 0");
    }
}

// The marks meet a full disk after the run: the history file stays exactly as it was with nothing
// beside it, and the result says why and names the records printed, so none is marked twice or
// forgotten; with the address book open, no step is left to undo.
TEST_F(MergePrintTest, SentMarksOnAFullDiskKeepTheHistoryAndNameTheRecordsPrinted)
{
    test::SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.Ok());
    root = test::WriteAddressBook(disk.FilePath("book"), 0, {"友人"},
        {{0, "■" + token + "a.txt", "山田 太郎"}, {0, "■" + token + "b.txt", "髙橋 一郎"}, {0, token + "c.txt", "佐藤 次郎"}});
    const QString folder = GroupFolder(root, 0);
    const QString historyPath = folder + u'/' + kCardHistoryFile;
    // Larger than the room left: rewritten whole, it cannot fit.
    CardHistory history;
    for (int i = 0; i < 20000; ++i)
        history.SetMarks(QStringLiteral("昔の宛先%1.txt").arg(i), 2000 + i % 27, MarkSent | MarkReceived);
    ASSERT_TRUE(WriteOutputFile(historyPath, history.Encode()));
    const QByteArray before = test::ReadAll(historyPath);
    ASSERT_GT(before.size(), 512 * 1024);
    ASSERT_TRUE(disk.Fill());
    const QStringList listing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    MakeWindow();
    const QString pdf = dir.filePath("full.pdf");
    for (const bool bookOpen : {false, true}) {
        SCOPED_TRACE(bookOpen ? "book open" : "no book");
        std::unique_ptr<AddressBookWindow> book;
        if (bookOpen)
            book = std::make_unique<AddressBookWindow>(root);
        QFile::remove(pdf);
        MessageRecorder messages;
        messages.Answers = {MessageAnswer::Yes};
        disk.Run([&] {
            PressPelno(
                [&] {
                    Merge().SetCardYearRun(MergePrintDialog::CardRun{2027, CardChoice::Marked, false});
                    Press(&Merge(), "Command1_1");
                },
                [&] {
                    test::FileDialogAnswer answer(pdf);
                    Press(&window->Printing(), "CommandPdf");
                });
        });
        EXPECT_EQ(test::ReadPdfFacts(pdf).Pages, 2);
        ASSERT_FALSE(messages.Messages.empty());
        const Message& result = messages.Messages.back();
        EXPECT_EQ(result.Icon, MessageIcon::Warning);
        EXPECT_TRUE(result.Text.contains("2027年の出を記録できませんでした")) << result.Text.toStdString();
        EXPECT_TRUE(result.Text.contains(disk.Reason())) << result.Text.toStdString();
        EXPECT_TRUE(result.Text.contains("印刷した2件: ■" + token + "a.txt、■" + token + "b.txt")) << result.Text.toStdString();
        EXPECT_EQ(test::ReadAll(historyPath), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listing);
        if (book) {
            EXPECT_FALSE(book->UndoStack()->canUndo());
        }
    }
}

TEST_F(MergePrintTest, ThePreviewPagesThroughTheMergedPagesDrawingOnlyThoseShown)
{
    // A thousand more marked records in the group.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(test::WriteAll(root + QStringLiteral("Add_Data/Gro0/■%1%2.txt").arg(token).arg(i, 4, 10, QLatin1Char('0')),
            EncodeTextLines(test::AddressRecord("100-0001", "東京都", QStringLiteral("宛先%1").arg(i)))));
    MakeWindow();
    PrintDialog& printing = window->Printing();
    Child<QLineEdit>(&printing, "TextPrt")->setText("2");
    struct Look {
        int Pages = 0, Drawn = 0, DrawnAfterPaging = 0, Current = 0;
        QSizeF Paper;
        bool SameCopies = false, OtherRecord = false;
    };
    std::vector<Look> looks;
    const auto preview = [&] {
        test::OnNextModal<PagePreviewDialog>([&](PagePreviewDialog* shown) {
            Look look;
            look.Pages = shown->PageCount();
            look.Paper = shown->PaperMm();
            look.Drawn = shown->PagesDrawn();
            // Two pages ahead with the button, then straight to one near the end.
            QTest::mouseClick(Child<QPushButton>(shown, "CommandNextPage"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(shown, "CommandNextPage"), Qt::LeftButton);
            look.Current = shown->CurrentPage();
            shown->ShowPage(look.Pages - 3);
            QApplication::processEvents();
            look.DrawnAfterPaging = shown->PagesDrawn();
            look.SameCopies = shown->PageImage(0) == shown->PageImage(1);
            look.OtherRecord = shown->PageImage(0) != shown->PageImage(2);
            looks.push_back(look);
            shown->reject();
        });
        Press(&printing, "CommandPreview");
        Press(&printing, "CommandPrt1");
    };
    // A page per record and copy.
    PressPelno([&] { Press(&Merge(), "Command1_1"); }, preview);
    // On label sheets: a page per sheet, 2 labels per record from label 5 of 12.
    PressPelno(
        [&] {
            Merge().ChooseLabelSheet(2);
            Child<QSpinBox>(&Merge(), "SpinStart")->setValue(5);
            Child<QSpinBox>(&Merge(), "SpinLabelCopies")->setValue(2);
            Press(&Merge(), "Command1_1");
        },
        preview);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].Pages, 1002 * 2);
    EXPECT_NEAR(looks[0].Paper.width(), 210, 0.1);
    EXPECT_EQ(looks[0].Current, 2);
    // Only the pages in view are drawn: a handful, not two thousand.
    EXPECT_LE(looks[0].Drawn, 4);
    EXPECT_LE(looks[0].DrawnAfterPaging, 12);
    EXPECT_TRUE(looks[0].SameCopies);
    EXPECT_TRUE(looks[0].OtherRecord);
    // 2004 labels from label 5: 2008 places, 168 sheets.
    EXPECT_EQ(looks[1].Pages, 168);
    EXPECT_NEAR(looks[1].Paper.height(), 297, 0.1);
    EXPECT_LE(looks[1].DrawnAfterPaging, 12);
    ExpectTextsAndViewBack();
}

// The sender chosen in the merge dialog is on every merged page; the print dialog shows the same
// choice, and a remembered sender that was deleted is said and not used, there and in an export.
TEST_F(MergePrintTest, TheSenderChosenInTheDialogIsOnEveryPage)
{
    QString error;
    ASSERT_TRUE(AddGroup(root, "自分", &error)) << error.toStdString();
    QStringList me = test::AddressRecord("104-0061", "東京都中央区銀座", "見本 太郎");
    me[6] = "03-1234-5678";
    const QString senderFile = GroupFolder(root, 1) + "/自分.txt";
    ASSERT_TRUE(WriteTextFile(senderFile, me));
    MakeWindow();
    test::Given(window->Session(), [](Document& doc) {
        test::PutText(doc, 1, "(差出人住所１行目)", 5, 100, 9);
        test::PutText(doc, 2, "(差出人TEL)", 5, 120, 9);
    });
    MergePrintDialog& merge = Merge();
    SenderPicker* picker = merge.Sender();
    EXPECT_EQ(picker->GroupBox()->currentText(), "なし");
    EXPECT_FALSE(picker->RecordBox()->isEnabled());
    picker->Choose(1, "自分.txt");
    EXPECT_EQ(picker->RecordBox()->currentText(), "自分.txt");

    const QString pdf = dir.filePath("sender.pdf");
    PrintIntoFile(pdf);
    Watch();
    const MergeOutcome outcome = MergePrint(Parts(), window->Doc(), kMergeResultAll, merge, window->Printing());
    EXPECT_EQ(outcome.Records, 2);
    const QString text = test::RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("東京都中央区銀座")) << text.toStdString();
    EXPECT_TRUE(text.contains("03-1234-5678")) << text.toStdString();
    EXPECT_EQ(window->Doc().Frames[1].Text, "(差出人住所１行目)");

    // The print dialog and the next showing of either dialog take the remembered choice.
    SenderPicker* printing = window->Printing().Sender();
    printing->SetAddressDataRoot(root);
    EXPECT_EQ(printing->GroupBox()->currentText(), "自分");
    EXPECT_EQ(printing->RecordBox()->currentText(), "自分.txt");
    std::optional<MergeTexts> sender;
    ASSERT_TRUE(printing->Texts(sender, &error));
    ASSERT_TRUE(sender.has_value());
    EXPECT_EQ((*sender)[FieldTel1], "03-1234-5678");

    // Deleted: said beside the boxes, and no sender is used.
    ASSERT_TRUE(QFile::remove(senderFile));
    merge.RefreshAddressData();
    EXPECT_TRUE(picker->Note()->isVisibleTo(&merge));
    EXPECT_TRUE(picker->Note()->text().contains("自分.txt")) << picker->Note()->text().toStdString();
    EXPECT_EQ(picker->GroupBox()->currentText(), "なし");
    ASSERT_TRUE(picker->Texts(sender, &error));
    EXPECT_FALSE(sender.has_value());
    // The window's export is told the same.
    EXPECT_FALSE(LoadRememberedSender(DefaultSenderMemoryPath(), root, sender, &error));
    EXPECT_TRUE(error.contains("自分.txt")) << error.toStdString();
    // Choosing none is remembered as none.
    picker->Choose(-1, QString());
    EXPECT_TRUE(LoadRememberedSender(DefaultSenderMemoryPath(), root, sender, &error));
    EXPECT_FALSE(sender.has_value());
}

TEST_F(MergePrintTest, OnLabelSheetsEachSheetIsOneJob)
{
    MakeWindow();
    MergePrintDialog& merge = Merge();
    merge.ChooseLabelSheet(2);
    Child<QSpinBox>(&merge, "SpinStart")->setValue(12);
    const QString pdf = dir.filePath("sheets.pdf");
    PrintIntoFile(pdf);
    Watch();
    const MergeOutcome outcome = MergePrint(Parts(), window->Doc(), kMergeResultAll, merge, window->Printing());
    EXPECT_EQ(outcome.Records, 2);
    EXPECT_EQ(outcome.Parts, 2);
    EXPECT_EQ(outcome.FailedParts, 0);
    EXPECT_EQ(seen.Counts, (QStringList{"1 / 2", "2 / 2"}));
    // The second job, written last into the same file: the second record in the first label.
    const test::PdfFacts facts = test::ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, 1);
    EXPECT_NEAR(facts.WidthMm, 210, 0.1);
    const QString text = test::RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("髙橋 一郎 様"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("山田 太郎 様"))) << text.toStdString();
    ExpectTextsAndViewBack();
}

TEST_F(MergePrintTest, StopEndsTheRunAfterTheRecordInPrint)
{
    MakeWindow();
    test::SetDirty(window->Session(), true);
    MergePrintDialog& merge = Merge();
    PrintIntoFile(dir.filePath("stopped.pdf"));
    Watch(QStringLiteral("1 / 2"));
    const MergeOutcome outcome = MergePrint(Parts(), window->Doc(), kMergeResultAll, merge, window->Printing());
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Asked, 2);
    EXPECT_EQ(outcome.Records, 1);
    EXPECT_EQ(outcome.FailedParts, 0);
    EXPECT_EQ(seen.Counts, QStringList{"1 / 2"});
    EXPECT_EQ(seen.Name1Shown, QStringList{"山田 太郎 様"});
    const QString text = test::RunTool("pdftotext", {dir.filePath("stopped.pdf"), "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("山田 太郎 様"))) << text.toStdString();
    ExpectTextsAndViewBack();
    EXPECT_TRUE(window->Session().IsDirty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Run to the end: both records, the count at "2 / 2".
    seen = {};
    Watch();
    const MergeOutcome whole = MergePrint(Parts(), window->Doc(), kMergeResultAll, merge, window->Printing());
    EXPECT_FALSE(whole.Stopped);
    EXPECT_EQ(whole.Records, 2);
    EXPECT_EQ(seen.Counts, (QStringList{"1 / 2", "2 / 2"}));
    EXPECT_EQ(seen.Name1Shown, (QStringList{"山田 太郎 様", "髙橋 一郎 様"}));
    ExpectTextsAndViewBack();
}

TEST_F(MergePrintTest, JobsThatFailAreReportedOnceAfterTheRun)
{
    MakeWindow();
    PrintIntoFile(dir.filePath("no such folder/out.pdf"));
    MessageRecorder messages;
    PressPelno([&] { Press(&Merge(), "Command1_1"); }, [&] { Press(&window->Printing(), "CommandPrt0"); });
    ASSERT_EQ(messages.Messages.size(), 1u);
    const Message& m = messages.Messages[0];
    EXPECT_EQ(m.Icon, MessageIcon::Warning);
    EXPECT_EQ(m.Title, QStringLiteral("Mirandol５"));
    EXPECT_TRUE(m.Text.startsWith(QStringLiteral("印刷できませんでした\r\n"))) << m.Text.toStdString();
    EXPECT_TRUE(m.Text.endsWith(QStringLiteral("（2件中2件）"))) << m.Text.toStdString();
    ExpectTextsAndViewBack();
}

TEST_F(MergePrintTest, CancelledDialogsPrintNothing)
{
    MakeWindow();
    const QString pdf = dir.filePath("never.pdf");
    PrintIntoFile(pdf);
    MessageRecorder messages;
    const struct {
        const char* what;
        bool cancelMerge;
    } cases[] = {{"merge dialog closed", true}, {"print dialog cancelled", false}};
    for (const auto& c : cases) {
        MergePrintDialog& merge = Merge();
        ModalAnswer mergeAnswer(&merge, [&] {
            if (c.cancelMerge)
                merge.close();
            else
                Press(&merge, "Command1_1");
        });
        ModalAnswer printAnswer(&window->Printing(), [&] { Press(&window->Printing(), "CommandPrt1"); });
        window->RunCommand(CommandMergePrint);
        EXPECT_TRUE(mergeAnswer.Shown()) << c.what;
        EXPECT_EQ(printAnswer.Shown(), !c.cancelMerge) << c.what;
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(messages.Messages.empty());
    ExpectTextsAndViewBack();
}

TEST_F(MergePrintTest, NoMergeFrameIsReportedBeforeAnyDialog)
{
    MakeWindow(true, false);
    MessageRecorder messages;
    ModalAnswer mergeAnswer(&Merge(), [&] { Merge().close(); });
    window->RunCommand(CommandMergePrint);
    EXPECT_FALSE(mergeAnswer.Shown());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0],
        Notice(MessageIcon::Warning, QStringLiteral("Mirandol５"),
            QStringLiteral("現在のテンプレートにPelno(Vandrelアプリシリーズ)枠がありません\r\n"
                           "[枠の追加]の[Pelno枠]で差込用文字枠を追加して下さい")));
}

TEST_F(MergePrintTest, AddressDataPutInPlaceWhileTheProgramRunsIsFound)
{
    MakeWindow(false);
    ASSERT_TRUE(window->Startup().Paths.AddressDataRoot.isEmpty());
    // Copied into place (here: named by ~/qvpath.txt) after the start.
    ASSERT_TRUE(test::WriteAll(qvpath, root.toUtf8() + "\r\n"));
    MessageRecorder messages;
    QStringList groups;
    int records = -1;
    ModalAnswer mergeAnswer(&Merge(), [&] {
        auto* combo = Child<QComboBox>(&Merge(), "ComboG");
        for (int i = 0; i < combo->count(); ++i)
            groups << combo->itemText(i);
        records = Child<QListWidget>(&Merge(), "FileG")->count();
        Merge().close();
    });
    window->RunCommand(CommandMergePrint);
    EXPECT_TRUE(mergeAnswer.Shown());
    // No question about a CSV file: the address book is there now.
    EXPECT_TRUE(messages.Messages.empty());
    EXPECT_EQ(groups, (QStringList{"友人", "CSVファイル…"}));
    EXPECT_EQ(records, 3);
}

TEST_F(MergePrintTest, WithoutAddressDataACsvFileCanStillBeMerged)
{
    MakeWindow(false);
    ASSERT_TRUE(window->Startup().Paths.AddressDataRoot.isEmpty());
    const QString csv = dir.filePath("住所.csv");
    ASSERT_TRUE(test::WriteAll(csv, "氏名,郵便番号,印刷\n山田 太郎,100-0001,○\n佐藤 次郎,100-0002,\n"));
    MessageRecorder messages;

    // Declined: nothing more.
    messages.Answers = {MessageAnswer::No};
    window->RunCommand(CommandMergePrint);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0],
        Question(MessageIcon::Warning, QStringLiteral("Mirandol５"),
            QStringLiteral("Pelnoのデータがありません\r\nCSVファイルから差し込み印刷しますか？"), MessageAnswer::No));

    // Accepted: the file dialog, then the merge dialog with the file's rows.
    messages.Answers = {MessageAnswer::Yes};
    test::FileDialogAnswer chooser(csv);
    const QString pdf = dir.filePath("csv.pdf");
    PrintIntoFile(pdf);
    PressPelno(
        [&] {
            EXPECT_EQ(test::Text(Child<QComboBox>(&Merge(), "ComboG")), QStringLiteral("CSVファイル…"));
            EXPECT_EQ(Child<QListWidget>(&Merge(), "FileG")->count(), 2);
            Press(&Merge(), "Command1_1");
        },
        [&] { Press(&window->Printing(), "CommandPrt0"); });
    const QString text = test::RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("山田 太郎 様"))) << text.toStdString();
    ExpectTextsAndViewBack();

    // The file is remembered: no question the next time.
    QFile::remove(pdf);
    PressPelno([&] { Press(&Merge(), "Command1_1"); }, [&] { Press(&window->Printing(), "CommandPrt0"); });
    EXPECT_EQ(messages.Messages.size(), 2u);
    EXPECT_TRUE(QFile::exists(pdf));
}

} // namespace
} // namespace kavrel
