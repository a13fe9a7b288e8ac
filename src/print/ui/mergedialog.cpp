/*
 * Runs the merge-print dialog. The user picks a source of address records, either a group folder
 * under root_ or a CSV file, optionally a year's card selection and a label sheet, then presses
 * one of two print buttons. The dialog itself prints nothing. Finish stores the chosen mode as
 * text in the hidden result_ label and hides the window, and Run returns that number; Entries,
 * Labels and Honorific are read from the dialog afterwards. source_ holds the records listed in
 * records_, and ShowSource replaces it whole on each change of group or file. Because the dialog
 * is shown again and again, Run rechecks the group files, the CSV file and the address session
 * before each showing.
 */
#include "print/ui/mergedialog.h"

#include "common/message.h"
#include "common/recentfolders.h"
#include "common/ui/messagebox.h"
#include "address/addressreader.h"
#include "address/historyfile.h"
#include "address/csvaddress.h"
#include "print/ui/labelsheetsdialog.h"
#include "print/ui/labelsheetview.h"
#include "print/ui/senderpicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace kavrel {

namespace {

// Integer division gives 32 pixels, the offset Run uses from the screen's top-left.
constexpr int kScreenMargin = 480 / 15;   // 480 twips from the screen's left and top edges
constexpr int kMaxLabelCopies = 999;

// What the group list files are now: changed files give another stamp.
QString GroupFilesStamp(const QString& root)
{
    QString stamp;
    // Each of the two files adds its modification time in milliseconds and its size, or "-" when
    // it is missing, giving for instance "T:S;-;" when only addex.ini exists. RefreshGroups
    // compares stamps to decide whether to reread the groups.
    for (const char* name : {"Add_Data/addex.ini", "Add_Data/add.ini"}) {
        const QFileInfo info(root + QLatin1String(name));
        stamp += info.exists() ? QStringLiteral("%1:%2;").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size())
                               : QStringLiteral("-;");
    }
    return stamp;
}

} // namespace

MergePrintDialog::MergePrintDialog(QWidget* parent, const QString& addressDataRoot, const QString& labelSheetsPath,
    const QString& labelRunsPath)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , root_(addressDataRoot)
    , labelSheetsPath_(labelSheetsPath)
    , labelRuns_(labelRunsPath)
{
    setObjectName(QStringLiteral("FormPelno"));
    setWindowTitle(kMergeDialogCaption);
    setModal(true);
    Build();
    // Label sheets are loaded first, with none kept. The CSV entry is added before the groups are:
    // RefreshAddressData inserts the group names in front of it, so it stays last and its index
    // equals groupCount_.
    LoadLabelSheets(QString());
    groups_->addItem(kCsvSourceEntry);
    // No group is current until RefreshAddressData picks one.
    groups_->setCurrentIndex(-1);
    RefreshAddressData();
}

