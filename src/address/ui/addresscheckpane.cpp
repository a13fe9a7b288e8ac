/*
 * Checks the group shown on a background thread and lists what the check found in a tree inside
 * the dock. Start saves the form and calls Recheck. Recheck either runs Begin or, while a check
 * runs, sets pending_. Begin starts a worker that posts its result back to Finished on the GUI
 * thread. Finished keeps the result only if it is the newest and still matches the shown folder,
 * then Fill rebuilds the rows. Changes in the session or postcode data mark the list stale and
 * restart a short timer. The action buttons need an up-to-date list and compare folder_ with the
 * current folder before they ask the session to act.
 */
#include "address/ui/addresscheckpane.h"

#include "address/addresssession.h"
#include "address/ui/postcodelookup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavrel {

namespace {

// ColumnCount comes last, so it equals the number of columns and sizes the tree.
enum Column { ColumnName, ColumnPostcode, ColumnReason, ColumnSuggestion, ColumnCount };

// What a row stands for: a problem or a duplicate set (by index), or one record of a set.
constexpr int kRowKind = Qt::UserRole;
// Row data lives in column 0: its kind, the index into result_.Problems or result_.Duplicates, and
// the record's file name.
constexpr int kRowIndex = Qt::UserRole + 1;
constexpr int kRowFile = Qt::UserRole + 2;
// Kinds start at 1 so that 0, which is what toInt gives for no item or no data, means that no row
// is chosen.
enum RowKind { RowProblem = 1, RowDuplicate, RowDuplicateRecord };

// Only a seven-digit code is split, for example "1234567" becomes "〒123-4567"; any other length is
// returned unchanged.
QString Hyphenated(const QString& digits)
{
    return digits.size() == 7 ? QStringLiteral("〒%1-%2").arg(digits.left(3), digits.mid(3)) : digits;
}

// A code suggestion wins over an address suggestion; with neither, the cell stays empty.
QString SuggestionText(const AddressProblem& p)
{
    if (!p.SuggestedCode.isEmpty())
        return QStringLiteral("郵便番号を %1 に").arg(Hyphenated(p.SuggestedCode));
    if (!p.SuggestedAddress.isEmpty())
        return QStringLiteral("住所を「%1」に").arg(p.SuggestedAddress);
    return {};
}

} // namespace

