/*
 * Builds the record list pane: a search box, a card-year chooser with the group's counts, a table
 * on a RecordListModel, and the 新規, 複製 and 削除 buttons. Typing filters the model and then reselects
 * the session's current record; moving the current row asks the session to choose that record and
 * restores the selection when it refuses. Session signals for the current record, resets, card
 * year, marks and group refill the selection, the year list and the counts. Programmatic selection
 * changes run under a QSignalBlocker so they never loop back into the session, and an event filter
 * turns keys 1-3 and Space into mark toggles.
 */
#include "address/ui/recordlistpane.h"

#include "address/addresssession.h"
#include "address/ui/recordlistmodel.h"
#include "common/ui/messagebox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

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
    // The filter sees Space before the line edit would type it, so eventFilter can use it as a
    // shortcut.
    search_->installEventFilter(this);
    layout->addWidget(search_);

    // The card year whose marks the list shows, and the group's counts for it.
    auto* yearRow = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("年賀状の年"), this);
    years_ = new QComboBox(this);
    years_->setObjectName(QStringLiteral("CardYear"));
    years_->setAccessibleName(QStringLiteral("年賀状の年"));
    yearLabel->setBuddy(years_);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("CardCounts"));
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(years_);
    yearRow->addWidget(counts_, 1);
    layout->addLayout(yearRow);

    model_ = new RecordListModel(session_, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Records"));
    view_->setAccessibleName(QStringLiteral("住所の一覧"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; marks change through the keys handled in eventFilter.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->verticalHeader()->hide();
    // Fixed row heights: a group of ten thousand records lists without measuring each row.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels of padding, so a 14-pixel font gives 20-pixel
    // rows.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionResizeMode(RecordListModel::ColumnMark, QHeaderView::Fixed);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setToolTip(QStringLiteral("クリックで読みの順に並べ直します"));
    view_->setColumnWidth(RecordListModel::ColumnMark, 28);
    // The three mark columns stay a fixed 30 pixels wide, enough for a check box.
    for (const int c : {RecordListModel::ColumnSent, RecordListModel::ColumnReceived, RecordListModel::ColumnMourning}) {
        view_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        view_->setColumnWidth(c, 30);
    }
    // Lets eventFilter catch the digit keys 1-3 before the table uses them for keyboard search.
    view_->installEventFilter(this);
    view_->setColumnWidth(RecordListModel::ColumnName, 130);
    view_->setColumnWidth(RecordListModel::ColumnPostcode, 76);
    // The address column takes whatever width is left.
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

    // Filtering can hide or bring back the current record's row, so the selection is reapplied
    // after every change of the query.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetFilter(text);
        SelectCurrent();
    });
    // The current row, not the selection, drives choosing, so keyboard moves choose records too.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &RecordListPane::RowChosen);
    // Any header click asks the session to sort, with the clicked section passed on.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, session_, &AddressSession::SortRecords);
    // Only clicks on a row open a menu; the menu is built for that row, runs modally, and the
    // view-relative point is mapped to screen coordinates.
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
    // Deleting goes through AskDeleteCurrent for confirmation rather than straight to the session.
    connect(remove, &QPushButton::clicked, this, &RecordListPane::AskDeleteCurrent);
    connect(session_, &AddressSession::CurrentRecordChanged, this, &RecordListPane::SelectCurrent);
    connect(session_, &AddressSession::RecordsReset, this, &RecordListPane::SelectCurrent);
    // activated fires only on user choice, so FillYears resetting the combo box never calls
    // SetCardYear back.
    connect(years_, &QComboBox::activated, this, [this](int index) { session_->SetCardYear(years_->itemData(index).toInt()); });
    connect(session_, &AddressSession::CardYearChanged, this, &RecordListPane::FillYears);
    connect(session_, &AddressSession::CardMarksChanged, this, &RecordListPane::ShowCounts);
    connect(session_, &AddressSession::RecordsReset, this, &RecordListPane::ShowCounts);
    connect(session_, &AddressSession::CurrentGroupChanged, this, &RecordListPane::FillYears);
    // Fills the year list and counts once, since no session signal has arrived yet.
    FillYears();
    ShowCounts();
}

