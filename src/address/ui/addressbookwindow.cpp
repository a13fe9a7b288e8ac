#include "address/ui/addressbookwindow.h"

#include "address/addressexchange.h"
#include "address/addressreader.h"
#include "address/postcodebuilder.h"
#include "address/ui/recordlistmodel.h"
#include "common/message.h"
#include "common/outputfile.h"
#include "common/textfile.h"
#include "common/ui/messagebox.h"
#include "document/frametable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// A group name from a file name: its base name without controls, or "グループ1".
QString GroupNameFromFile(const QString& path)
{
    QString name = QFileInfo(path).completeBaseName().simplified();
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    name = name.left(40).trimmed();
    return name.isEmpty() ? QStringLiteral("グループ1") : name;
}

const QStringList kHonorifics = {QStringLiteral("様"), QStringLiteral("御中"), QStringLiteral("先生"),
    QStringLiteral("殿"), QStringLiteral("行"), QStringLiteral("なし")};

QString Caption(int field)
{
    const QString caption = MergeFieldCaptions()[field];
    return caption.mid(1, caption.size() - 2);
}

QString HyphenatedCode(const QString& digits)
{
    return digits.left(3) + u'-' + digits.mid(3);
}

QString AreaText(const PostcodeArea& area)
{
    QString text = HyphenatedCode(area.Code) + QStringLiteral("  ") + area.Address();
    if (!area.Note.isEmpty())
        text += u'（' + area.Note + u'）';
    return text;
}

} // namespace

// Deleting a record, undone by writing its bytes back.
class DeleteRecordCommand : public QUndoCommand {
public:
    DeleteRecordCommand(AddressBookWindow* window, int group, const QString& fileName, const QByteArray& bytes)
        : QUndoCommand(QStringLiteral("%1 の削除").arg(fileName))
        , window_(window)
        , group_(group)
        , fileName_(fileName)
        , bytes_(bytes)
    {
    }

    void undo() override
    {
        QString restored;
        if (window_->RestoreDeleted(fileName_, bytes_, group_, &restored))
            fileName_ = restored;
    }

    void redo() override
    {
        if (first_) {
            first_ = false;   // the window has deleted it already
            return;
        }
        window_->RemoveRecordFile(group_, fileName_, &bytes_);
    }

private:
    AddressBookWindow* window_;
    int group_;
    QString fileName_;
    QByteArray bytes_;
    bool first_ = true;
};

AddressBookWindow::AddressBookWindow(const QString& root, QWidget* parent)
    : QMainWindow(parent)
    , root_(root.endsWith(u'/') ? root : root + u'/')
    , indexPath_(DefaultPostcodeIndexPath())
{
    setWindowTitle(kAddressBookCaption);
    setObjectName(QStringLiteral("AddressBookWindow"));
    undo_ = new QUndoStack(this);
    Build();
    LoadDictionary();
    groups_ = ReadGroupList(root_);
    ReloadGroups(groups_.Names.isEmpty() ? -1 : std::min(groups_.Selected, static_cast<int>(groups_.Names.size()) - 1));
    resize(1100, 720);
}

AddressBookWindow::~AddressBookWindow() = default;