MergePrintDialog::~MergePrintDialog() = default;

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
    // The dialog's own font and size: item views may get a smaller one from the platform.
    records_->setFont(font());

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
    sender_ = new SenderPicker(this);

    // result_ starts at cancel, so closing without pressing a print button returns
    // kMergeResultCancel. Run resets it at each showing.
    result_ = new QLabel(QString::number(kMergeResultCancel), this);
    result_->setObjectName(QStringLiteral("LabelRet"));
    result_->hide();

    groupRow_ = new QHBoxLayout;
    groupRow_->addWidget(groupLabel);
    groupRow_->addWidget(groups_, 1);
    addressBook_ = new QPushButton(QStringLiteral("住所録…"), this);
    addressBook_->setObjectName(QStringLiteral("AddressBook"));
    addressBook_->setAutoDefault(false);
    addressBook_->hide();
    groupRow_->addWidget(addressBook_);
    // The opener gets a callback that rereads the address data. ListenToBook runs afterwards to
    // connect to the session for root_ if it has changed.
    connect(addressBook_, &QPushButton::clicked, this, [this] {
        if (openAddressBook_) {
            openAddressBook_(this, [this] { RefreshAddressData(); });
            ListenToBook();
        }
    });

    auto* left = new QVBoxLayout;
    left->addLayout(groupRow_);
    left->addWidget(csvLabel_);
    left->addWidget(records_);
    left->addWidget(honorific_);
    left->addWidget(sender_);
    left->addWidget(BuildCardBox());
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(BuildLabelBox(), 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(one_);
    layout->addWidget(all_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only on the user's pick, and also when the same entry is picked again.
    // Picking the CSV entry again therefore reopens the file dialog, and index changes made from
    // code do not land here.
    connect(groups_, &QComboBox::activated, this, &MergePrintDialog::SourceChosen);
    connect(one_, &QPushButton::clicked, this, &MergePrintDialog::PrintSelected);
    // ■全部 settles the address book first; if settling is refused the dialog stays open.
    connect(all_, &QPushButton::clicked, this, [this] {
        if (SettleBook())
            Finish(kMergeResultAll);
    });
}

QWidget* MergePrintDialog::BuildCardBox()
{
    // While the box is unchecked, CardYearRun is empty and ■全部 prints the marked records. Each
    // control change below recomputes the note.
    cardBox_ = new QGroupBox(QStringLiteral("年賀状の年で選ぶ"), this);
    cardBox_->setObjectName(QStringLiteral("FrameCardYear"));
    cardBox_->setCheckable(true);
    cardBox_->setChecked(false);
    cardBox_->setToolTip(QStringLiteral("■全部の印刷で、その年の出・受・喪からデータを選び、印刷したデータに「出」を記録します"));
    cardYear_ = new QSpinBox(cardBox_);
    cardYear_->setObjectName(QStringLiteral("SpinCardYear"));
    cardYear_->setRange(kFirstCardYear, kLastCardYear);
    cardYear_->setValue(CurrentCardYear());
    cardYear_->setSuffix(QStringLiteral("年"));
    cardYear_->setAccessibleName(QStringLiteral("年賀状の年"));
    cardChoice_ = new QComboBox(cardBox_);
    cardChoice_->setObjectName(QStringLiteral("ComboCardChoice"));
    cardChoice_->setAccessibleName(QStringLiteral("印刷するデータ"));
    cardChoice_->addItem(QStringLiteral("■の付いたもの"), static_cast<int>(CardChoice::Marked));
    cardChoice_->addItem(QStringLiteral("まだ出していない"), static_cast<int>(CardChoice::Unsent));
    cardChoice_->addItem(QStringLiteral("返礼（受があって出がない）"), static_cast<int>(CardChoice::Reply));
    cardChoice_->addItem(QStringLiteral("喪中のみ"), static_cast<int>(CardChoice::MourningOnly));
    withoutMourning_ = new QCheckBox(QStringLiteral("喪中を除く"), cardBox_);
    withoutMourning_->setObjectName(QStringLiteral("CheckWithoutMourning"));
    withoutMourning_->setChecked(true);
    cardNote_ = new QLabel(cardBox_);
    cardNote_->setObjectName(QStringLiteral("LabelCardNote"));
    cardNote_->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->addWidget(cardYear_);
    row->addWidget(cardChoice_, 1);
    auto* box = new QVBoxLayout(cardBox_);
    box->addLayout(row);
    box->addWidget(withoutMourning_);
    box->addWidget(cardNote_);

    connect(cardBox_, &QGroupBox::toggled, this, &MergePrintDialog::ShowCardNote);
    connect(cardYear_, &QSpinBox::valueChanged, this, &MergePrintDialog::ShowCardNote);
    connect(cardChoice_, &QComboBox::currentIndexChanged, this, &MergePrintDialog::ShowCardNote);
    connect(withoutMourning_, &QCheckBox::toggled, this, &MergePrintDialog::ShowCardNote);
    return cardBox_;
}

std::optional<MergePrintDialog::CardRun> MergePrintDialog::CardYearRun() const
{
    // A card run exists only with the box checked and a group folder shown. A CSV source, or no
    // source, gives nullopt even when the box is ticked.
    if (!cardBox_->isChecked() || usingCsv_ || !dynamic_cast<const AddressGroupSource*>(source_.get()))
        return std::nullopt;
    CardRun run;
    run.Year = cardYear_->value();
    run.Choice = static_cast<CardChoice>(cardChoice_->currentData().toInt());
    run.IncludeMourning = !withoutMourning_->isChecked();
    return run;
}

void MergePrintDialog::SetCardYearRun(std::optional<CardRun> run)
{
    cardBox_->setChecked(run.has_value());
    if (!run)
        return;
    cardYear_->setValue(run->Year);
    // findData returns -1 for a choice not in the combo; max turns that into the first entry.
    cardChoice_->setCurrentIndex(std::max(0, cardChoice_->findData(static_cast<int>(run->Choice))));
    withoutMourning_->setChecked(!run->IncludeMourning);
}

CardSelection MergePrintDialog::CardSelectionNow() const
{
    const auto run = CardYearRun();
    const auto* group = dynamic_cast<const AddressGroupSource*>(source_.get());
    if (!run || !group)
        return {};
    // Without its history nothing is known of 喪: nothing is taken rather than every record.
    bool ok = false;
    const CardHistory history = ReadCardHistory(group->Folder(), &ok);
    if (!ok)
        return {};
    return SelectForCardYear(*group, history, run->Year, run->Choice, run->IncludeMourning);
}

// "3件を印刷します。喪中のため1件を除きました": what ■全部 will do, said before it is pressed.
void MergePrintDialog::ShowCardNote()
{
    // Guards calls made before BuildCardBox has created the note.
    if (!cardNote_)
        return;
    // The whole box is hidden for a CSV source, since CardYearRun ignores it there.
    cardBox_->setVisible(!usingCsv_);
    // 喪中を除く has no meaning when only 喪中 is chosen, so it is disabled then.
    withoutMourning_->setEnabled(cardChoice_->currentData().toInt() != static_cast<int>(CardChoice::MourningOnly));
    if (!CardYearRun()) {
        cardNote_->clear();
        cardNote_->hide();
        return;
    }
    const auto* group = dynamic_cast<const AddressGroupSource*>(source_.get());
    bool readable = false;
    // The history is read here only to tell an unreadable file from an empty selection;
    // CardSelectionNow reads it again.
    ReadCardHistory(group->Folder(), &readable);
    if (!readable) {
        cardNote_->setText(QStringLiteral("%1/%2 を読めません").arg(group->Folder(), kCardHistoryFile));
        cardNote_->show();
        return;
    }
    const CardSelection selection = CardSelectionNow();
    QString text = QStringLiteral("%1件を印刷します").arg(selection.Entries.size());
    if (const QString left = LeftOutText(selection); !left.isEmpty())
        text += QStringLiteral("。") + left;
    cardNote_->setText(text);
    cardNote_->show();
}

QWidget* MergePrintDialog::BuildLabelBox()
{
    labelBox_ = new QGroupBox(QStringLiteral("ラベル用紙"), this);
    labelBox_->setObjectName(QStringLiteral("FrameLabels"));
    sheetList_ = new QComboBox(labelBox_);
    sheetList_->setObjectName(QStringLiteral("ComboSheet"));
    sheetList_->setMinimumWidth(230);
    // The sheets sold are many: found by what the pack says.
    findSheet_ = new QLineEdit(labelBox_);
    findSheet_->setObjectName(QStringLiteral("TextFindSheet"));
    findSheet_->setPlaceholderText(QStringLiteral("品番・面数・大きさで探す（L7651、65面、66x33.9）"));
    findSheet_->setClearButtonEnabled(true);
    findNote_ = new QLabel(labelBox_);
    findNote_->setObjectName(QStringLiteral("LabelFindSheet"));
    findNote_->setStyleSheet(QStringLiteral("color: #c00000;"));
    findNote_->hide();
    editSheets_ = new QPushButton(QStringLiteral("登録…"), labelBox_);
    editSheets_->setObjectName(QStringLiteral("CommandEditSheets"));
    editSheets_->setToolTip(QStringLiteral("自分のラベル用紙を追加・変更・削除します"));
    editSheets_->setAutoDefault(false);
    start_ = new QSpinBox(labelBox_);
    start_->setObjectName(QStringLiteral("SpinStart"));
    // The range stays 1..1 until LabelSheetChosen sets it to the chosen sheet's label count.
    start_->setRange(1, 1);
    labelCopies_ = new QSpinBox(labelBox_);
    labelCopies_->setObjectName(QStringLiteral("SpinLabelCopies"));
    labelCopies_->setRange(1, kMaxLabelCopies);
    labelCopies_->setSuffix(QStringLiteral(" 枚"));
    outline_ = new QCheckBox(QStringLiteral("枠線を印刷"), labelBox_);
    outline_->setObjectName(QStringLiteral("CheckOutline"));
    outline_->setToolTip(QStringLiteral("ラベルの輪郭を細い線で印刷します（普通紙での試し刷りに）"));
    sheetView_ = new LabelSheetView(labelBox_);
    sheetView_->setFixedSize(150, 200);
    sizeNote_ = new QLabel(labelBox_);
    sizeNote_->setObjectName(QStringLiteral("LabelSizeNote"));
    sizeNote_->setWordWrap(true);
    sizeNote_->setMaximumWidth(300);
    sizeNote_->setStyleSheet(QStringLiteral("color: #c00000;"));
    sizeNote_->hide();

    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(sheetList_, 1);
    sheetRow->addWidget(editSheets_);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("開始位置"), labelBox_), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("1件の枚数"), labelBox_), 1, 0);
    grid->addWidget(labelCopies_, 1, 1);
    grid->addWidget(outline_, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(grid);
    body->addWidget(sheetView_);
    auto* box = new QVBoxLayout(labelBox_);
    box->addWidget(findSheet_);
    box->addWidget(findNote_);
    box->addLayout(sheetRow);
    box->addLayout(body);
    box->addWidget(sizeNote_);

    connect(sheetList_, &QComboBox::currentIndexChanged, this, &MergePrintDialog::LabelSheetChosen);
    connect(editSheets_, &QPushButton::clicked, this, &MergePrintDialog::EditLabelSheets);
    connect(findSheet_, &QLineEdit::textEdited, this, &MergePrintDialog::FindLabelSheet);
    // Start and the picture are wired both ways. The spin box moves the marked label, and a click
    // on the picture sets the spin box. setValue with an unchanged value emits nothing, and
    // SetStart emits nothing, so the pair does not loop.
    connect(start_, &QSpinBox::valueChanged, sheetView_, &LabelSheetView::SetStart);
    connect(sheetView_, &LabelSheetView::StartChosen, start_, &QSpinBox::setValue);
    return labelBox_;
}