void RecordListPane::FillYears()
{
    // The coming years and the past ones, those the group has marks for among them.
    const int current = CurrentCardYear();
    std::vector<int> years;
    // With current card year Y this gives Y+1 down to Y-10, twelve entries, before any marked
    // years are added.
    for (int y = current + 1; y >= current - 10; --y)
        years.push_back(y);
    for (const int y : session_->Cards().Years())
        if (std::find(years.begin(), years.end(), y) == years.end())
            years.push_back(y);
    // The session's own year is always added, so findData below always finds it.
    if (std::find(years.begin(), years.end(), session_->CardYear()) == years.end())
        years.push_back(session_->CardYear());
    std::sort(years.begin(), years.end(), std::greater<int>());
    // Clearing and refilling would otherwise emit index-change signals for every step.
    const QSignalBlocker block(years_);
    years_->clear();
    for (const int y : years)
        years_->addItem(QStringLiteral("%1年").arg(y), y);
    years_->setCurrentIndex(years_->findData(session_->CardYear()));
}

void RecordListPane::ShowCounts()
{
    // With no group chosen, the counts label is left blank.
    counts_->setText(session_->CurrentGroup() >= 0 ? session_->CountsText() : QString());
}

bool RecordListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is dropped so the digits on a numeric keypad work like the top row.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (watched == view_ && mods == Qt::NoModifier) {
        // 1, 2 and 3 map to 出, 受 and 喪; any other key gives 0 and falls through to the view's
        // normal handling.
        const int mark = key->key() == Qt::Key_1 ? MarkSent : key->key() == Qt::Key_2 ? MarkReceived
            : key->key() == Qt::Key_3                                               ? MarkMourning
                                                                                    : 0;
        const QModelIndex current = view_->currentIndex();
        if (mark && current.isValid()) {
            // Consuming the key keeps the digit from reaching the table's own keyboard search.
            session_->ToggleCardMark(model_->At(current.row()).FileName, static_cast<CardMark>(mark));
            return true;
        }
    }
    // Only when the filter leaves exactly one row; with more or none, Space is typed into the box
    // as usual.
    if (watched == search_ && key->key() == Qt::Key_Space && mods == Qt::NoModifier && model_->rowCount() == 1) {
        session_->ToggleCardMark(model_->At(0).FileName, MarkReceived);
        // Selecting the query lets the next typed name replace it.
        search_->selectAll();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RecordListPane::SelectCurrent()
{
    // Blocked signals keep currentRowChanged from reaching RowChosen, which would ask the session
    // to choose the record again.
    const QSignalBlocker block(view_->selectionModel());
    // RowOf gives -1 when the record is filtered out, so a hidden current record clears the
    // selection.
    const int row = session_->HasRecord() ? model_->RowOf(session_->CurrentFile()) : -1;
    if (row < 0) {
        view_->selectionModel()->clearSelection();
        // NoUpdate drops the current index without touching the already cleared selection.
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = model_->index(row, RecordListModel::ColumnName);
    // Selects the whole row with the name cell as the current one.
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

// Returns true when a draft was dropped or the session deleted the record; false when there is no
// record or the user declines.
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
    // The question names the record by its first name field, or by its file name when that field
    // is empty.
    const QString what = shown.Fields[FieldName1].isEmpty() ? session_->CurrentFile() : shown.Fields[FieldName1];
    const Message question = Question(MessageIcon::Question, kAddressBookCaption,
        QStringLiteral("「%1」を削除しますか？").arg(what), MessageAnswer::No);
    // The question defaults to No, so only an explicit Yes deletes.
    if (ShowMessage(window(), question) != MessageAnswer::Yes)
        return false;
    return session_->DeleteRecord(session_->CurrentFile());
}

void RecordListPane::FillRecordMenu(QMenu* menu, int row)
{
    // The file name and mark are captured by value, so the actions act on the record the menu was
    // opened for even if rows move meanwhile.
    const QString name = model_->At(row).FileName;
    const bool marked = model_->At(row).Marked;
    menu->addAction(marked ? QStringLiteral("■を外す") : QStringLiteral("■を付ける"), this,
        [this, name, marked] { session_->SetMarked(name, !marked); });
    QMenu* move = menu->addMenu(QStringLiteral("別のグループへ移動"));
    const QStringList& groups = session_->GroupNames();
    for (int g = 0; g < groups.size(); ++g) {
        // The current group is left out, since moving there would change nothing.
        if (g == session_->CurrentGroup())
            continue;
        move->addAction(QStringLiteral("%1  %2").arg(g).arg(groups[g]), this, [this, name, g] { session_->MoveRecordToGroup(name, g); });
    }
    // With only one group the submenu would be empty, so it is disabled.
    move->setEnabled(groups.size() > 1);
}

} // namespace kavrel
