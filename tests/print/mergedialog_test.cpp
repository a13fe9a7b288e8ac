#include "print/ui/mergedialog.h"

#include "common/textfile.h"
#include "print/ui/labelsheetsdialog.h"
#include "print/ui/labelsheetview.h"

#include "print/mergefixtures.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kavrel {
namespace {

using test::Child;
using test::MessageRecorder;
using test::ModalAnswer;

QStringList Items(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QStringList Items(const QComboBox* combo)
{
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    return names;
}

// The real dialog on the offscreen platform over a small address book: group 1 preselected,
// group 2 without a folder, a hidden file that must not show.
class MergeDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = test::WriteAddressBook(dir.path(), 1, {"友人", "仕事", "空"},
            {{0, "a.txt", "安藤 一"}, {0, "■b.txt", "馬場 二"}, {1, "佐藤.txt", "佐藤 次郎"},
                {1, "■阿部.txt", "阿部 三郎"}, {1, "■山田.txt", "山田 太郎"}, {1, ".隠し.txt", "隠し"}});
        dialog = std::make_unique<MergePrintDialog>(nullptr, root);
    }

    template <typename T>
    T* Get(const char* name)
    {
        return Child<T>(dialog.get(), QString::fromLatin1(name));
    }
    void Press(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
    void Select(int row)
    {
        QListWidget* list = Get<QListWidget>("FileG");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    // Shows the dialog and runs act inside it; act must end it.
    int Run(const std::function<void()>& act)
    {
        ModalAnswer answer(dialog.get(), act);
        const int result = dialog->Run();
        EXPECT_TRUE(answer.Shown());
        EXPECT_FALSE(dialog->isVisible());
        return result;
    }

    // Picks path in the file dialog that the CSV entry opens (empty: cancels it).
    void ChooseCsvEntry(const QString& path)
    {
        test::FileDialogAnswer answer(path);
        test::ChooseEntry(Get<QComboBox>("ComboG"), Get<QComboBox>("ComboG")->count() - 1);
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<MergePrintDialog> dialog;
};

TEST_F(MergeDialogTest, GroupsAndRecordsAsTheAddressBookHasThem)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vandrelアプリシリーズデータ差込印刷"));
    EXPECT_EQ(Get<QPushButton>("Command1_0")->text(), QStringLiteral("選択したデータのみを差し込み印刷"));
    EXPECT_EQ(Get<QPushButton>("Command1_1")->text(), QStringLiteral("■全部を連続差し込み印刷"));
    EXPECT_EQ(Get<QCheckBox>("CheckKeisyou")->text(), QStringLiteral("氏名に敬称を付加する"));
    EXPECT_TRUE(Get<QCheckBox>("CheckKeisyou")->isChecked());
    EXPECT_TRUE(dialog->Honorific());

    QComboBox* groups = Get<QComboBox>("ComboG");
    EXPECT_EQ(Items(groups), (QStringList{"友人", "仕事", "空", "CSVファイル…"}));
    EXPECT_EQ(groups->currentIndex(), 1);
    // Ordinary files only, in ascending name order, named without ".txt"; nothing selected yet.
    QListWidget* records = Get<QListWidget>("FileG");
    EXPECT_EQ(Items(records), (QStringList{"■山田", "■阿部", "佐藤"}));
    EXPECT_EQ(dialog->SelectedEntry(), -1);

    test::ChooseEntry(groups, 0);
    EXPECT_EQ(Items(records), (QStringList{"a", "■b"}));
    // A group whose folder does not exist lists nothing.
    test::ChooseEntry(groups, 2);
    EXPECT_TRUE(Items(records).isEmpty());
    EXPECT_TRUE(dialog->Entries(kMergeResultAll).empty());
}

TEST_F(MergeDialogTest, ButtonsCloseAndTheWarningWithoutASelection)
{
    MessageRecorder messages;
    // One record asked for with none selected: the warning, and the dialog stays.
    const int one = Run([&] {
        Get<QListWidget>("FileG")->setFocus();   // the focus alone selects nothing
        Press("Command1_0");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0],
            Notice(MessageIcon::Warning, QStringLiteral("Vandrelアプリシリーズデータ差込印刷"),
                QStringLiteral("リストからデータを選択して下さい")));
        Select(2);
        Press("Command1_0");
    });
    EXPECT_EQ(one, kMergeResultOne);
    EXPECT_EQ(Get<QLabel>("LabelRet")->text(), QStringLiteral("0"));
    EXPECT_FALSE(Get<QLabel>("LabelRet")->isVisibleTo(dialog.get()));
    // The unmarked record prints when chosen; all-records takes the marked ones in list order.
    EXPECT_EQ(dialog->Entries(kMergeResultOne), std::vector<int>{2});
    EXPECT_EQ(dialog->Source()->DisplayName(2), QStringLiteral("佐藤.txt"));
    EXPECT_EQ(dialog->Entries(kMergeResultAll), (std::vector<int>{0, 1}));

