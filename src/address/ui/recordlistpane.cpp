#include "address/ui/recordlistpane.h"

#include "address/addresssession.h"
#include "address/ui/recordlistmodel.h"
#include "common/ui/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace kavrel {

RecordListPane::RecordListPane(AddressSession* session, QWidget* parent)
    : QWidget(parent)
    , session_(session)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("検索"));
    search_->setPlaceholderText(QStringLiteral("検索（氏名・よみ・住所・郵便番号）"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    model_ = new RecordListModel(session_, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Records"));
    view_->setAccessibleName(QStringLiteral("住所の一覧"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->verticalHeader()->hide();
    // Fixed row heights: a group of ten thousand records lists without measuring each row.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionResizeMode(RecordListModel::ColumnMark, QHeaderView::Fixed);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setToolTip(QStringLiteral("クリックで読みの順に並べ直します"));
    view_->setColumnWidth(RecordListModel::ColumnMark, 28);
    view_->setColumnWidth(RecordListModel::ColumnName, 130);
    view_->setColumnWidth(RecordListModel::ColumnPostcode, 76);
    view_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* add = button(QStringLiteral("新規"), "NewRecord");
    QPushButton* duplicate = button(QStringLiteral("複製"), "DuplicateRecord");
    QPushButton* remove = button(QStringLiteral("削除"), "DeleteRecord");
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetFilter(text);
        SelectCurrent();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &RecordListPane::RowChosen);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, session_, &AddressSession::SortRecords);
    connect(view_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = view_->indexAt(at);
        if (!index.isValid())
            return;
        QMenu menu(this);
        FillRecordMenu(&menu, index.row());
        menu.exec(view_->viewport()->mapToGlobal(at));
    });
    connect(add, &QPushButton::clicked, session_, &AddressSession::NewRecord);
    connect(duplicate, &QPushButton::clicked, session_, &AddressSession::DuplicateRecord);
    connect(remove, &QPushButton::clicked, this, &RecordListPane::AskDeleteCurrent);
    connect(session_, &AddressSession::CurrentRecordChanged, this, &RecordListPane::SelectCurrent);
    connect(session_, &AddressSession::RecordsReset, this, &RecordListPane::SelectCurrent);
}

void RecordListPane::SelectCurrent()
{
    const QSignalBlocker block(view_->selectionModel());
    const int row = session_->HasRecord() ? model_->RowOf(session_->CurrentFile()) : -1;
    if (row < 0) {
        view_->selectionModel()->clearSelection();
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = model_->index(row, RecordListModel::ColumnName);
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

void RecordListPane::RowChosen()
{
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    const QString name = model_->At(current.row()).FileName;
    // A refused choice (the user kept the form) puts the selection back.
    if (!session_->ChooseRecord(name))
        SelectCurrent();
}

bool RecordListPane::AskDeleteCurrent()
{
    if (!session_->HasRecord())
        return false;
    if (session_->CurrentFile().isEmpty()) {
        // A new record not yet written: nothing on disk to delete.
        session_->RevertDraft();
        return true;
    }
    const AddressRecord& shown = session_->Shown();
    const QString what = shown.Fields[FieldName1].isEmpty() ? session_->CurrentFile() : shown.Fields[FieldName1];
    const Message question = Question(MessageIcon::Question, kAddressBookCaption,
        QStringLiteral("「%1」を削除しますか？").arg(what), MessageAnswer::No);
    if (ShowMessage(window(), question) != MessageAnswer::Yes)
        return false;
    return session_->DeleteRecord(session_->CurrentFile());
}

void RecordListPane::FillRecordMenu(QMenu* menu, int row)
{
    const QString name = model_->At(row).FileName;
    const bool marked = model_->At(row).Marked;
    menu->addAction(marked ? QStringLiteral("■を外す") : QStringLiteral("■を付ける"), this,
        [this, name, marked] { session_->SetMarked(name, !marked); });
    QMenu* move = menu->addMenu(QStringLiteral("別のグループへ移動"));
    const QStringList& groups = session_->GroupNames();
    for (int g = 0; g < groups.size(); ++g) {
        if (g == session_->CurrentGroup())
            continue;
        move->addAction(QStringLiteral("%1  %2").arg(g).arg(groups[g]), this, [this, name, g] { session_->MoveRecordToGroup(name, g); });
    }
    move->setEnabled(groups.size() > 1);
}

} // namespace kavrel
