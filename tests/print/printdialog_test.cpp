/*
 * Checks PrintDialog on its own, outside the main window. The fixture builds it with a printer
 * file in a temporary directory and a chosen printer list, and Run shows it modally for a document
 * while a callback acts inside its loop. WhenModal and WhenModalDo reach the windows the dialog
 * opens in turn, such as the preview, the calibration dialog or the printer properties, by polling
 * for the active modal widget. Results are read from the dialog's return value, from Settings and
 * CurrentPrinter, from the document the dialog writes back into, and from files on disk.
 */
#include "print/printerfile.h"
#include "print/ui/calibrationdialog.h"
#include "print/ui/pagepreview.h"
#include "print/ui/printdialog.h"

#include "print/printfixtures.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kavrel {
namespace {

using test::Child;
using test::ModalAnswer;

// The real dialog on the offscreen platform, with a printer list of our choosing ("PDF" is the
// real queue, so that the preview and the properties have a printer behind them).
class PrintDialogTest : public testing::Test {
protected:
    // The default list offers two printers and passes "PDF" alongside them. The tests show the
    // dialog selecting "PDF" whenever the printer file names no printer in the list.
    void Make(const PrinterList& printers = {{QStringLiteral("PDF"), QStringLiteral("Office")}, QStringLiteral("PDF")})
    {
        dialog = std::make_unique<PrintDialog>(nullptr, PrinterFile(), printers);
    }
    QString PrinterFile() const { return dir.filePath(QStringLiteral("qvprtkavrel")); }

    template <typename T>
    T* Get(const char* name)
    {
        return Child<T>(dialog.get(), QString::fromLatin1(name));
    }
    void Press(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }

    // Shows the dialog for doc and runs act inside it; act must end it.
    QString Run(bool copiesEnabled, const std::function<void()>& act)
    {
        // ModalAnswer runs act once the dialog is shown. Run blocks in the dialog's modal loop, so
        // an act that does not end the dialog leaves the test hanging.
        ModalAnswer answer(dialog.get(), act);
        const QString result = dialog->Run(doc, copiesEnabled);
        EXPECT_TRUE(answer.Shown());
        return result;
    }

    // Runs act once a modal window of type T is up inside the current modal loop, then closes it.
    template <typename T>
    void WhenModal(const std::function<void(T*)>& act)
    {
        // The timer is parented to the dialog so that it cannot outlive it. The 5 ms interval only
        // sets how quickly the nested window is noticed.
        auto* timer = new QTimer(dialog.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            // The timer starts before the window exists, so early ticks find nothing and simply
            // wait.
            if (!modal || !modal->isVisible())
                return;
            // The timer is stopped before act runs because act may open its own modal loop, and
            // the timer would fire again inside it.
            timer->stop();
            act(modal);
            // The window is closed by reject only after act, so act sees it open. A window that
            // act has already closed is simply rejected once more.
            modal->reject();
            timer->deleteLater();
        });
        timer->start();
    }

    // Runs act once a modal window of type T is up; act ends it.
    template <typename T>
    void WhenModalDo(const std::function<void(T*)>& act)
    {
        auto* timer = new QTimer(dialog.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            timer->stop();
            act(modal);
            timer->deleteLater();
        });
        timer->start();
    }

    QTemporaryDir dir;
    Document doc = test::EmptyPage();
    std::unique_ptr<PrintDialog> dialog;
};