    const struct {
        const char* what;
        std::function<void()> act;
        int result;
    } endings[] = {
        {"all", [&] { Press("Command1_1"); }, kMergeResultAll},
        {"close box", [&] { dialog->close(); }, kMergeResultCancel},
        {"escape", [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }, kMergeResultCancel},
    };
    for (const auto& e : endings) {
        EXPECT_EQ(Run(e.act), e.result) << e.what;
        EXPECT_EQ(dialog->Result(), e.result) << e.what;
    }
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST_F(MergeDialogTest, KeepsItsStateBetweenShowingsAndSitsNearTheScreenCorner)
{
    QPoint shownAt;
    Run([&] {
        shownAt = dialog->pos();
        test::ChooseEntry(Get<QComboBox>("ComboG"), 0);
        Select(1);
        QCheckBox* box = Get<QCheckBox>("CheckKeisyou");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        dialog->close();
    });
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(shownAt, screen->geometry().topLeft() + QPoint(32, 32));

    Run([&] {
        EXPECT_EQ(Get<QComboBox>("ComboG")->currentText(), QStringLiteral("友人"));
        EXPECT_EQ(dialog->SelectedEntry(), 1);
        EXPECT_FALSE(Get<QCheckBox>("CheckKeisyou")->isChecked());
        Press("Command1_0");
    });
    EXPECT_FALSE(dialog->Honorific());
    EXPECT_EQ(dialog->Entries(kMergeResultOne), std::vector<int>{1});
}

TEST_F(MergeDialogTest, ACsvFileFillsTheListAndStaysChosen)
{
    const QString csv = dir.filePath("住所.csv");
    ASSERT_TRUE(test::WriteAll(csv, "氏名,郵便番号,印刷,ふりがな\n"
                                    "山田 太郎,100-0001,○,やまだ\n"
                                    "佐藤 次郎,100-0002,,さとう\n"
                                    "鈴木 三郎,100-0003,1,すずき\n"));
    const QString bad = dir.filePath("bad.csv");
    ASSERT_TRUE(test::WriteAll(bad, "氏名,住所\n太郎,東京\n次郎\n"));
    QComboBox* groups = Get<QComboBox>("ComboG");
    QListWidget* records = Get<QListWidget>("FileG");
    MessageRecorder messages;

    // Cancelling the file dialog keeps the group.
    ChooseCsvEntry(QString());
    EXPECT_EQ(groups->currentText(), QStringLiteral("仕事"));
    EXPECT_FALSE(dialog->UsesCsv());
    EXPECT_EQ(records->count(), 3);

    // A file that cannot be read is reported; the list stays.
    ChooseCsvEntry(bad);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Icon, MessageIcon::Warning);
    EXPECT_EQ(messages.Messages[0].Title, QStringLiteral("Vandrelアプリシリーズデータ差込印刷"));
    EXPECT_TRUE(messages.Messages[0].Text.contains(QStringLiteral("2件目（3行目）"))) << messages.Messages[0].Text.toStdString();
    EXPECT_EQ(groups->currentText(), QStringLiteral("仕事"));
    EXPECT_EQ(Items(records), (QStringList{"■山田", "■阿部", "佐藤"}));