void AddressBookWindow::Build()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* splitter = new QSplitter(central);

    // Groups.
    auto* groupPane = new QWidget(splitter);
    auto* groupLayout = new QVBoxLayout(groupPane);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(new QLabel(QStringLiteral("グループ"), groupPane));
    emptyHint_ = new QLabel(QStringLiteral("グループがありません。「読み込み…」で CSV や vCard（スマートフォンの連絡先）を"
                                           "読み込むか、「追加」か「新規」で始めてください。"),
        groupPane);
    emptyHint_->setObjectName(QStringLiteral("EmptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->hide();
    groupLayout->addWidget(emptyHint_);
    groupList_ = new QListWidget(groupPane);
    groupList_->setObjectName(QStringLiteral("Groups"));
    groupLayout->addWidget(groupList_, 1);
    auto* groupButtons = new QHBoxLayout;
    const auto groupButton = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, groupPane);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        groupButtons->addWidget(b);
        return b;
    };
    QPushButton* addGroup = groupButton(QStringLiteral("追加"), "AddGroup", QStringLiteral("グループを追加"));
    QPushButton* renameGroup = groupButton(QStringLiteral("名前"), "RenameGroup", QStringLiteral("グループの名前を変更"));
    QPushButton* deleteGroup = groupButton(QStringLiteral("削除"), "DeleteGroup", QStringLiteral("グループを削除"));
    QPushButton* up = groupButton(QStringLiteral("▲"), "GroupUp", QStringLiteral("上へ"));
    QPushButton* down = groupButton(QStringLiteral("▼"), "GroupDown", QStringLiteral("下へ"));
    groupLayout->addLayout(groupButtons);

    // Records.
    auto* recordPane = new QWidget(splitter);
    auto* recordLayout = new QVBoxLayout(recordPane);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(recordPane);
    search_->setObjectName(QStringLiteral("Search"));
    search_->setPlaceholderText(QStringLiteral("検索（氏名・よみ・住所・郵便番号）"));
    search_->setClearButtonEnabled(true);
    recordLayout->addWidget(search_);
    model_ = new RecordListModel(this);
    view_ = new QTableView(recordPane);
    view_->setObjectName(QStringLiteral("Records"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    // Fixed row heights: a group of ten thousand records lists without measuring each row.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionResizeMode(RecordListModel::ColumnMark, QHeaderView::Fixed);
    view_->setColumnWidth(RecordListModel::ColumnMark, 28);
    view_->setColumnWidth(RecordListModel::ColumnName, 140);
    view_->setColumnWidth(RecordListModel::ColumnPostcode, 80);
    view_->horizontalHeader()->setStretchLastSection(true);
    recordLayout->addWidget(view_, 1);
    auto* recordButtons = new QHBoxLayout;
    const auto recordButton = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, recordPane);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        recordButtons->addWidget(b);
        return b;
    };
    QPushButton* newRecord = recordButton(QStringLiteral("新規"), "NewRecord");
    QPushButton* duplicate = recordButton(QStringLiteral("複製"), "DuplicateRecord");
    QPushButton* remove = recordButton(QStringLiteral("削除"), "DeleteRecord");
    QPushButton* undo = recordButton(QStringLiteral("元に戻す"), "Undo");
    undo->setEnabled(false);
    recordLayout->addLayout(recordButtons);

    // The form.
    auto* formSide = new QWidget(splitter);
    auto* formSideLayout = new QVBoxLayout(formSide);
    formSideLayout->setContentsMargins(0, 0, 0, 0);
    auto* formScroll = new QScrollArea(formSide);
    formScroll->setWidgetResizable(true);
    auto* formPane = new QWidget(formScroll);
    auto* form = new QFormLayout(formPane);
    layoutNote_ = new QLabel(formPane);
    layoutNote_->setObjectName(QStringLiteral("LayoutNote"));
    layoutNote_->setWordWrap(true);
    layoutNote_->hide();
    form->addRow(layoutNote_);
    for (int f = 0; f < FieldMemo; ++f) {
        edits_[static_cast<size_t>(f)] = new QLineEdit(formPane);
        edits_[static_cast<size_t>(f)]->setObjectName(QStringLiteral("Field%1").arg(f));
        // Named for screen readers: a form row that holds more than the field gives it no label.
        edits_[static_cast<size_t>(f)]->setAccessibleName(Caption(f));
    }
    const auto honorificBox = [&](const char* name) {
        auto* box = new QComboBox(formPane);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->addItems(kHonorifics);
        box->setMinimumContentsLength(4);
        return box;
    };
    honorific1_ = honorificBox("Honorific1");
    honorific2_ = honorificBox("Honorific2");
    offer_ = new QPushButton(formPane);
    offer_->setObjectName(QStringLiteral("PostcodeOffer"));
    offer_->setAutoDefault(false);
    offer_->hide();
    dictionaryStatus_ = new QLabel(formPane);
    dictionaryStatus_->setObjectName(QStringLiteral("DictionaryStatus"));
    dictionaryStatus_->setWordWrap(true);

    auto* postcodeRow = new QHBoxLayout;
    postcodeRow->addWidget(edits_[FieldPostalCode]);
    form->addRow(Caption(FieldPostalCode), postcodeRow);
    form->addRow(QString(), offer_);
    form->addRow(QString(), dictionaryStatus_);
    for (int f = FieldAddress1; f < FieldMemo; ++f) {
        if (f == FieldName1 || f == FieldName2) {
            auto* row = new QHBoxLayout;
            row->addWidget(edits_[static_cast<size_t>(f)], 1);
            row->addWidget(new QLabel(QStringLiteral("敬称"), formPane));
            row->addWidget(f == FieldName1 ? honorific1_ : honorific2_);
            form->addRow(Caption(f), row);
        } else {
            form->addRow(Caption(f), edits_[static_cast<size_t>(f)]);
        }
    }
    memo_ = new QPlainTextEdit(formPane);
    memo_->setObjectName(QStringLiteral("Field21"));
    memo_->setAccessibleName(Caption(FieldMemo));
    memo_->setTabChangesFocus(true);
    memo_->setMinimumHeight(90);
    form->addRow(Caption(FieldMemo), memo_);
    formScroll->setWidget(formPane);
    // Saving stays in reach however far the form is scrolled.
    auto* save = new QPushButton(QStringLiteral("保存"), formSide);
    save->setObjectName(QStringLiteral("SaveRecord"));
    save->setAutoDefault(false);
    formSideLayout->addWidget(formScroll, 1);
    formSideLayout->addWidget(save, 0, Qt::AlignRight);

    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);
    splitter->setSizes({170, 450, 480});

    // Tools above.
    auto* tools = new QHBoxLayout;
    const auto tool = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    QPushButton* importAddresses = tool(QStringLiteral("読み込み…"), "ImportAddresses");
    importAddresses->setToolTip(QStringLiteral("CSV ファイルか vCard をこのグループに読み込みます"));
    QPushButton* exportAddresses = tool(QStringLiteral("書き出し…"), "ExportAddresses");
    exportAddresses->setToolTip(QStringLiteral("このグループを CSV ファイルに書き出します"));
    QPushButton* importPostcodes = tool(QStringLiteral("郵便番号データの読み込み…"), "ImportPostcodes");
    tools->addStretch(1);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(tools);
    layout->addWidget(splitter, 1);

    connect(groupList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row != group_)
            ShowGroup(row);
    });
    connect(addGroup, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, kAddressBookCaption, QStringLiteral("グループの名前"),
            QLineEdit::Normal, QStringLiteral("グループ%1").arg(groups_.Names.size() + 1), &ok);
        if (ok && !name.trimmed().isEmpty())
            AddGroupNamed(name.trimmed());
    });
    connect(renameGroup, &QPushButton::clicked, this, [this] {
        if (group_ < 0)
            return;
        bool ok = false;
        const QString name = QInputDialog::getText(this, kAddressBookCaption, QStringLiteral("グループの名前"),
            QLineEdit::Normal, groups_.Names.value(group_), &ok);
        if (ok && !name.trimmed().isEmpty())
            RenameGroupTo(group_, name.trimmed());
    });
    connect(deleteGroup, &QPushButton::clicked, this, [this] { DeleteGroupAt(group_); });
    connect(up, &QPushButton::clicked, this, [this] { MoveGroupBy(group_, -1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveGroupBy(group_, 1); });

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetFilter(text);
        const int row = model_->RowOf(file_);
        if (row >= 0) {
            const QSignalBlocker block(view_->selectionModel());
            view_->selectRow(row);
        }
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RecordSelected(); });
    connect(model_, &RecordListModel::MarkRequested, this, [this](const QString& name, bool marked) {
        SetMarked(name, marked);
    });
    connect(newRecord, &QPushButton::clicked, this, &AddressBookWindow::NewRecord);
    connect(duplicate, &QPushButton::clicked, this, &AddressBookWindow::DuplicateRecord);
    connect(remove, &QPushButton::clicked, this, &AddressBookWindow::DeleteCurrentRecord);
    connect(undo, &QPushButton::clicked, undo_, &QUndoStack::undo);
    connect(undo_, &QUndoStack::canUndoChanged, undo, &QPushButton::setEnabled);
    auto* undoKey = new QShortcut(QKeySequence::Undo, view_);
    connect(undoKey, &QShortcut::activated, undo_, &QUndoStack::undo);
    connect(save, &QPushButton::clicked, this, &AddressBookWindow::SaveCurrent);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, &AddressBookWindow::SaveCurrent);

    connect(edits_[FieldPostalCode], &QLineEdit::textEdited, this, [this] { PostcodeTyped(); });
    connect(edits_[FieldAddress1], &QLineEdit::textEdited, this, [this] { AddressTyped(); });
    connect(offer_, &QPushButton::clicked, this, [this] {
        std::vector<PostcodeArea> areas = offered_;
        if (areas.empty())
            return;
        std::optional<PostcodeArea> area = areas.size() == 1 ? std::optional<PostcodeArea>(areas[0]) : picker_(areas);
        if (!area)
            return;
        if (offerKind_ == Offer::Postcode)
            edits_[FieldPostalCode]->setText(HyphenatedCode(area->Code));
        else
            ApplyArea(*area);
        offer_->hide();
    });

    connect(importPostcodes, &QPushButton::clicked, this, [this] {
        if (dictionary_.IsEmpty())
            Notify(PostcodeSourceHint());
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("郵便番号データの読み込み"), QString(),
            QStringLiteral("郵便番号データ (*.csv *.CSV *.zip *.ZIP);;すべてのファイル (*)"));
        if (!path.isEmpty())
            ImportPostcodeData(path);
    });
    connect(importAddresses, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("住所の読み込み"), QString(),
            QStringLiteral("CSV・vCard (*.csv *.CSV *.txt *.vcf *.VCF);;すべてのファイル (*)"));
        if (!path.isEmpty())
            ImportAddressFile(path);
    });
    connect(exportAddresses, &QPushButton::clicked, this, [this] {
        if (group_ < 0) {
            Notify(QStringLiteral("書き出すグループがありません"));
            return;
        }
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("CSV に書き出し"),
            groups_.Names.value(group_) + QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            ExportGroupTo(path);
    });

    picker_ = [this](const std::vector<PostcodeArea>& areas) -> std::optional<PostcodeArea> {
        QMenu menu(this);
        for (size_t i = 0; i < areas.size(); ++i)
            menu.addAction(AreaText(areas[i]))->setData(static_cast<int>(i));
        QAction* chosen = menu.exec(edits_[FieldAddress1]->mapToGlobal(QPoint(0, edits_[FieldAddress1]->height())));
        if (!chosen)
            return std::nullopt;
        return areas[static_cast<size_t>(chosen->data().toInt())];
    };

    formPane->setEnabled(false);
}