AddressCheckPane::AddressCheckPane(AddressSession* session, PostcodeLookup* lookup, QWidget* parent)
    : QDockWidget(QStringLiteral("住所録の点検"), parent)
    , session_(session)
    , lookup_(lookup)
{
    setObjectName(QStringLiteral("AddressCheck"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    summary_ = new QLabel(body);
    summary_->setObjectName(QStringLiteral("CheckSummary"));
    summary_->setWordWrap(true);
    list_ = new QTreeWidget(body);
    list_->setObjectName(QStringLiteral("CheckList"));
    list_->setAccessibleName(QStringLiteral("点検の結果"));
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({QStringLiteral("氏名"), QStringLiteral("郵便番号"), QStringLiteral("内容"), QStringLiteral("提案")});
    list_->setRootIsDecorated(true);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(ColumnName, 140);
    list_->setColumnWidth(ColumnPostcode, 90);
    list_->setColumnWidth(ColumnReason, 420);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, body);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    goTo_ = button(QStringLiteral("表示"), "CheckGoTo", QStringLiteral("選んだ行のデータをフォームに表示します"));
    apply_ = button(QStringLiteral("提案どおりに直す"), "CheckApply", QStringLiteral("郵便番号データの示す郵便番号か住所に直します（元に戻せます）"));
    merge_ = button(QStringLiteral("重複を統合"), "CheckMerge",
        QStringLiteral("同じ人のデータを最初の1件にまとめます。違う値はメモに残します（元に戻せます）"));
    buttons->addStretch(1);
    recheck_ = button(QStringLiteral("点検し直す"), "CheckAgain", QStringLiteral("このグループをもう一度点検します"));
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setWidget(body);

    // Several changes in a row are checked once.
    again_ = new QTimer(this);
    // Every start() restarts the 100 ms countdown, so a burst of changes less than 100 ms apart
    // leads to a single Recheck.
    again_->setSingleShot(true);
    again_->setInterval(100);
    connect(again_, &QTimer::timeout, this, &AddressCheckPane::Recheck);
    // Before the first Start nothing follows the book. After it, any change disables apply and
    // merge at once. A hidden pane stays stale until the next Start or Recheck.
    const auto follow = [this] {
        if (!started_)
            return;
        // Until the list is read again, its rows may name what is no more.
        stale_ = true;
        UpdateButtons();
        if (isVisible())
            again_->start();
    };
    connect(session_, &AddressSession::DataChanged, this, follow);
    connect(session_, &AddressSession::CurrentGroupChanged, this, follow);
    connect(lookup_, &PostcodeLookup::DataImported, this, follow);

    connect(goTo_, &QPushButton::clicked, this, &AddressCheckPane::GoToRecord);
    connect(apply_, &QPushButton::clicked, this, &AddressCheckPane::ApplySuggestion);
    connect(merge_, &QPushButton::clicked, this, &AddressCheckPane::MergeDuplicates);
    connect(recheck_, &QPushButton::clicked, this, &AddressCheckPane::Start);
    connect(list_, &QTreeWidget::itemActivated, this, &AddressCheckPane::GoToRecord);
    connect(list_, &QTreeWidget::currentItemChanged, this, &AddressCheckPane::UpdateButtons);
    UpdateButtons();
}

AddressCheckPane::~AddressCheckPane()
{
    // A std::thread destroyed while still joinable calls std::terminate, so the destructor waits
    // for a running check to end.
    Join();
}

void AddressCheckPane::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void AddressCheckPane::Start()
{
    // Settling comes first so that the worker reads the files as the form left them.
    show();
    raise();
    started_ = true;
    // The check reads the files: what the form holds goes there first (or stays out of it).
    session_->Settle();
    Recheck();
}

void AddressCheckPane::Recheck()
{
    // A running check is never interrupted: pending_ makes Finished throw its result away and
    // start again.
    if (IsChecking()) {
        pending_ = true;
        return;
    }
    Begin();
}

void AddressCheckPane::Begin()
{
    // The generation is raised on every start, so only the newest check's result can pass the test
    // in Finished.
    pending_ = false;
    stale_ = true;
    const QString folder = session_->CurrentFolder();
    const quint64 generation = ++generation_;
    // With no group there is nothing to read: an empty result is delivered at once, which clears
    // the rows.
    if (folder.isEmpty()) {
        Finished(folder, generation, {});
        return;
    }
    summary_->setText(QStringLiteral("点検しています…"));
    UpdateButtons();
    if (lookup_->Dictionary().IsEmpty())
        summary_->setText(QStringLiteral("郵便番号データがないため、重複だけを点検しています…"));
    // A large group takes a while: the window stays usable meanwhile.
    worker_ = std::thread([this, folder, generation, dictionary = lookup_->Dictionary()] {
        AddressCheck check = CheckAddressGroup(folder, dictionary);
        QMetaObject::invokeMethod(this, [this, folder, generation, check = std::move(check)]() mutable {
            Finished(folder, generation, std::move(check));
        }, Qt::QueuedConnection);
    });
}

void AddressCheckPane::Finished(const QString& folder, quint64 generation, AddressCheck check)
{
    // The worker's last act was to post this call, so the join returns promptly, and it frees
    // worker_ for the next Begin.
    Join();
    if (generation != generation_)
        return;
    // Dropping results that came in while changes were pending, or that belong to a group no
    // longer shown, keeps result_ always describing folder_.
    if (pending_ || folder != session_->CurrentFolder()) {
        Begin();
        return;
    }
    result_ = std::move(check);
    folder_ = folder;
    stale_ = false;
    Fill();
    emit Checked();
}

void AddressCheckPane::Fill()
{
    // The row chosen stays chosen when it is still there.
    QString chosenFile;
    // A problem row is found again by its file name and a set row by its first file; a chosen
    // record row inside a set is not restored.
    int chosenKind = 0;
    if (const QTreeWidgetItem* item = list_->currentItem()) {
        chosenKind = item->data(0, kRowKind).toInt();
        chosenFile = item->data(0, kRowFile).toString();
    }
    list_->clear();
    QTreeWidgetItem* chosen = nullptr;
    // Each stored index points into result_.Problems, so ProblemOf maps the row back; the tooltip
    // on the reason cell shows the address.
    for (size_t i = 0; i < result_.Problems.size(); ++i) {
        const AddressProblem& p = result_.Problems[i];
        auto* item = new QTreeWidgetItem(list_, {p.Name, p.Postcode, p.Reason, SuggestionText(p)});
        item->setData(0, kRowKind, RowProblem);
        item->setData(0, kRowIndex, static_cast<int>(i));
        item->setData(0, kRowFile, p.FileName);
        item->setToolTip(ColumnReason, p.Address);
        if (chosenKind == RowProblem && p.FileName == chosenFile)
            chosen = item;
    }
    for (size_t d = 0; d < result_.Duplicates.size(); ++d) {
        const DuplicateSet& set = result_.Duplicates[d];
        auto* item = new QTreeWidgetItem(list_);
        // front() needs every duplicate set to hold at least one file name.
        item->setText(ColumnName, set.FileNames.front());
        item->setText(ColumnReason, QStringLiteral("重複の疑い（%1、%2件）").arg(set.Reason).arg(set.FileNames.size()));
        item->setText(ColumnSuggestion, QStringLiteral("1件に統合"));
        item->setData(0, kRowKind, RowDuplicate);
        item->setData(0, kRowIndex, static_cast<int>(d));
        item->setData(0, kRowFile, set.FileNames.front());
        if (chosenKind == RowDuplicate && set.FileNames.front() == chosenFile)
            chosen = item;
        // Each record child carries its set's index, so DuplicatesOf resolves a record row to its
        // whole set.
        for (const QString& file : set.FileNames) {
            auto* record = new QTreeWidgetItem(item, {file});
            record->setData(0, kRowKind, RowDuplicateRecord);
            record->setData(0, kRowIndex, static_cast<int>(d));
            record->setData(0, kRowFile, file);
        }
        item->setExpanded(true);
    }
    if (chosen)
        list_->setCurrentItem(chosen);

    // For example, 120 records checked with 3 problems and 2 sets read "120件のうち…3件、重複2組"; with
    // neither, the no-problem sentence is used.
    QString text;
    if (result_.Problems.empty() && result_.Duplicates.empty())
        text = QStringLiteral("%1件を点検しました。問題は見つかりませんでした").arg(result_.Checked);
    else
        text = QStringLiteral("%1件のうち、郵便番号か住所に問題のあるもの%2件、重複%3組")
                   .arg(result_.Checked)
                   .arg(result_.Problems.size())
                   .arg(result_.Duplicates.size());
    if (lookup_->Dictionary().IsEmpty())
        text += QStringLiteral("（郵便番号データがないため、重複だけを点検しました）");
    // The count is the full number of unreadable files, but at most the first three names are
    // listed; with 5 unreadable, it shows 5件 and three names.
    if (!result_.Unreadable.isEmpty())
        text += QStringLiteral("。読めなかったもの%1件: %2").arg(result_.Unreadable.size()).arg(result_.Unreadable.mid(0, 3).join(QStringLiteral("、")));
    summary_->setText(text);
    UpdateButtons();
}

const AddressProblem* AddressCheckPane::ProblemOf(const QTreeWidgetItem* item) const
{
    if (!item || item->data(0, kRowKind).toInt() != RowProblem)
        return nullptr;
    const int i = item->data(0, kRowIndex).toInt();
    // The bounds test covers rows whose stored index does not fit result_. The pointer stays valid
    // until result_ is replaced.
    return i >= 0 && i < static_cast<int>(result_.Problems.size()) ? &result_.Problems[static_cast<size_t>(i)] : nullptr;
}

const DuplicateSet* AddressCheckPane::DuplicatesOf(const QTreeWidgetItem* item) const
{
    // Both a set row and any of its record rows give the set.
    const int kind = item ? item->data(0, kRowKind).toInt() : 0;
    if (kind != RowDuplicate && kind != RowDuplicateRecord)
        return nullptr;
    const int i = item->data(0, kRowIndex).toInt();
    return i >= 0 && i < static_cast<int>(result_.Duplicates.size()) ? &result_.Duplicates[static_cast<size_t>(i)] : nullptr;
}

void AddressCheckPane::UpdateButtons()
{
    const QTreeWidgetItem* item = list_->currentItem();
    const int kind = item ? item->data(0, kRowKind).toInt() : 0;
    const bool ready = IsUpToDate();
    bool suggests = false;
    if (const AddressProblem* p = ProblemOf(item))
        suggests = !p->SuggestedCode.isEmpty() || !p->SuggestedAddress.isEmpty();
    // Going to a record works from any row, even a stale one, because GoToRecord checks the folder
    // itself. Applying needs a suggestion and merging needs a set, both on an up-to-date list.
    goTo_->setEnabled(kind != 0);
    apply_->setEnabled(ready && suggests);
    merge_->setEnabled(ready && DuplicatesOf(item));
}

QTreeWidgetItem* AddressCheckPane::ProblemRow(int problem) const
{
    // A linear scan of the top-level rows only; record children are never returned, and null means
    // no such row.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kRowKind).toInt() == RowProblem && item->data(0, kRowIndex).toInt() == problem)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* AddressCheckPane::DuplicateRow(int set) const
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kRowKind).toInt() == RowDuplicate && item->data(0, kRowIndex).toInt() == set)
            return item;
    }
    return nullptr;
}