TEST_F(PrintDialogTest, ControlsCaptionsAndFirstValues)
{
    Make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("印刷"));
    QStringList boxes;
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        boxes << box->title();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("プリンタ名"), QStringLiteral("印刷位置調節[ (-) ～ (+) mm ]"),
                         QStringLiteral("印刷部数")}));
    auto* printers = Get<QComboBox>("ComboPrt");
    EXPECT_FALSE(printers->isEditable());
    EXPECT_EQ(printers->count(), 2);
    EXPECT_EQ(printers->currentText(), QStringLiteral("PDF"));
    EXPECT_EQ(Get<QPushButton>("Command2")->text(), QStringLiteral("プロパティ"));
    EXPECT_EQ(Get<QLabel>("LabelBorderless")->text(),
        QStringLiteral("プリンタがフチなし印刷に対応している場合、フチなし印刷は解除しておいて下さい→"));
    for (const char* name : {"ComboPLeft", "ComboPTop"}) {
        auto* box = Get<QComboBox>(name);
        EXPECT_TRUE(box->isEditable());
        // 21 entries, -10 to 10, taking the end values and the count together. The first value of
        // each offset list is "0".
        ASSERT_EQ(box->count(), 21);
        EXPECT_EQ(box->itemText(0), QStringLiteral("-10"));
        EXPECT_EQ(box->itemText(20), QStringLiteral("10"));
        EXPECT_EQ(box->currentText(), QStringLiteral("0"));
    }
    EXPECT_EQ(Get<QLineEdit>("TextPrt")->text(), QStringLiteral("1"));
    EXPECT_EQ(Get<QPushButton>("CommandC0")->text(), QStringLiteral("▲"));
    EXPECT_EQ(Get<QPushButton>("CommandC1")->text(), QStringLiteral("▼"));
    EXPECT_EQ(Get<QPushButton>("CommandPrt0")->text(), QStringLiteral("印刷開始"));
    // The start button is the default, so Return ends the dialog with the start result, as the
    // copies test relies on.
    EXPECT_TRUE(Get<QPushButton>("CommandPrt0")->isDefault());
    EXPECT_EQ(Get<QPushButton>("CommandPrt1")->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(Get<QPushButton>("CommandPreview")->text(), QStringLiteral("プレビュー"));
    EXPECT_TRUE(Get<QLabel>("LabelBool")->isHidden());
}

TEST_F(PrintDialogTest, ThePrinterFileChoosesThePrinterAtCreation)
{
    struct Case {
        // Each file holds a name followed by five CRLF line ends, the form the dialog writes
        // itself.
        QByteArray File;   // empty: no file
        const char16_t* Selected;
    };
    const Case cases[] = {
        {"Office\r\n\r\n\r\n\r\n\r\n", u"Office"},
        {"", u"PDF"},
        {"Gone\r\n\r\n\r\n\r\n\r\n", u"PDF"},
        // Written whole, but read only up to its comma.
        {"HP,Floor 2\r\n\r\n\r\n\r\n\r\n", u"PDF"},
    };
    for (const Case& c : cases) {
        QFile::remove(PrinterFile());
        if (!c.File.isEmpty()) {
            ASSERT_TRUE(test::WriteAll(PrinterFile(), c.File));
        }
        Make({{QStringLiteral("PDF"), QStringLiteral("Office"), QStringLiteral("HP,Floor 2")}, QStringLiteral("PDF")});
        EXPECT_EQ(Get<QComboBox>("ComboPrt")->currentText(), QString::fromUtf16(c.Selected)) << c.File.constData();
        // Creation alone writes nothing.
        EXPECT_EQ(test::ReadAll(PrinterFile()), c.File);
    }
}

TEST_F(PrintDialogTest, PickingAPrinterRewritesTheFileAndCancelStillSwitchesToIt)
{
    Make();
    EXPECT_EQ(dialog->CurrentPrinter(), QStringLiteral("PDF"));
    const QString result = Run(true, [this] {
        test::ChooseEntry(Get<QComboBox>("ComboPrt"), 1);
        // The file is rewritten as soon as the choice is made, before the dialog ends and whatever
        // button ends it.
        EXPECT_EQ(test::ReadAll(PrinterFile()), QByteArray("Office\r\n\r\n\r\n\r\n\r\n"));
        Press("CommandPrt1");
    });
    EXPECT_EQ(result, kPrintResultCancel);
    EXPECT_EQ(dialog->Result(), kPrintResultCancel);
    EXPECT_EQ(dialog->CurrentPrinter(), QStringLiteral("Office"));
}