void AddressBookWindow::SetPostcodeIndexPath(const QString& path)
{
    indexPath_ = path;
    LoadDictionary();
}

void AddressBookWindow::LoadDictionary()
{
    dictionary_.Load(indexPath_);
    UpdateDictionaryStatus();
}

void AddressBookWindow::UpdateDictionaryStatus()
{
    if (dictionary_.IsEmpty()) {
        dictionaryStatus_->setText(QStringLiteral("郵便番号データがありません（「郵便番号データの読み込み…」で読み込めます）"));
        dictionaryStatus_->setToolTip(PostcodeSourceHint());
        dictionaryStatus_->show();
    } else {
        dictionaryStatus_->hide();
    }
}

QString AddressBookWindow::Folder() const
{
    return group_ >= 0 ? GroupFolder(root_, group_) : QString();
}

void AddressBookWindow::Notify(const QString& text, bool error)
{
    ShowMessage(this, Notice(error ? MessageIcon::Warning : MessageIcon::Information, kAddressBookCaption, text));
}

bool AddressBookWindow::Ask(const QString& text)
{
    return ShowMessage(this, Question(MessageIcon::Question, kAddressBookCaption, text, MessageAnswer::No))
        == MessageAnswer::Yes;
}

// ---- groups ----

void AddressBookWindow::ReloadGroups(int select)
{
    groups_ = ReadGroupList(root_);
    const QSignalBlocker block(groupList_);
    groupList_->clear();
    for (int i = 0; i < groups_.Names.size(); ++i)
        groupList_->addItem(QStringLiteral("%1  %2").arg(i).arg(groups_.Names[i]));
    if (select >= groups_.Names.size())
        select = static_cast<int>(groups_.Names.size()) - 1;
    group_ = -1;
    groupList_->setCurrentRow(select);
    emptyHint_->setVisible(groups_.Names.isEmpty());
    ShowGroup(select);
}