void MergePrintDialog::LoadLabelSheets(const QString& keep)
{
    // Rereads the user's sheets from their file and rebuilds the combo. Entry 0 is
    // kNoLabelSheetEntry, so combo entry i + 1 is sheets_[i]. keep names the sheet to reselect;
    // when it is gone, the choice falls back to entry 0.
    const UserLabelSheets users = ReadUserLabelSheets(labelSheetsPath_);
    sheets_ = AllLabelSheets(users);
    const QSignalBlocker block(sheetList_);
    sheetList_->clear();
    sheetList_->addItem(kNoLabelSheetEntry);
    int chosen = 0;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        sheetList_->addItem(sheets_[i].Name);
        if (!sheets_[i].Parts.isEmpty())
            sheetList_->setItemData(static_cast<int>(i) + 1,
                QStringLiteral("品番 ") + sheets_[i].Parts.join(QStringLiteral("、")), Qt::ToolTipRole);
        if (sheets_[i].Name == keep)
            chosen = static_cast<int>(i) + 1;
    }
    // Signals are blocked while the combo is refilled, so LabelSheetChosen is called once, by
    // hand.
    sheetList_->setCurrentIndex(chosen);
    LabelSheetChosen();
}

void MergePrintDialog::ChooseLabelSheet(int entry)
{
    sheetList_->setCurrentIndex(entry);
}