TEST_F(PrintDialogTest, CopyButtonsAndTheCopyTextWhenTheDialogEnds)
{
    Make();
    auto* copies = Get<QLineEdit>("TextPrt");
    const QString result = Run(true, [&] {
        // The down button stops at 1. Text that is not a number counts as 1 for the up button, so
        // "abc" followed by the up button gives 1.
        Press("CommandC1");
        EXPECT_EQ(copies->text(), QStringLiteral("1"));
        test::TypeInto(copies, QStringLiteral("abc"));
        Press("CommandC0");
        EXPECT_EQ(copies->text(), QStringLiteral("1"));
        test::TypeInto(copies, QStringLiteral("2.5"));
        Get<QComboBox>("ComboPLeft")->setFocus();
        Press("CommandC0");
        // The buttons add 1 to a fractional count: 2.5 becomes 3.5. They also give focus back to
        // the copies field even when another control held it.
        EXPECT_EQ(copies->text(), QStringLiteral("3.5"));
        EXPECT_EQ(dialog->focusWidget(), copies);
        // At most three typed characters; full-width digits through an input method.
        test::TypeInto(copies, QStringLiteral("12345"));
        EXPECT_EQ(copies->text(), QStringLiteral("123"));
        test::TypeInto(copies, QStringLiteral("３"));
        QTest::keyClick(copies, Qt::Key_Return);
    });
    EXPECT_EQ(result, kPrintResultStart);
    // Only when the dialog ends is the full-width digit turned into "3" and copied into Settings.
    EXPECT_EQ(copies->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog->Settings().Copies, QStringLiteral("3"));

    // Zero, empty, negative and non-numeric counts all become "1" when the dialog ends with the
    // start button.
    for (const char16_t* typed : {u"0", u"", u"-3", u"abc"}) {
        Run(true, [&] {
            test::TypeInto(copies, QString::fromUtf16(typed));
            Press("CommandPrt0");
        });
        EXPECT_EQ(copies->text(), QStringLiteral("1"));
    }
    // The buttons know no upper limit; the job caps the pages.
    Run(true, [&] {
        copies->setText(QStringLiteral("999"));
        Press("CommandC0");
        Press("CommandPrt0");
    });
    // 999 + 1 = 1000 goes past the three-character limit, which applies only to typing.
    EXPECT_EQ(copies->text(), QStringLiteral("1000"));
}

TEST_F(PrintDialogTest, EscapeAndACloseRequestCancelAndTheDialogStays)
{
    Make();
    EXPECT_EQ(Run(true, [this] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }), kPrintResultCancel);
    EXPECT_EQ(Run(true, [this] { dialog->close(); }), kPrintResultCancel);
    // Ending the dialog hides it without destroying it, so the same dialog runs again right after.
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(Run(true, [this] { Press("CommandPrt0"); }), kPrintResultStart);
}

TEST_F(PrintDialogTest, OffsetsComeFromTheDocumentAndGoBackIntoIt)
{
    Make();
    doc.PrintOffsetLeft = QStringLiteral("3");
    doc.PrintOffsetTop = QStringLiteral("-4");
    Run(true, [this] {
        EXPECT_EQ(Get<QComboBox>("ComboPLeft")->currentText(), QStringLiteral("3"));
        EXPECT_EQ(Get<QComboBox>("ComboPTop")->currentText(), QStringLiteral("-4"));
        test::TypeInto(Get<QComboBox>("ComboPLeft"), QStringLiteral("１０"));
        test::ChooseEntry(Get<QComboBox>("ComboPTop"), 0);
        Press("CommandPrt1");
    });
    // Unlike the copy count, offsets are stored exactly as typed, full-width digits included, and
    // they are written back even though the dialog was cancelled.
    EXPECT_EQ(doc.PrintOffsetLeft, QStringLiteral("１０"));
    EXPECT_EQ(doc.PrintOffsetTop, QStringLiteral("-10"));
    EXPECT_EQ(dialog->Settings().OffsetLeft, QStringLiteral("１０"));
    // Typing adds nothing to the lists.
    EXPECT_EQ(Get<QComboBox>("ComboPLeft")->count(), 21);
}

TEST_F(PrintDialogTest, MergePrintingShowsTheCopyCountDisabledButKeepsIt)
{
    Make();
    Run(true, [this] {
        test::TypeInto(Get<QLineEdit>("TextPrt"), QStringLiteral("4"));
        Press("CommandPrt0");
    });
    Run(false, [this] {
        // With copies disabled the copy count cannot be changed, but the "4" from the earlier run
        // is kept and reported again.
        EXPECT_FALSE(Get<QLineEdit>("TextPrt")->isEnabled());
        EXPECT_FALSE(Get<QPushButton>("CommandC0")->isEnabled());
        EXPECT_FALSE(Get<QPushButton>("CommandC1")->isEnabled());
        Press("CommandPrt0");
    });
    EXPECT_EQ(dialog->Settings().Copies, QStringLiteral("4"));
    Run(true, [this] {
        EXPECT_TRUE(Get<QPushButton>("CommandC0")->isEnabled());
        Press("CommandPrt1");
    });
}