bool AddressBookWindow::MakeFirstGroup(const QString& name, bool* made)
{
    *made = false;
    if (group_ >= 0)
        return true;
    if (!groups_.Names.isEmpty())
        return ChooseGroup(0);
    if (!AddGroupNamed(name))
        return false;
    *made = true;
    return group_ >= 0;
}

void AddressBookWindow::ShowGroup(int position)
{
    if (!SaveCurrent()) {
        const QSignalBlocker block(groupList_);
        groupList_->setCurrentRow(group_);
        return;
    }
    group_ = position;
    file_.clear();
    editing_ = false;
    record_ = AddressRecord();
    model_->SetRecords(position >= 0 ? ListGroupRecords(Folder()) : std::vector<RecordSummary>());
    FillForm();
    // The group opens on its first record, ready to read or edit.
    if (model_->rowCount() > 0)
        view_->selectRow(0);
    if (groupList_->currentRow() != position) {
        const QSignalBlocker block(groupList_);
        groupList_->setCurrentRow(position);
    }
}

bool AddressBookWindow::ChooseGroup(int position)
{
    if (position < 0 || position >= groups_.Names.size())
        return false;
    ShowGroup(position);
    return group_ == position;
}

bool AddressBookWindow::AddGroupNamed(const QString& name)
{
    if (!SaveCurrent())
        return false;
    QString error;
    if (!AddGroup(root_, name, &error)) {
        Notify(error, true);
        return false;
    }
    ReloadGroups(static_cast<int>(groups_.Names.size()));
    emit DataChanged();
    return true;
}