bool AddressCheckPane::GoToRecord()
{
    const QTreeWidgetItem* item = list_->currentItem();
    // File names are only meaningful inside folder_, so nothing is chosen once another group is
    // shown.
    if (!item || folder_ != session_->CurrentFolder())
        return false;
    return session_->ChooseRecord(item->data(0, kRowFile).toString());
}

bool AddressCheckPane::ApplySuggestion()
{
    const AddressProblem* chosen = ProblemOf(list_->currentItem());
    // A stale or still-running list may point at records that have since changed, so it is refused
    // here as well as through the disabled button.
    if (!chosen || !IsUpToDate() || folder_ != session_->CurrentFolder())
        return false;
    // A copy: the step makes the list read the book again.
    const AddressProblem problem = *chosen;
    return session_->ApplySuggestion(problem);
}

bool AddressCheckPane::MergeDuplicates()
{
    const QTreeWidgetItem* item = list_->currentItem();
    const DuplicateSet* set = DuplicatesOf(item);
    if (!set || !IsUpToDate() || folder_ != session_->CurrentFolder())
        return false;
    QStringList files = set->FileNames;
    // A record of the set chosen is the one the others go into.
    if (item->data(0, kRowKind).toInt() == RowDuplicateRecord)
        files.move(files.indexOf(item->data(0, kRowFile).toString()), 0);
    // With the set {a, b, c} and row c chosen, {c, a, b} is passed, so c is kept; a chosen set row
    // passes the set's own order.
    return session_->MergeDuplicates(files);
}

} // namespace kavrel
