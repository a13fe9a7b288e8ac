#include "print/ui/mergedialog.h"

#include "common/message.h"
#include "common/ui/messagebox.h"
#include "address/addressreader.h"
#include "address/csvaddress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace kavrel {

namespace {

constexpr int kScreenMargin = 480 / 15;   // 480 twips from the screen's left and top edges

} // namespace

MergePrintDialog::MergePrintDialog(QWidget* parent, const QString& addressDataRoot)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , root_(addressDataRoot)
{
    setObjectName(QStringLiteral("FormPelno"));
    setWindowTitle(kMergeDialogCaption);
    setModal(true);
    Build();

    // LoadAddressGroups: once per run.
    AddressGroups groups;
    if (!root_.isEmpty())
        groups = LoadAddressGroups(root_);
    groupCount_ = static_cast<int>(groups.Names.size());
    groups_->addItems(groups.Names);
    groups_->addItem(kCsvSourceEntry);
    groups_->setCurrentIndex(-1);
    if (groups.Selected >= 0)
        ChooseGroup(groups.Selected);
}

MergePrintDialog::~MergePrintDialog() = default;

namespace {
AddressBookOpener addressBookOpener = nullptr;
} // namespace

void SetAddressBookOpener(AddressBookOpener opener)
{
    addressBookOpener = opener;
}