bool AddressBookWindow::RenameGroupTo(int position, const QString& name)
{
    QString error;
    if (!RenameGroup(root_, position, name, &error)) {
        Notify(error, true);
        return false;
    }
    groups_ = ReadGroupList(root_);
    if (QListWidgetItem* item = groupList_->item(position))
        item->setText(QStringLiteral("%1  %2").arg(position).arg(name));
    emit DataChanged();
    return true;
}

bool AddressBookWindow::DeleteGroupAt(int position)
{
    if (position < 0 || position >= groups_.Names.size())
        return false;
    const qsizetype count = ListAddressRecords(GroupFolder(root_, position)).size();
    if (!Ask(QStringLiteral("グループ「%1」と、その中のデータ %2 件を削除しますか？").arg(groups_.Names[position]).arg(count)))
        return false;
    if (position == group_) {
        // The form's record goes with the group.
        editing_ = false;
        file_.clear();
    }
    QString error;
    if (!DeleteGroup(root_, position, &error)) {
        Notify(error, true);
        return false;
    }
    // Deletions of the group's records can no longer be undone, nor can those of groups now renumbered.
    undo_->clear();
    ReloadGroups(std::max(0, position - 1));
    emit DataChanged();
    return true;
}

bool AddressBookWindow::MoveGroupBy(int position, int delta)
{
    const int to = position + delta;
    if (position < 0 || to < 0 || to >= groups_.Names.size() || !SaveCurrent())
        return false;
    QString error;
    if (!MoveGroup(root_, position, to, &error)) {
        Notify(error, true);
        return false;
    }
    undo_->clear();
    ReloadGroups(to);
    emit DataChanged();
    return true;
}

// ---- records ----

void AddressBookWindow::RecordSelected()
{
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    const QString name = model_->At(current.row()).FileName;
    if (name == file_ && editing_)
        return;
    if (!SaveCurrent()) {
        const int back = model_->RowOf(file_);
        const QSignalBlocker block(view_->selectionModel());
        if (back >= 0)
            view_->selectRow(back);
        else
            view_->clearSelection();
        return;
    }
    ShowRecord(model_->At(view_->selectionModel()->currentIndex().row()).FileName);
}

void AddressBookWindow::ShowRecord(const QString& fileName)
{
    const RecordLoad load = LoadRecord(Folder(), fileName);
    if (!load.Ok) {
        Notify(load.Error, true);
        model_->SetRecords(ListGroupRecords(Folder()));
        file_.clear();
        editing_ = false;
        FillForm();
        return;
    }
    record_ = load.Record;
    file_ = fileName;
    marked_ = IsMarkedRecord(fileName);
    editing_ = true;
    FillForm();
}

bool AddressBookWindow::ChooseRecord(const QString& fileName)
{
    const int row = model_->RowOf(fileName);
    if (row < 0)
        return false;
    view_->selectRow(row);
    view_->setCurrentIndex(model_->index(row, RecordListModel::ColumnName));
    return file_ == fileName;
}

void AddressBookWindow::SetHonorific(QComboBox* box, const QString& line)
{
    const QString shown = line == u"-" ? QStringLiteral("なし") : HonorificShown(line);
    box->setCurrentText(shown);
}

QString AddressBookWindow::HonorificLine(const QComboBox* box, const QString& source) const
{
    const QString shown = box->currentText().trimmed();
    // The line as stored stays when the choice still means it.
    if (shown == (source == u"-" ? QStringLiteral("なし") : HonorificShown(source)))
        return source;
    if (shown == u"なし" || shown.isEmpty())
        return QStringLiteral("-");
    if (shown == u"様")
        return QString();
    return shown;
}

void AddressBookWindow::FillForm()
{
    filling_ = true;
    QWidget* pane = memo_->parentWidget();
    pane->setEnabled(editing_);
    for (int f = 0; f < FieldMemo; ++f)
        edits_[static_cast<size_t>(f)]->setText(editing_ ? record_.Fields[static_cast<size_t>(f)] : QString());
    memo_->setPlainText(editing_ ? record_.Fields[FieldMemo] : QString());
    SetHonorific(honorific1_, editing_ ? record_.Honorific1 : QStringLiteral("-"));
    SetHonorific(honorific2_, editing_ ? record_.Honorific2 : QStringLiteral("-"));
    layoutNote_->setVisible(editing_ && record_.OlderLayout && !record_.Source.empty());
    layoutNote_->setText(QStringLiteral("旧形式のデータです。変更して保存すると現在の形式で書き込みます（データ３～10・Index は旧形式にはありません）"));
    offer_->hide();
    offered_.clear();
    filling_ = false;
}