void MergePrintDialog::FindLabelSheet(const QString& query)
{
    // The first sheet that fits is chosen as the list would choose it.
    const bool asked = !query.trimmed().isEmpty();
    const std::vector<LabelSheet> found = asked ? SearchLabelSheets(query, sheets_) : std::vector<LabelSheet>();
    // An empty query hides the note and leaves the current choice as it is. The text is set every
    // time but shown only when a non-empty query finds nothing.
    findNote_->setVisible(asked && found.empty());
    findNote_->setText(QStringLiteral("「%1」に合うラベル用紙はありません").arg(query.trimmed()));
    if (found.empty())
        return;
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].Name == found.front().Name) {
            sheetList_->setCurrentIndex(static_cast<int>(i) + 1);
            return;
        }
}

void MergePrintDialog::LabelSheetChosen()
{
    const int entry = sheetList_->currentIndex();
    // Entry 0 (no sheet) or -1 disables the label controls, clears the preview and hides the size
    // note.
    const bool chosen = entry >= 1 && entry <= static_cast<int>(sheets_.size());
    for (QWidget* w : std::initializer_list<QWidget*>{start_, labelCopies_, outline_, sheetView_})
        w->setEnabled(chosen);
    if (!chosen) {
        sheetView_->SetSheet(std::nullopt);
        sizeNote_->hide();
        sizeNote_->clear();
        return;
    }
    const LabelSheet& sheet = sheets_[static_cast<size_t>(entry - 1)];
    // The range follows the chosen sheet, so QSpinBox clamps a start kept from a bigger sheet:
    // start 30 on a 24-label sheet becomes 24.
    start_->setRange(1, sheet.Count());
    sheetView_->SetSheet(sheet);
    // Pushed by hand because the spin box emits nothing when its value did not change.
    sheetView_->SetStart(start_->value());
    // The size note is asked for only when the template's size is known and not empty.
    const auto note = templateMm_.isValid() && !templateMm_.isEmpty()
        ? TemplateSizeNote(sheet, templateMm_.width(), templateMm_.height())
        : std::nullopt;
    sizeNote_->setText(note.value_or(QString()));
    sizeNote_->setVisible(note.has_value());
}