TEST_F(PrintDialogTest, NoPrinterInstalledIsToldAtCreation)
{
    test::MessageRecorder messages;
    Make({{}, QString()});
    ASSERT_EQ(messages.Messages.size(), 1u);
    // The message comes at creation, before any Run. The dialog can still be shown and started,
    // with an empty printer name.
    EXPECT_EQ(messages.Messages[0],
        Notice(MessageIcon::Critical, QStringLiteral("印刷"),
            QStringLiteral("プリンタが接続されていないか、プリンタドライバがインストールされていません")));
    EXPECT_EQ(Get<QComboBox>("ComboPrt")->count(), 0);
    EXPECT_EQ(Run(true, [this] { Press("CommandPrt0"); }), kPrintResultStart);
    EXPECT_EQ(dialog->CurrentPrinter(), QString());
}

TEST_F(PrintDialogTest, PreviewShowsThePagesTheJobWouldPrint)
{
    Make();
    test::PutBox(doc, 3, 10, 10, 20, 20);
    int pages = -1;
    QSizeF paper;
    QImage first;
    Run(true, [&] {
        // A full-width "３" counts as three copies, and the preview shows all three pages.
        test::TypeInto(Get<QLineEdit>("TextPrt"), QStringLiteral("３"));
        test::TypeInto(Get<QComboBox>("ComboPLeft"), QStringLiteral("7"));
        WhenModal<PagePreviewDialog>([&](PagePreviewDialog* preview) {
            EXPECT_EQ(preview->windowTitle(), QStringLiteral("プレビュー"));
            pages = preview->PageCount();
            paper = preview->PaperMm();
            // At twice the real size, fine enough to tell millimetres apart.
            auto* zoom = Child<QComboBox>(preview, "ComboZoom");
            test::ChooseEntry(zoom, zoom->findText(QStringLiteral("200%")));
            first = preview->PageImage(0);
        });
        Press("CommandPreview");
        Press("CommandPrt1");
    });
    EXPECT_EQ(pages, 3);
    EXPECT_NEAR(paper.width(), 210, 0.1);
    EXPECT_NEAR(paper.height(), 297, 0.1);
    // The box where the job puts it: 7 - 2 mm to the right of its place, 2 mm up.
    ASSERT_FALSE(first.isNull());
    const double perMm = first.width() / 210.0;
    // Box left edge: 10 + 7 - 2 = 15 mm, so 16 mm is inside and 14 mm is outside. Its top is 10 -
    // 2 = 8 mm, so 9 mm is inside.
    EXPECT_EQ(first.pixel(qRound(16 * perMm), qRound(9 * perMm)), qRgb(255, 0, 0));
    EXPECT_EQ(first.pixel(qRound(14 * perMm), qRound(9 * perMm)), qRgb(255, 255, 255));
}