    ChooseCsvEntry(csv);
    EXPECT_TRUE(dialog->UsesCsv());
    EXPECT_EQ(dialog->CsvFile(), QFileInfo(csv).absoluteFilePath());
    EXPECT_EQ(groups->currentText(), QStringLiteral("CSVファイル…"));
    EXPECT_EQ(Items(records), (QStringList{"■山田 太郎", "佐藤 次郎", "■鈴木 三郎"}));
    EXPECT_TRUE(Get<QLabel>("LabelCsv")->text().contains(QStringLiteral("住所.csv")));
    EXPECT_TRUE(Get<QLabel>("LabelCsv")->text().contains(QStringLiteral("使わない列: ふりがな")));
    EXPECT_EQ(dialog->Entries(kMergeResultAll), (std::vector<int>{0, 2}));
    MergeTexts texts;
    dialog->Source()->Read(0, dialog->Honorific(), texts);
    EXPECT_EQ(texts[FieldName1], QStringLiteral("山田 太郎 様"));
    EXPECT_EQ(texts[FieldPostalCode], QStringLiteral("100-0001"));

    // Kept between showings; a file saved again meanwhile is read again, the selection kept.
    Run([&] {
        Select(1);
        dialog->close();
    });
    ASSERT_TRUE(test::WriteAll(csv, "氏名,郵便番号,印刷\n山田 太郎,100-0001,○\n佐藤 次郎,100-0002,○\n"));
    Run([&] {
        EXPECT_EQ(Items(records), (QStringList{"■山田 太郎", "■佐藤 次郎"}));
        EXPECT_EQ(dialog->SelectedEntry(), 1);
        EXPECT_FALSE(Get<QLabel>("LabelCsv")->text().contains(QStringLiteral("使わない列")));
        Press("Command1_1");
    });
    EXPECT_EQ(dialog->Entries(kMergeResultAll), (std::vector<int>{0, 1}));

    // Back to a group of the address book.
    test::ChooseEntry(groups, 0);
    EXPECT_FALSE(dialog->UsesCsv());
    EXPECT_FALSE(Get<QLabel>("LabelCsv")->isVisibleTo(dialog.get()));
    EXPECT_EQ(Items(records), (QStringList{"a", "■b"}));
    EXPECT_EQ(messages.Messages.size(), 1u);
}

TEST(MergeDialogWithoutAddressBook, OffersOnlyTheCsvFile)
{
    MergePrintDialog dialog(nullptr, QString());
    auto* groups = Child<QComboBox>(&dialog, "ComboG");
    EXPECT_EQ(Items(groups), QStringList{"CSVファイル…"});
    EXPECT_EQ(groups->currentIndex(), -1);
    EXPECT_EQ(dialog.Source(), nullptr);
    EXPECT_TRUE(dialog.Entries(kMergeResultAll).empty());
}

} // namespace
} // namespace kavrel

