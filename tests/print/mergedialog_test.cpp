#include "print/ui/mergedialog.h"

#include "print/mergefixtures.h"
#include "support/dialogdriving.h"
#include "support/messagerecorder.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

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
    // Ordinary files only, in ascending name order; nothing selected yet.
    QListWidget* records = Get<QListWidget>("FileG");
    EXPECT_EQ(Items(records), (QStringList{"■山田.txt", "■阿部.txt", "佐藤.txt"}));
    EXPECT_EQ(dialog->SelectedEntry(), -1);

    test::ChooseEntry(groups, 0);
    EXPECT_EQ(Items(records), (QStringList{"a.txt", "■b.txt"}));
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
    EXPECT_EQ(Items(records), (QStringList{"■山田.txt", "■阿部.txt", "佐藤.txt"}));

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
    EXPECT_EQ(Items(records), (QStringList{"a.txt", "■b.txt"}));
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