AddressRecord AddressBookWindow::RecordFromForm() const
{
    AddressRecord r = record_;
    for (int f = 0; f < FieldMemo; ++f)
        r.Fields[static_cast<size_t>(f)] = edits_[static_cast<size_t>(f)]->text();
    // The editor gives LF; the record keeps CR LF between memo lines, as read.
    r.Fields[FieldMemo] = ReplaceLineBreaks(memo_->toPlainText(), QStringLiteral("\r\n"));
    r.Honorific1 = HonorificLine(honorific1_, record_.Honorific1);
    r.Honorific2 = HonorificLine(honorific2_, record_.Honorific2);
    return r;
}

bool AddressBookWindow::SaveCurrent()
{
    if (!editing_ || group_ < 0)
        return true;
    AddressRecord r = RecordFromForm();
    const bool isNew = file_.isEmpty();
    if (isNew && r.Fields == MergeTexts())
        return true;   // a new record left empty is no record
    if (!isNew && !r.Changed())
        return true;
    RecordSave save = SaveRecord(Folder(), file_, r, isNew ? marked_ : IsMarkedRecord(file_));
    if (save.Outcome == SaveOutcome::ChangedOnDisk) {
        if (Ask(save.Error + QStringLiteral("。この画面の内容で上書きしますか？")
                + QStringLiteral("\r\n（［いいえ］ではほかで書き換えられた内容を読み込みます）"))) {
            save = SaveRecord(Folder(), file_, r, IsMarkedRecord(file_), true);
        } else {
            const QString name = file_;
            model_->SetRecords(ListGroupRecords(Folder()));
            if (model_->RowOf(name) >= 0) {
                ShowRecord(name);
            } else {
                file_.clear();
                editing_ = false;
                FillForm();
            }
            return true;
        }
    }
    if (save.Outcome != SaveOutcome::Saved) {
        Notify(save.Error, true);
        return false;
    }
    const QString old = file_;
    record_ = r;
    file_ = save.FileName;
    AfterRecordWritten(old, file_);
    return true;
}

void AddressBookWindow::AfterRecordWritten(const QString& oldName, const QString& newName)
{
    model_->Replace(oldName.isEmpty() ? newName : oldName, SummaryOf(newName, record_.Fields));
    const int row = model_->RowOf(newName);
    if (row >= 0) {
        const QSignalBlocker block(view_->selectionModel());
        view_->selectRow(row);
        view_->selectionModel()->setCurrentIndex(model_->index(row, RecordListModel::ColumnName),
            QItemSelectionModel::NoUpdate);
    }
    emit DataChanged();
}

void AddressBookWindow::NewRecord()
{
    bool made = false;
    if (!MakeFirstGroup(QStringLiteral("グループ1"), &made) || !SaveCurrent())
        return;
    record_ = AddressRecord();
    // New names get the usual honorific.
    record_.Honorific1 = QString();
    record_.Honorific2 = QString();
    record_.SourceHonorific1 = record_.Honorific1;
    record_.SourceHonorific2 = record_.Honorific2;
    file_.clear();
    marked_ = true;
    editing_ = true;
    {
        const QSignalBlocker block(view_->selectionModel());
        view_->clearSelection();
    }
    FillForm();
    edits_[FieldPostalCode]->setFocus();
}

bool AddressBookWindow::DuplicateRecord()
{
    if (!editing_ || group_ < 0 || !SaveCurrent())
        return false;
    AddressRecord copy;
    const AddressRecord shown = RecordFromForm();
    copy.Fields = shown.Fields;
    copy.Honorific1 = shown.Honorific1;
    copy.Honorific2 = shown.Honorific2;
    const bool marked = file_.isEmpty() ? marked_ : IsMarkedRecord(file_);
    const RecordSave save = SaveRecord(Folder(), QString(), copy, marked);
    if (save.Outcome != SaveOutcome::Saved) {
        Notify(save.Error, true);
        return false;
    }
    record_ = copy;
    file_ = save.FileName;
    editing_ = true;
    AfterRecordWritten(QString(), file_);
    FillForm();
    return true;
}

bool AddressBookWindow::RemoveRecordFile(int group, const QString& fileName, QByteArray* bytes)
{
    QString error;
    if (!DeleteRecord(GroupFolder(root_, group), fileName, bytes, &error)) {
        Notify(error, true);
        return false;
    }
    if (group == group_) {
        model_->Remove(fileName);
        if (file_ == fileName) {
            file_.clear();
            editing_ = false;
            FillForm();
        }
    }
    emit DataChanged();
    return true;
}