namespace kavrel {
namespace {

using test::Child;
using test::ModalAnswer;

QStringList ListItems(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The label-sheet part of the dialog, with a layouts file of the test's own.
class MergeDialogLabels : public testing::Test {
protected:
    void SetUp() override
    {
        root = test::WriteAddressBook(dir.filePath("book"), 0, {"友人"}, {{0, "■a.txt", "安藤 一"}});
        sheetsFile = dir.filePath("app/labelsheets.txt");
        runsFile = dir.filePath("app/labelruns.txt");
        dialog = std::make_unique<MergePrintDialog>(nullptr, root, sheetsFile, runsFile);
    }
    template <typename T>
    T* Get(const char* name)
    {
        return Child<T>(dialog.get(), QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    QString root;
    QString sheetsFile;
    QString runsFile;
    std::unique_ptr<MergePrintDialog> dialog;
};

TEST_F(MergeDialogLabels, ALayoutTheStartLabelCopiesAndOutlinesMakeTheRun)
{
    auto* sheets = Get<QComboBox>("ComboSheet");
    ASSERT_EQ(sheets->count(), 7);
    EXPECT_EQ(sheets->itemText(0), QStringLiteral("なし（1件を1ページに）"));
    EXPECT_EQ(sheets->itemText(2), QStringLiteral("A4 12面 86.4×42.3mm"));
    EXPECT_EQ(Get<QGroupBox>("FrameLabels")->title(), QStringLiteral("ラベル用紙"));
    EXPECT_EQ(Get<QCheckBox>("CheckOutline")->text(), QStringLiteral("枠線を印刷"));
    // None: a page per record, the label controls idle.
    EXPECT_FALSE(dialog->Labels().has_value());
    EXPECT_FALSE(Get<QSpinBox>("SpinStart")->isEnabled());

    dialog->SetTemplateSize(QSizeF(86.4, 42.3));
    test::ChooseEntry(sheets, 2);
    auto* start = Get<QSpinBox>("SpinStart");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->maximum(), 12);
    // The first free label is pointed at on the picture of the sheet: the third row's first.
    auto* view = Get<LabelSheetView>("LabelSheetView");
    QTest::mouseClick(view, Qt::LeftButton, {}, view->LabelArea(5).center().toPoint());
    EXPECT_EQ(start->value(), 5);
    test::TypeInto(Get<QSpinBox>("SpinLabelCopies"), QStringLiteral("2"));
    auto* outline = Get<QCheckBox>("CheckOutline");
    QTest::mouseClick(outline, Qt::LeftButton, {}, QPoint(8, outline->height() / 2));
    const auto run = dialog->Labels();
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->Sheet, BuiltInLabelSheets()[1]);
    EXPECT_EQ(run->Start, 5);
    EXPECT_EQ(run->Copies, 2);
    EXPECT_TRUE(run->Outline);
    EXPECT_TRUE(dialog->SizeNote().isEmpty());
    EXPECT_FALSE(Get<QLabel>("LabelSizeNote")->isVisibleTo(dialog.get()));

    // A 44-label sheet keeps the start label; a postcard template is told where it goes.
    dialog->SetTemplateSize(QSizeF(100, 148));
    test::ChooseEntry(sheets, 6);
    EXPECT_EQ(dialog->Labels()->Start, 5);
    EXPECT_TRUE(dialog->SizeNote().startsWith(QStringLiteral("テンプレートの大きさ 100×148mm がラベル 48.3×25.4mm と違います")))
        << dialog->SizeNote().toStdString();
    EXPECT_TRUE(Get<QLabel>("LabelSizeNote")->isVisibleTo(dialog.get()));
    test::ChooseEntry(sheets, 0);
    EXPECT_FALSE(dialog->Labels().has_value());
    EXPECT_FALSE(Get<QLabel>("LabelSizeNote")->isVisibleTo(dialog.get()));
}

TEST_F(MergeDialogLabels, TheUsersLayoutsAreAddedChangedAndDeletedInTheirFile)
{
    test::MessageRecorder messages;
    auto* sheets = Get<QComboBox>("ComboSheet");
    test::ChooseEntry(sheets, 2);
    bool shown = false;
    test::OnNextModal<LabelSheetsDialog>([&](LabelSheetsDialog* form) {
        shown = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("ラベル用紙の登録"));
        // It starts from the layout chosen in the merge dialog.
        EXPECT_EQ(form->FormSheet().Count(), 12);
        // Wider labels than the pitch: refused, naming the values.
        test::TypeInto(Child<QDoubleSpinBox>(form, "SpinLabelWidth"), QStringLiteral("90"));
        QTest::mouseClick(Child<QPushButton>(form, "CommandAddSheet"), Qt::LeftButton);
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("横のピッチ 86.4mm がラベルの幅 90mm より小さく、ラベルが重なります"));
        EXPECT_EQ(Child<QLabel>(form, "LabelProblem")->text(), messages.Messages[0].Text);
        // Labels with gaps, centred by the button, under a name of the user's.
        test::TypeInto(Child<QDoubleSpinBox>(form, "SpinLabelWidth"), QStringLiteral("80"));
        test::TypeInto(Child<QDoubleSpinBox>(form, "SpinLabelHeight"), QStringLiteral("40"));
        QTest::mouseClick(Child<QPushButton>(form, "CommandCentre"), Qt::LeftButton);
        test::TypeInto(Child<QLineEdit>(form, "TextSheetName"), QStringLiteral("宛名ラベル"));
        QTest::mouseClick(Child<QPushButton>(form, "CommandAddSheet"), Qt::LeftButton);
        EXPECT_EQ(messages.Messages.size(), 1u);
        ASSERT_EQ(ReadUserLabelSheets(sheetsFile).Sheets.size(), 1u);
        const LabelSheet added = ReadUserLabelSheets(sheetsFile).Sheets[0];
        EXPECT_EQ(added.Name, QStringLiteral("宛名ラベル"));
        EXPECT_NEAR(added.LeftMm, 21.8, 1e-9);   // (210 - 86.4 - 80) / 2
        EXPECT_NEAR(added.TopMm, 22.75, 1e-9);   // (297 - 5 * 42.3 - 40) / 2
        // Changed: the list's entry, read back from the file.
        test::TypeInto(Child<QSpinBox>(form, "SpinRows"), QStringLiteral("5"));
        QTest::mouseClick(Child<QPushButton>(form, "CommandReplaceSheet"), Qt::LeftButton);
        EXPECT_EQ(ReadUserLabelSheets(sheetsFile).Sheets.at(0).Rows, 5);
        // A second one under the same name is refused.
        QTest::mouseClick(Child<QPushButton>(form, "CommandAddSheet"), Qt::LeftButton);
        ASSERT_EQ(messages.Messages.size(), 2u);
        EXPECT_EQ(messages.Messages[1].Text, QStringLiteral("名前「宛名ラベル」はもうあります"));
        QTest::mouseClick(Child<QPushButton>(form, "CommandCloseSheets"), Qt::LeftButton);
    });
    QTest::mouseClick(Get<QPushButton>("CommandEditSheets"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    ASSERT_EQ(sheets->count(), 8);
    EXPECT_EQ(sheets->itemText(7), QStringLiteral("宛名ラベル"));
    // The layout chosen before is still the chosen one.
    EXPECT_EQ(sheets->currentIndex(), 2);

    // Deleted, after the question.
    messages.Answers = {MessageAnswer::Yes};
    test::OnNextModal<LabelSheetsDialog>([&](LabelSheetsDialog* form) {
        auto* list = Child<QListWidget>(form, "ListLabelSheets");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(Child<QPushButton>(form, "CommandDeleteSheet"), Qt::LeftButton);
        form->accept();
    });
    QTest::mouseClick(Get<QPushButton>("CommandEditSheets"), Qt::LeftButton);
    EXPECT_TRUE(ReadUserLabelSheets(sheetsFile).Sheets.empty());
    EXPECT_EQ(sheets->count(), 7);
}

TEST_F(MergeDialogLabels, EachTemplateStartsOnTheSheetItWasLastMergedOntoAndPostcardsOnPages)
{
    auto* sheets = Get<QComboBox>("ComboSheet");
    const QString labels = dir.filePath("宛名ラベル");
    const QString card = dir.filePath("はがき宛名");
    const QString other = dir.filePath("封筒");
    const QSizeF labelMm(86.4, 42.3);

    // Merged onto a sheet: that template remembers it, in the file, for later runs too.
    dialog->SetTemplate(labels, labelMm);
    EXPECT_FALSE(dialog->Labels().has_value());
    test::ChooseEntry(sheets, 2);
    dialog->RememberRun();
    // The same template again keeps what is chosen, even what was chosen without a run.
    dialog->SetTemplate(labels, labelMm);
    EXPECT_EQ(sheets->currentIndex(), 2);

    // The next template, a postcard, starts on pages; so does one never merged.
    dialog->SetTemplate(card, QSizeF(100, 148));
    EXPECT_FALSE(dialog->Labels().has_value());
    EXPECT_FALSE(Get<QLabel>("LabelSizeNote")->isVisibleTo(dialog.get()));
    dialog->SetTemplate(other, QSizeF(120, 235));
    EXPECT_FALSE(dialog->Labels().has_value());

    // Back to the labels: their sheet again, in this dialog and in a new one (a new run).
    dialog->SetTemplate(labels, labelMm);
    ASSERT_TRUE(dialog->Labels().has_value());
    EXPECT_EQ(dialog->Labels()->Sheet, BuiltInLabelSheets()[1]);
    MergePrintDialog again(nullptr, root, sheetsFile, runsFile);
    again.SetTemplate(labels, labelMm);
    ASSERT_TRUE(again.Labels().has_value());
    EXPECT_EQ(again.Labels()->Sheet, BuiltInLabelSheets()[1]);

    // A postcard merged onto labels once still starts on pages; a run onto pages forgets the sheet.
    dialog->SetTemplate(card, QSizeF(148, 100));
    test::ChooseEntry(sheets, 2);
    dialog->RememberRun();
    dialog->SetTemplate(labels, labelMm);
    dialog->SetTemplate(card, QSizeF(148, 100));
    EXPECT_FALSE(dialog->Labels().has_value());
    dialog->SetTemplate(labels, labelMm);
    test::ChooseEntry(sheets, 0);
    dialog->RememberRun();
    MergePrintDialog third(nullptr, root, sheetsFile, runsFile);
    third.SetTemplate(labels, labelMm);
    EXPECT_FALSE(third.Labels().has_value());
    // A template not saved yet is not remembered.
    third.SetTemplate(QString(), labelMm);
    test::ChooseEntry(Child<QComboBox>(&third, "ComboSheet"), 2);
    third.RememberRun();
    EXPECT_FALSE(LabelRunMemory(runsFile).SheetFor(QString()).has_value());
}

TEST(LabelRunMemory, KeepsTheMostRecentTemplatesAndSizesThatArePostcards)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("app/labelruns.txt");
    LabelRunMemory memory(file);
    for (int i = 0; i < LabelRunMemory::kKept + 5; ++i)
        ASSERT_TRUE(memory.Remember(dir.filePath(QStringLiteral("t%1").arg(i)), QStringLiteral("シート%1").arg(i)));
    const LabelRunMemory read(file);
    EXPECT_FALSE(read.SheetFor(dir.filePath("t0")).has_value()) << "the oldest are let go";
    EXPECT_EQ(read.SheetFor(dir.filePath(QStringLiteral("t%1").arg(LabelRunMemory::kKept + 4))),
        QStringLiteral("シート%1").arg(LabelRunMemory::kKept + 4));
    // A name that cannot stand in a line leaves the file as it was.
    EXPECT_TRUE(memory.Remember(dir.filePath("t1"), QStringLiteral("a\tb")));
    EXPECT_FALSE(LabelRunMemory(file).SheetFor(dir.filePath("t1")).has_value());
    EXPECT_EQ(ReadTextFile(file).Lines.size(), LabelRunMemory::kKept + 1);

    for (const QSizeF mm : {QSizeF(100, 148), QSizeF(148, 100), QSizeF(200, 148), QSizeF(148, 200), QSizeF(100.2, 147.9)})
        EXPECT_TRUE(IsPostcardSize(mm)) << mm.width() << "x" << mm.height();
    for (const QSizeF mm : {QSizeF(86.4, 42.3), QSizeF(210, 297), QSizeF(90, 205), QSizeF(105, 148)})
        EXPECT_FALSE(IsPostcardSize(mm)) << mm.width() << "x" << mm.height();
}

TEST(MergeDialogGroups, AreReadAgainWhenTheAddressDataChangesKeepingTheChoice)
{
    QTemporaryDir dir;
    // No address data when the dialog is made: only the CSV entry.
    MergePrintDialog dialog(nullptr, QString(), dir.filePath("sheets.txt"));
    auto* groups = Child<QComboBox>(&dialog, "ComboG");
    auto* records = Child<QListWidget>(&dialog, "FileG");
    EXPECT_EQ(groups->count(), 1);

    const auto show = [&](const std::function<void()>& act) {
        ModalAnswer answer(&dialog, [&] {
            act();
            dialog.close();
        });
        dialog.Run();
        EXPECT_TRUE(answer.Shown());
    };
    // Copied into place while the program runs.
    const QString root = test::WriteAddressBook(dir.filePath("book"), 1, {"友人", "仕事"},
        {{0, "a.txt", "安藤 一"}, {1, "■佐藤.txt", "佐藤 次郎"}, {1, "■山田.txt", "山田 太郎"}});
    dialog.SetAddressDataRoot(root);
    show([&] {
        EXPECT_EQ(test::Text(groups), QStringLiteral("仕事"));
        EXPECT_EQ(groups->count(), 3);
        EXPECT_EQ(ListItems(records), (QStringList{"■佐藤", "■山田"}));
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, records->visualItemRect(records->item(1)).center());
    });
    EXPECT_EQ(dialog.SelectedEntry(), 1);