void MergePrintDialog::SetAddressBookOpener(AddressBookOpener opener)
{
    openAddressBook_ = std::move(opener);
    // The 住所録 button shows only while an opener is set; an empty function hides it.
    addressBook_->setVisible(static_cast<bool>(openAddressBook_));
}

void MergePrintDialog::SetTemplateSize(QSizeF mm)
{
    templateMm_ = mm;
    LabelSheetChosen();
}

void MergePrintDialog::SetTemplate(const QString& path, QSizeF mm)
{
    // For the same template path only the size is updated and the chosen sheet stays. For another
    // template, the sheet last remembered for it in labelRuns_ is chosen. A postcard-size
    // template, or a remembered sheet no longer in the list, gets entry 0.
    const bool another = !templatePath_ || *templatePath_ != path;
    templatePath_ = path;
    if (!another) {
        SetTemplateSize(mm);
        return;
    }
    templateMm_ = mm;
    int entry = 0;
    if (const auto sheet = labelRuns_.SheetFor(path); sheet && !IsPostcardSize(mm))
        for (size_t i = 0; i < sheets_.size(); ++i)
            if (sheets_[i].Name == *sheet)
                entry = static_cast<int>(i) + 1;
    // When the index does not change, currentIndexChanged would not fire, so LabelSheetChosen is
    // called directly to refresh the size note.
    if (sheetList_->currentIndex() != entry)
        sheetList_->setCurrentIndex(entry);
    else
        LabelSheetChosen();
}

void MergePrintDialog::RememberRun()
{
    // With no template set nothing is recorded. Otherwise the current template is recorded with
    // the name of the sheet used, or with nothing when printing without a sheet.
    if (!templatePath_)
        return;
    const std::optional<LabelRun> run = Labels();
    // Not being able to write it costs only the next run's starting choice.
    labelRuns_.Remember(*templatePath_, run ? std::optional<QString>(run->Sheet.Name) : std::nullopt);
}

std::optional<LabelRun> MergePrintDialog::Labels() const
{
    const int entry = sheetList_->currentIndex();
    // Only a real sheet entry gives a run. The sheet is copied into it, so reloading sheets_ later
    // does not change a run already taken.
    if (entry < 1 || entry > static_cast<int>(sheets_.size()))
        return std::nullopt;
    LabelRun run;
    run.Sheet = sheets_[static_cast<size_t>(entry - 1)];
    run.Start = start_->value();
    run.Copies = labelCopies_->value();
    run.Outline = outline_->isChecked();
    return run;
}

QString MergePrintDialog::SizeNote() const
{
    return sizeNote_->text();
}

void MergePrintDialog::EditLabelSheets()
{
    // The editor starts from the sheet chosen now. Afterwards the combo is rebuilt from the file
    // and that sheet is reselected by name; if it was renamed or deleted in the editor, the choice
    // falls back to no sheet.
    const std::optional<LabelRun> chosen = Labels();
    LabelSheetsDialog editor(this, labelSheetsPath_, chosen ? std::optional<LabelSheet>(chosen->Sheet) : std::nullopt);
    editor.exec();
    LoadLabelSheets(chosen ? chosen->Sheet.Name : QString());
}