TEST_F(PrintDialogTest, ThePreviewsPrintButtonStartsTheDialogsOwnJob)
{
    Make();
    bool previewed = false;
    const QString result = Run(true, [&] {
        // The preview's print button ends both the preview and the print dialog, so nothing is
        // rejected afterwards and Run returns the start result.
        WhenModalDo<PagePreviewDialog>([&](PagePreviewDialog* preview) {
            previewed = true;
            QTest::mouseClick(Child<QPushButton>(preview, "CommandPreviewPrint"), Qt::LeftButton);
        });
        Press("CommandPreview");
    });
    EXPECT_TRUE(previewed);
    EXPECT_EQ(result, kPrintResultStart);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PrintDialogTest, EachPrintersCalibrationIsShownAndSavedForThePagesPaper)
{
    const QString store = dir.filePath(QStringLiteral("calibration.txt"));
    CalibrationStore before;
    // Office has corrections for two paper sizes, 100 × 148 and 210 × 297 mm. PDF has none.
    before.Set(QStringLiteral("Office"), QSizeF(100, 148), {1.5, -0.5, 100});
    before.Set(QStringLiteral("Office"), QSizeF(210, 297), {-3, 0, 99});
    ASSERT_TRUE(WriteCalibrationStore(store, before));
    // The document's paper decides which stored correction the label shows, here 100 × 148 mm.
    doc = test::EmptyPage(100, 148);
    Make();
    dialog->SetCalibrationStorePath(store);
    test::MessageRecorder messages;
    QStringList shown;
    Run(true, [&] {
        EXPECT_TRUE(Get<QLabel>("LabelOffsetHint")->text().contains(QStringLiteral("2 のとき画面どおり")));
        shown << Get<QLabel>("LabelCalibration")->text();
        test::ChooseEntry(Get<QComboBox>("ComboPrt"), 1);
        // Switching printers updates the label at once, from "PDF", which has no correction, to
        // Office's correction for this paper.
        shown << Get<QLabel>("LabelCalibration")->text();
        WhenModalDo<CalibrationDialog>([&](CalibrationDialog* c) {
            // It opens on the page's paper with what is stored for it.
            EXPECT_EQ(Child<QComboBox>(c, "ComboPaper")->currentText(), QStringLiteral("はがき"));
            EXPECT_EQ(c->Correction(), (PrinterCalibration{1.5, -0.5, 100}));
            // A printer that is not there any more prints no card, and says so.
            QTest::mouseClick(Child<QPushButton>(c, "CommandPrintCard"), Qt::LeftButton);
            test::TypeInto(Child<QDoubleSpinBox>(c, "SpinDx"), QStringLiteral("0.7"));
            test::TypeInto(Child<QDoubleSpinBox>(c, "SpinScale"), QStringLiteral("100.4"));
            // Saving keeps the vertical value it was not given, -0.5, and replaces the other two.
            QTest::mouseClick(Child<QPushButton>(c, "CommandSave"), Qt::LeftButton);
            EXPECT_EQ(Child<QLabel>(c, "LabelStored")->text(),
                QStringLiteral("保存されている調整: 右へ 0.7 mm・下へ -0.5 mm・倍率 100.4 %"));
            // Another paper, another correction.
            test::ChooseEntry(Child<QComboBox>(c, "ComboPaper"), 2);
            EXPECT_EQ(c->Correction(), (PrinterCalibration{-3, 0, 99}));
            QTest::mouseClick(Child<QPushButton>(c, "CommandClose"), Qt::LeftButton);
        });
        Press("CommandCalibration");
        // After the calibration dialog closes, the label shows the value just saved.
        shown << Get<QLabel>("LabelCalibration")->text();
        Press("CommandPrt1");
    });
    EXPECT_EQ(shown, (QStringList{QStringLiteral("印刷位置の調整（はがき）: 調整なし"),
                         QStringLiteral("印刷位置の調整（はがき）: 右へ 1.5 mm・下へ -0.5 mm・倍率 100 %"),
                         QStringLiteral("印刷位置の調整（はがき）: 右へ 0.7 mm・下へ -0.5 mm・倍率 100.4 %")}));
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Title, kCalibrationCaption);
    EXPECT_TRUE(messages.Messages[0].Text.startsWith(QStringLiteral("印刷できませんでした\r\n")))
        << messages.Messages[0].Text.toStdString();
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("Office"))) << messages.Messages[0].Text.toStdString();

    const CalibrationStore after = ReadCalibrationStore(store);
    // Only the entry for the paper that was saved changes. The other paper's entry and the other
    // printer's absence of one stay as they were.
    EXPECT_EQ(after.For(QStringLiteral("Office"), QSizeF(100, 148)), (PrinterCalibration{0.7, -0.5, 100.4}));
    EXPECT_EQ(after.For(QStringLiteral("Office"), QSizeF(210, 297)), (PrinterCalibration{-3, 0, 99}));
    EXPECT_TRUE(after.For(QStringLiteral("PDF"), QSizeF(100, 148)).IsNone());
}

TEST_F(PrintDialogTest, PropertiesOpenThePrintersOwnSettings)
{
    Make();
    QString shownFor;
    Run(true, [&] {
        // The properties window opens for the printer selected in the list, and WhenModal rejects
        // it once its name has been read.
        WhenModal<QPrintDialog>([&](QPrintDialog* properties) { shownFor = properties->printer()->printerName(); });
        Press("Command2");
        Press("CommandPrt1");
    });
    EXPECT_EQ(shownFor, QStringLiteral("PDF"));
    EXPECT_EQ(dialog->Device(QStringLiteral("PDF")).printerName(), QStringLiteral("PDF"));
}

} // namespace
} // namespace kavrel