    // A group put in front: 仕事 is now the third and stays chosen, with its record; a record
    // added meanwhile shows too.
    QThread::msleep(20);   // a new modification time
    ASSERT_TRUE(WriteTextFile(root + "Add_Data/addex.ini", {"0", "家族", "友人", "仕事"}));
    QDir().rename(root + "Add_Data/Gro1", root + "Add_Data/Gro2");
    QDir().rename(root + "Add_Data/Gro0", root + "Add_Data/Gro1");
    ASSERT_TRUE(WriteTextFile(root + "Add_Data/Gro2/■伊藤.txt", test::AddressRecord("100-0003", "東京都", "伊藤 三郎")));
    show([&] {
        EXPECT_EQ(groups->count(), 4);
        EXPECT_EQ(groups->currentIndex(), 2);
        EXPECT_EQ(test::Text(groups), QStringLiteral("仕事"));
        EXPECT_EQ(ListItems(records), (QStringList{"■伊藤", "■佐藤", "■山田"}));
        EXPECT_EQ(dialog.SelectedEntry(), 2);
        EXPECT_EQ(dialog.Source()->DisplayName(2), QStringLiteral("■山田.txt"));
    });

    // The chosen group gone: the file's own choice.
    ASSERT_TRUE(WriteTextFile(root + "Add_Data/addex.ini", {"0", "家族", "友人"}));
    show([&] {
        EXPECT_EQ(groups->count(), 3);
        EXPECT_EQ(test::Text(groups), QStringLiteral("家族"));
    });
}

TEST(MergeDialogLooks, TheRecordListUsesTheDialogsFont)
{
    QTemporaryDir dir;
    MergePrintDialog dialog(nullptr, QString(), dir.filePath("sheets.txt"));
    auto* records = Child<QListWidget>(&dialog, "FileG");
    EXPECT_EQ(records->font().pointSizeF(), dialog.font().pointSizeF());
    EXPECT_EQ(records->font().pixelSize(), dialog.font().pixelSize());
}

} // namespace
} // namespace kavrel