bool AddressBookWindow::RestoreDeleted(const QString& fileName, const QByteArray& bytes, int group, QString* restoredAs)
{
    QString error;
    const QString name = RestoreRecord(GroupFolder(root_, group), fileName, bytes, &error);
    if (name.isEmpty()) {
        Notify(error, true);
        return false;
    }
    *restoredAs = name;
    if (group == group_) {
        model_->Replace(name, SummaryOf(name, ParseAddressRecord(bytes).Fields));
        ChooseRecord(name);
    }
    emit DataChanged();
    return true;
}

bool AddressBookWindow::DeleteCurrentRecord()
{
    if (!editing_)
        return false;
    if (file_.isEmpty()) {
        editing_ = false;
        FillForm();
        return true;
    }
    const QString shown = record_.Fields[FieldName1].isEmpty() ? file_ : record_.Fields[FieldName1];
    if (!Ask(QStringLiteral("「%1」を削除しますか？").arg(shown)))
        return false;
    QByteArray bytes;
    const QString name = file_;
    if (!RemoveRecordFile(group_, name, &bytes))
        return false;
    undo_->push(new DeleteRecordCommand(this, group_, name, bytes));
    return true;
}

bool AddressBookWindow::SetMarked(const QString& fileName, bool marked)
{
    // The form's edits are written first; they may give the file another name.
    QString from = fileName;
    if (fileName == file_) {
        if (!SaveCurrent())
            return false;
        from = file_;
    }
    QString error;
    const QString to = SetRecordMark(Folder(), from, marked, &error);
    if (to.isEmpty()) {
        Notify(error, true);
        return false;
    }
    if (to == from)
        return true;
    RecordSummary summary;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->At(row).FileName == from)
            summary = model_->At(row);
    if (summary.FileName.isEmpty())
        summary = SummaryOf(to, LoadRecord(Folder(), to).Record.Fields);
    summary.FileName = to;
    summary.Marked = marked;
    model_->Replace(from, summary);
    if (from == file_) {
        file_ = to;
        const int row = model_->RowOf(to);
        const QSignalBlocker block(view_->selectionModel());
        view_->selectRow(row);
    }
    emit DataChanged();
    return true;
}

// ---- postcodes ----

void AddressBookWindow::PostcodeTyped()
{
    offer_->hide();
    offered_.clear();
    if (filling_ || dictionary_.IsEmpty())
        return;
    const QString digits = NormalizePostcode(edits_[FieldPostalCode]->text());
    if (digits.isEmpty())
        return;
    std::vector<PostcodeArea> areas = dictionary_.Lookup(digits);
    if (areas.empty())
        return;
    const QString address = edits_[FieldAddress1]->text();
    if (address.trimmed().isEmpty()) {
        std::optional<PostcodeArea> area = areas.size() == 1 ? std::optional<PostcodeArea>(areas[0]) : picker_(areas);
        if (area)
            ApplyArea(*area);
        return;
    }
    for (const PostcodeArea& a : areas)
        if (AddressKey(address).startsWith(AddressKey(a.Address())))
            return;   // the address already says so
    offered_ = areas;
    offerKind_ = Offer::Address;
    offer_->setText(areas.size() == 1 ? QStringLiteral("住所に入れる: %1").arg(areas[0].Address())
                                      : QStringLiteral("住所を選ぶ（%1件）…").arg(areas.size()));
    offer_->show();
}

void AddressBookWindow::ApplyArea(const PostcodeArea& area)
{
    QLineEdit* line = edits_[FieldAddress1];
    // What the user typed after the area (the house number) stays.
    qsizetype matched = 0;
    dictionary_.LookupAddress(line->text(), &matched);
    line->setText(area.Address() + line->text().mid(matched));
    line->setFocus();
    line->setCursorPosition(static_cast<int>(line->text().size()));
    if (NormalizePostcode(edits_[FieldPostalCode]->text()).isEmpty())
        edits_[FieldPostalCode]->setText(HyphenatedCode(area.Code));
}

void AddressBookWindow::AddressTyped()
{
    offer_->hide();
    offered_.clear();
    if (filling_ || dictionary_.IsEmpty())
        return;
    const std::vector<PostcodeArea> areas = dictionary_.LookupAddress(edits_[FieldAddress1]->text());
    if (areas.empty())
        return;
    const QString have = NormalizePostcode(edits_[FieldPostalCode]->text());
    for (const PostcodeArea& a : areas)
        if (a.Code == have)
            return;
    offered_ = areas;
    offerKind_ = Offer::Postcode;
    offer_->setText(areas.size() == 1 ? QStringLiteral("郵便番号に入れる: 〒%1").arg(HyphenatedCode(areas[0].Code))
                                      : QStringLiteral("郵便番号を選ぶ（%1件）…").arg(areas.size()));
    offer_->show();
}