void MergePrintDialog::SetAddressDataRoot(const QString& root)
{
    // Only records the root. The groups are reread at the next Run, when RefreshGroups sees root_
    // differ from groupsReadFrom_.
    root_ = root;
}

void MergePrintDialog::RefreshGroups()
{
    // A different root, or changed group files, rereads everything. Otherwise, if a group is
    // shown, only its records are reread, and the selected record is kept by name.
    if (root_ != groupsReadFrom_ || (!root_.isEmpty() && GroupFilesStamp(root_) != groupsStamp_))
        RefreshAddressData();
    else if (!usingCsv_ && groupShown_ >= 0)
        ListGroupRecords(SelectedEntry() >= 0 && source_ ? source_->DisplayName(SelectedEntry()) : QString());
}

void MergePrintDialog::RefreshAddressData()
{
    // The shown group and record are remembered by name before rereading, so they are found again
    // even if their positions moved.
    const QString keptGroup = groupShown_ >= 0 ? groups_->itemText(groupShown_) : QString();
    const QString keptRecord =
        !usingCsv_ && source_ && SelectedEntry() >= 0 ? source_->DisplayName(SelectedEntry()) : QString();
    AddressGroups groups;
    if (!root_.isEmpty())
        groups = LoadAddressGroups(root_);
    groupsReadFrom_ = root_;
    sender_->SetAddressDataRoot(root_);
    groupsStamp_ = root_.isEmpty() ? QString() : GroupFilesStamp(root_);
    {
        const QSignalBlocker block(groups_);
        // The CSV entry stays last.
        while (groups_->count() > 1)
            groups_->removeItem(0);
        groups_->insertItems(0, groups.Names);
    }
    groupCount_ = static_cast<int>(groups.Names.size());
    int position = keptGroup.isEmpty() ? -1 : static_cast<int>(groups.Names.indexOf(keptGroup));
    // When the kept group is gone, the position LoadAddressGroups marks as selected is used.
    if (position < 0)
        position = groups.Selected;
    // With a CSV source the group position is only remembered, for when the user goes back; the
    // CSV records stay shown.
    if (usingCsv_) {
        groupShown_ = position;
        ShowCurrentChoice();
        return;
    }
    if (position >= 0 && position < groupCount_) {
        groupShown_ = position;
        groups_->setCurrentIndex(position);
        // The record is kept only if the same group came back; a fallback group starts with no
        // selection.
        ListGroupRecords(position == groups.Names.indexOf(keptGroup) ? keptRecord : QString());
    } else {
        groupShown_ = -1;
        groups_->setCurrentIndex(-1);
        ShowSource(nullptr);
    }
}

void MergePrintDialog::ListGroupRecords(const QString& keepSelected)
{
    ShowSource(std::make_unique<AddressGroupSource>(GroupFolder(root_, groupShown_)));
    if (keepSelected.isEmpty())
        return;
    // The static_cast holds because source_ was set to an AddressGroupSource just above. A record
    // that is gone leaves nothing selected.
    const int row = static_cast<AddressGroupSource*>(source_.get())->IndexOf(keepSelected);
    if (row >= 0)
        records_->setCurrentRow(row);
}