void MergePrintDialog::Build()
{
    groups_ = new QComboBox(this);
    groups_->setObjectName(QStringLiteral("ComboG"));
    groups_->setEditable(false);
    groups_->setMinimumWidth(220);
    auto* groupLabel = new QLabel(QStringLiteral("グループ"), this);
    groupLabel->setBuddy(groups_);

    csvLabel_ = new QLabel(this);
    csvLabel_->setObjectName(QStringLiteral("LabelCsv"));
    csvLabel_->setWordWrap(true);
    csvLabel_->hide();

    records_ = new QListWidget(this);
    records_->setObjectName(QStringLiteral("FileG"));
    records_->setSelectionMode(QAbstractItemView::SingleSelection);
    records_->setFixedSize(320, 280);

    one_ = new QPushButton(QStringLiteral("選択したデータのみを差し込み印刷"), this);
    one_->setObjectName(QStringLiteral("Command1_0"));
    all_ = new QPushButton(QStringLiteral("■全部を連続差し込み印刷"), this);
    all_->setObjectName(QStringLiteral("Command1_1"));
    // Enter prints nothing by itself.
    for (QPushButton* b : {one_, all_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    honorific_ = new QCheckBox(QStringLiteral("氏名に敬称を付加する"), this);
    honorific_->setObjectName(QStringLiteral("CheckKeisyou"));
    honorific_->setChecked(true);

    result_ = new QLabel(QString::number(kMergeResultCancel), this);
    result_->setObjectName(QStringLiteral("LabelRet"));
    result_->hide();

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(groupLabel);
    groupRow->addWidget(groups_, 1);
    if (addressBookOpener) {
        auto* book = new QPushButton(QStringLiteral("住所録…"), this);
        book->setObjectName(QStringLiteral("AddressBook"));
        book->setAutoDefault(false);
        groupRow->addWidget(book);
        connect(book, &QPushButton::clicked, this, [this] { addressBookOpener(this, [this] { RefreshAddressData(); }); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groupRow);
    layout->addWidget(csvLabel_);
    layout->addWidget(records_);
    layout->addWidget(honorific_);
    layout->addWidget(one_);
    layout->addWidget(all_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(groups_, &QComboBox::activated, this, &MergePrintDialog::SourceChosen);
    connect(one_, &QPushButton::clicked, this, &MergePrintDialog::PrintSelected);
    connect(all_, &QPushButton::clicked, this, [this] { Finish(kMergeResultAll); });
}

int MergePrintDialog::Run()
{
    ReloadChangedCsv();
    result_->setText(QString::number(kMergeResultCancel));
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().topLeft() + QPoint(kScreenMargin, kScreenMargin));
    exec();
    return Result();
}

int MergePrintDialog::Result() const
{
    return result_->text().toInt();
}

bool MergePrintDialog::Honorific() const
{
    return honorific_->isChecked();
}

int MergePrintDialog::SelectedEntry() const
{
    // Selected, not merely current: a list that only has the keyboard focus has chosen nothing.
    const QList<QListWidgetItem*> selected = records_->selectedItems();
    return selected.isEmpty() ? -1 : records_->row(selected.first());
}

std::vector<int> MergePrintDialog::Entries(int mode) const
{
    if (!source_)
        return {};
    if (mode == kMergeResultAll)
        return MarkedEntries(*source_);
    const int selected = SelectedEntry();
    if (mode == kMergeResultOne && selected >= 0)
        return {selected};
    return {};
}

void MergePrintDialog::SourceChosen(int index)
{
    ChooseGroup(index);
}

void MergePrintDialog::ChooseGroup(int position)
{
    if (position == groupCount_) {
        ChooseCsvFile();
        return;
    }
    usingCsv_ = false;
    csvLabel_->hide();
    if (position < 0 || position > groupCount_) {
        groupShown_ = -1;
        groups_->setCurrentIndex(-1);
        ShowSource(nullptr);
        return;
    }
    groupShown_ = position;
    groups_->setCurrentIndex(position);
    ShowSource(std::make_unique<AddressGroupSource>(GroupFolder(root_, position)));
}

void MergePrintDialog::RefreshAddressData()
{
    if (root_.isEmpty())
        return;
    const int selected = SelectedEntry();
    const QString selectedName = selected >= 0 ? records_->item(selected)->text() : QString();
    const AddressGroups groups = LoadAddressGroups(root_);
    {
        const QSignalBlocker block(groups_);
        groups_->clear();
        groups_->addItems(groups.Names);
        groups_->addItem(kCsvSourceEntry);
    }
    groupCount_ = static_cast<int>(groups.Names.size());
    if (usingCsv_) {
        groups_->setCurrentIndex(groupCount_);
        return;
    }
    ChooseGroup(groupShown_ < groupCount_ ? groupShown_ : -1);
    const QList<QListWidgetItem*> same = records_->findItems(selectedName, Qt::MatchExactly);
    if (!selectedName.isEmpty() && !same.isEmpty())
        records_->setCurrentItem(same.first());
}

void MergePrintDialog::ChooseCsvFile()
{
    const QString start = csvPath_.isEmpty() ? QDir::homePath() : QFileInfo(csvPath_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("CSVファイルを開く"), start,
        QStringLiteral("CSVファイル (*.csv *.tsv *.txt);;すべてのファイル (*)"));
    if (path.isEmpty() || !OpenCsvFile(path))
        ShowCurrentChoice();
}

bool MergePrintDialog::OpenCsvFile(const QString& path)
{
    CsvAddressBook book = ReadCsvAddresses(path, kMergeTextLimit);
    if (!book.Ok) {
        ShowMessage(this,
            Notice(MessageIcon::Warning, kMergeDialogCaption,
                TwoLines(QStringLiteral("CSVファイルを読み込めません"), book.Error)));
        return false;
    }
    const QFileInfo info(path);
    csvPath_ = info.absoluteFilePath();
    csvModified_ = info.lastModified();
    csvSize_ = info.size();
    usingCsv_ = true;
    QString note = QStringLiteral("CSV: ") + info.fileName();
    // Said once per file, where the user looks before printing.
    if (!book.UnknownColumns.isEmpty())
        note += QStringLiteral("\n使わない列: ") + book.UnknownColumns.join(QStringLiteral("、"));
    csvLabel_->setText(note);
    csvLabel_->show();
    groups_->setCurrentIndex(groupCount_);
    ShowSource(std::make_unique<CsvSource>(std::move(book)));
    return true;
}

void MergePrintDialog::ShowCurrentChoice()
{
    groups_->setCurrentIndex(usingCsv_ ? groupCount_ : groupShown_);
}

void MergePrintDialog::ShowSource(std::unique_ptr<MergeSource> source)
{
    source_ = std::move(source);
    records_->clear();
    if (!source_)
        return;
    QStringList names;
    names.reserve(source_->Count());
    for (int i = 0; i < source_->Count(); ++i)
        names << source_->DisplayName(i);
    records_->addItems(names);
}

void MergePrintDialog::ReloadChangedCsv()
{
    // The file may have been saved again from the spreadsheet since it was chosen.
    if (!usingCsv_)
        return;
    const QFileInfo info(csvPath_);
    if (info.exists() && info.lastModified() == csvModified_ && info.size() == csvSize_)
        return;
    const int selected = SelectedEntry();
    if (!OpenCsvFile(csvPath_))
        return;
    if (selected >= 0 && selected < records_->count())
        records_->setCurrentRow(selected);
}

void MergePrintDialog::PrintSelected()
{
    if (SelectedEntry() < 0) {
        ShowMessage(this, Notice(MessageIcon::Warning, kMergeDialogCaption, kNoRecordChosenMessage));
        return;
    }
    Finish(kMergeResultOne);
}

void MergePrintDialog::Finish(int result)
{
    result_->setText(QString::number(result));
    hide();
    setResult(result == kMergeResultCancel ? Rejected : Accepted);
}

void MergePrintDialog::reject()
{
    // Escape cancels like the window's close box.
    Finish(kMergeResultCancel);
}

void MergePrintDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window only hides it, as a cancel.
    event->ignore();
    Finish(kMergeResultCancel);
}

} // namespace kavrel