// ---- files ----

bool AddressBookWindow::ImportPostcodeData(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PostcodeImportResult r = ImportPostcodeFile(path, indexPath_);
    QApplication::restoreOverrideCursor();
    if (!r.Ok) {
        Notify(r.Error, true);
        return false;
    }
    LoadDictionary();
    QString text = PostcodeImportOutcome(r);
    if (r.SkippedCount > 0)
        text += QStringLiteral("\r\n読めなかった%1行は飛ばしました: %2").arg(r.SkippedCount).arg(r.Skipped.mid(0, 5).join(QStringLiteral("、")));
    Notify(text);
    return true;
}

bool AddressBookWindow::ImportAddressFile(const QString& path)
{
    // Into the group shown; the first import of an empty book makes a group named after the file,
    // which goes again when the file gives no address.
    bool made = false;
    if (!MakeFirstGroup(GroupNameFromFile(path), &made) || !SaveCurrent())
        return false;
    const GroupImport r = ImportIntoGroup(Folder(), path);
    if (made && r.Added == 0) {
        QString error;
        DeleteGroup(root_, group_, &error);
        ReloadGroups(-1);
        emit DataChanged();
    }
    if (r.Added > 0) {
        model_->SetRecords(ListGroupRecords(Folder()));
        emit DataChanged();
    }
    QString text = r.Ok ? QStringLiteral("%1件を読み込みました").arg(r.Added) : r.Error;
    if (!r.Problems.isEmpty())
        text += QStringLiteral("\r\n") + r.Problems.join(QStringLiteral("\r\n"));
    Notify(text, !r.Ok || !r.Problems.isEmpty());
    return r.Ok;
}

bool AddressBookWindow::ExportGroupTo(const QString& path)
{
    if (group_ < 0 || !SaveCurrent())
        return false;
    int count = 0;
    QString error;
    if (!WriteOutputFile(path, ExportGroupCsv(Folder(), &count), &error)) {
        Notify(QStringLiteral("%1 に書き込めません（%2）").arg(path, error), true);
        return false;
    }
    return true;
}

void AddressBookWindow::closeEvent(QCloseEvent* event)
{
    if (!SaveCurrent()) {
        event->ignore();
        return;
    }
    event->accept();
}

QLineEdit* AddressBookWindow::FieldEdit(int field) const
{
    return field >= 0 && field < FieldMemo ? edits_[static_cast<size_t>(field)] : nullptr;
}

AddressBookWindow* OpenAddressBookWindow(QWidget* parent, std::function<void()> changed)
{
    static QPointer<AddressBookWindow> window;
    if (!window) {
        window = new AddressBookWindow(AddressBookRoot(), parent);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else if (window->parentWidget() != parent) {
        // A modal dialog that opens it must be its parent, or the window would take no input.
        window->setParent(parent, Qt::Window);
    }
    if (changed)
        QObject::connect(window, &AddressBookWindow::DataChanged, parent ? static_cast<QObject*>(parent) : window,
            std::move(changed));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

namespace {

// For the end-to-end tests, off unless set: KAVREL_STATE_DUMP=FILE receives, once the window is
// up, where the window and its named controls are on the screen and which record the form shows.
void WriteStateDump(const AddressBookWindow& window, const QString& path)
{
    QString text = QStringLiteral("window %1 %2 %3 %4 %5\n")
                       .arg(window.winId())
                       .arg(window.mapToGlobal(QPoint(0, 0)).x())
                       .arg(window.mapToGlobal(QPoint(0, 0)).y())
                       .arg(window.width())
                       .arg(window.height());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisible())
            continue;
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        text += QStringLiteral("widget %1 %2 %3 %4 %5\n").arg(w->objectName()).arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
    }
    text += QStringLiteral("record :%1\n").arg(QString::fromLatin1(QUrl::toPercentEncoding(window.CurrentFile())));
    WriteOutputFile(path, text.toUtf8());
}

} // namespace

int RunAddressBook(int argc, char** argv)
{
    QApplication app(argc, argv);
    AddressBookWindow window(AddressBookRoot());
    window.show();
    const QString dump = qEnvironmentVariable("KAVREL_STATE_DUMP");
    if (!dump.isEmpty())
        QTimer::singleShot(500, &window, [&window, dump] { WriteStateDump(window, dump); });
    return QApplication::exec();
}

} // namespace kavrel