QString MergePrintDialog::ListName(int index) const
{
    QString name = source_->DisplayName(index);
    // A record's file name stays its key; the list shows the name alone.
    if (!usingCsv_ && name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

int MergePrintDialog::Run()
{
    // The session is connected first, so a change made through the book is heard. Then the group
    // files and the CSV file are rechecked, and result_ is reset so a value from the last showing
    // is not returned.
    ListenToBook();
    RefreshGroups();
    ReloadChangedCsv();
    sender_->SetAddressDataRoot(root_);
    result_->setText(QString::number(kMergeResultCancel));
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // The dialog is placed 32 px in from the top-left of its parent's screen, or of the primary
    // screen when it has no parent.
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
    // For ■全部 the records come from the card-year selection when a run is set, and otherwise from
    // the records marked in the source. For one, the selected record is taken, or nothing. Any
    // other mode, or no source, gives an empty list.
    if (mode == kMergeResultAll)
        return CardYearRun() ? CardSelectionNow().Entries : MarkedEntries(*source_);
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
    // Position groupCount_ is the CSV entry, which opens a file dialog instead of switching at
    // once; the previous source stays shown until a file is read.
    if (position == groupCount_) {
        ChooseCsvFile();
        return;
    }
    usingCsv_ = false;
    csvLabel_->hide();
    // -1 (nothing picked), or a position past the CSV entry, shows no source.
    if (position < 0 || position > groupCount_) {
        groupShown_ = -1;
        groups_->setCurrentIndex(-1);
        ShowSource(nullptr);
        return;
    }
    groupShown_ = position;
    groups_->setCurrentIndex(position);
    ListGroupRecords(QString());
}

void MergePrintDialog::ChooseCsvFile()
{
    const QString start = csvPath_.isEmpty() ? RecentFolder(FileDialogPlace::Csv) : QFileInfo(csvPath_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("CSVファイルを開く"), start,
        QStringLiteral("CSVファイル (*.csv *.tsv *.txt);;すべてのファイル (*)"));
    RememberFolder(FileDialogPlace::Csv, path);
    // A cancelled dialog gives an empty path. Either that or a file that fails to read puts the
    // combo back on the source still shown, since activated already moved it to the CSV entry.
    if (path.isEmpty() || !OpenCsvFile(path))
        ShowCurrentChoice();
}

bool MergePrintDialog::OpenCsvFile(const QString& path)
{
    CsvAddressBook book = ReadCsvAddresses(path, kMergeTextLimit);
    // On failure nothing changes, not even a CSV source shown before.
    if (!book.Ok) {
        ShowMessage(this,
            Notice(MessageIcon::Warning, kMergeDialogCaption,
                TwoLines(QStringLiteral("CSVファイルを読み込めません"), book.Error)));
        return false;
    }
    const QFileInfo info(path);
    csvPath_ = info.absoluteFilePath();
    // The file's time and size are kept so that ReloadChangedCsv can tell a later save.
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
    // The list is rebuilt whole from ListName; a null source leaves it empty. The card note is
    // recomputed either way, since it depends on the source.
    source_ = std::move(source);
    records_->clear();
    if (!source_) {
        ShowCardNote();
        return;
    }
    QStringList names;
    names.reserve(source_->Count());
    for (int i = 0; i < source_->Count(); ++i)
        names << ListName(i);
    records_->addItems(names);
    ShowCardNote();
}

void MergePrintDialog::ReloadChangedCsv()
{
    // The file may have been saved again from the spreadsheet since it was chosen.
    if (!usingCsv_)
        return;
    const QFileInfo info(csvPath_);
    // A file whose time and size both match is not reread. A missing file goes to OpenCsvFile,
    // which shows the read error and keeps the old records.
    if (info.exists() && info.lastModified() == csvModified_ && info.size() == csvSize_)
        return;
    const int selected = SelectedEntry();
    if (!OpenCsvFile(csvPath_))
        return;
    // The same row number is selected again if it still exists; it may now be a different record.
    if (selected >= 0 && selected < records_->count())
        records_->setCurrentRow(selected);
}

void MergePrintDialog::ListenToBook()
{
    // Follows the session for the current root. The old session is disconnected, so changes under
    // a previous root no longer refresh this dialog.
    AddressSession* session = AddressSession::ForRoot(root_);
    if (session == book_)
        return;
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = session;
    if (book_)
        connect(book_, &AddressSession::DataChanged, this, &MergePrintDialog::RefreshAddressData);
}

bool MergePrintDialog::SettleBook()
{
    // What the address book's form holds is saved (or the user decides) before it is printed.
    ListenToBook();
    // No session for the root means nothing to settle.
    if (!book_ || book_->Settle())
        return true;
    return false;
}

void MergePrintDialog::PrintSelected()
{
    if (!SettleBook())
        return;
    if (SelectedEntry() < 0) {
        ShowMessage(this, Notice(MessageIcon::Warning, kMergeDialogCaption, kNoRecordChosenMessage));
        return;
    }
    Finish(kMergeResultOne);
}

void MergePrintDialog::Finish(int result)
{
    // Hiding ends the exec() in Run, and Run returns the number in result_ rather than exec's own
    // value.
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
    // Finish sets the result and hides the window, as Escape does.
    Finish(kMergeResultCancel);
}

} // namespace kavrel
