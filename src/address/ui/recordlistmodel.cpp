/*
 * Shows the session's record summaries as a filtered table. shown_ holds the record index behind
 * each visible row, and rowOf_ maps each record index back to its row, or to -1; Refilter rebuilds
 * both from SearchWords of the filter. A reset of the records or a new filter rebuilds them inside
 * a model reset, an update to one record repaints only its row, and card-mark changes repaint the
 * card columns. Check states are read from the session and written back to it.
 */
#include "address/ui/recordlistmodel.h"

#include "address/addresssession.h"

namespace kavrel {

RecordListModel::RecordListModel(AddressSession* session, QObject* parent)
    : QAbstractTableModel(parent)
    , session_(session)
{
    connect(session_, &AddressSession::RecordsReset, this, &RecordListModel::Reset);
    connect(session_, &AddressSession::RecordUpdated, this, &RecordListModel::Updated);
    connect(session_, &AddressSession::CardMarksChanged, this, &RecordListModel::MarksChanged);
    Refilter();
}

// Gives the mark bit for each of the three card columns, and 0 for every other column; callers
// treat 0 as false.
int RecordListModel::CardMarkOf(int column)
{
    switch (column) {
    case ColumnSent: return MarkSent;
    case ColumnReceived: return MarkReceived;
    case ColumnMourning: return MarkMourning;
    default: return 0;
    }
}

void RecordListModel::MarksChanged()
{
    // Repaints the check state of every column from ColumnSent to ColumnMourning, across all
    // visible rows.
    if (rowCount() > 0)
        emit dataChanged(index(0, ColumnSent), index(rowCount() - 1, ColumnMourning), {Qt::CheckStateRole});
}

void RecordListModel::Reset()
{
    beginResetModel();
    Refilter();
    endResetModel();
}

void RecordListModel::Updated(int index)
{
    // The row stays where it is, even when it no longer matches the search: it is what the user
    // is working on.
    if (index < 0 || index >= static_cast<int>(rowOf_.size()) || rowOf_[static_cast<size_t>(index)] < 0)
        return;
    const int row = rowOf_[static_cast<size_t>(index)];
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
}

void RecordListModel::SetFilter(const QString& query)
{
    // The same query again does nothing, which avoids a model reset.
    if (query == filter_)
        return;
    beginResetModel();
    filter_ = query;
    Refilter();
    endResetModel();
}

void RecordListModel::Refilter()
{
    const std::vector<RecordSummary>& records = session_->Records();
    shown_.clear();
    shown_.reserve(records.size());
    // rowOf_ covers every record and starts at -1, and an empty word list shows every record. With
    // records 0 to 4 and only 1 and 3 matching, shown_ is {1, 3} and rowOf_ is {-1, 0, -1, 1, -1}.
    rowOf_.assign(records.size(), -1);
    const QStringList words = SearchWords(filter_);
    for (size_t i = 0; i < records.size(); ++i) {
        if (words.isEmpty() || MatchesSearch(records[i], words)) {
            rowOf_[i] = static_cast<int>(shown_.size());
            shown_.push_back(static_cast<int>(i));
        }
    }
}

int RecordListModel::RecordCount() const
{
    return static_cast<int>(session_->Records().size());
}

const RecordSummary& RecordListModel::At(int row) const
{
    // row must be a visible row; it is not checked here.
    return session_->Records()[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
}

int RecordListModel::RowOf(const QString& fileName) const
{
    const int index = session_->IndexOf(fileName);
    // Gives -1 for an unknown file and for a record outside the filter.
    return index >= 0 && index < static_cast<int>(rowOf_.size()) ? rowOf_[static_cast<size_t>(index)] : -1;
}

int RecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RecordSummary& r = At(index.row());
    // The mark column has no display text, only a check state and accessible text.
    if (index.column() == ColumnMark) {
        if (role == Qt::CheckStateRole)
            return r.Marked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return r.Marked ? QStringLiteral("■印あり") : QStringLiteral("■印なし");
        return {};
    }
    if (const int mark = CardMarkOf(index.column())) {
        // The card marks for a file are bits in the session's value for it, tested with this
        // column's bit.
        const bool on = (session_->CardMarks(r.FileName) & mark) != 0;
        const QString letter = CardMarkLetter(static_cast<CardMark>(mark));
        if (role == Qt::CheckStateRole)
            return on ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QStringLiteral("%1年 %2%3").arg(session_->CardYear()).arg(letter, on ? QStringLiteral("あり") : QStringLiteral("なし"));
        return {};
    }
    if (role == Qt::ToolTipRole)
        return r.FileName;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case ColumnName:
        // Falls back from name 1 to the company and then to the file name.
        return r.Name1.isEmpty() ? (r.Company.isEmpty() ? r.FileName : r.Company) : r.Name1;
    case ColumnPostcode:
        return r.PostalCode;
    case ColumnAddress:
        return r.Address1;
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char16_t* const titles[] = {u"■", u"出", u"受", u"喪", u"氏名", u"郵便番号", u"住所"};
    // The titles follow column order, and sections out of range get none.
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && (index.column() == ColumnMark || CardMarkOf(index.column())))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked counts as unchecked.
    const bool marked = value.toInt() == Qt::Checked;
    if (const int mark = CardMarkOf(index.column())) {
        const QString name = At(index.row()).FileName;
        // The session is asked to toggle, so it is called only when the wanted state differs from
        // the current one.
        if (((session_->CardMarks(name) & mark) != 0) == marked)
            return true;
        return session_->ToggleCardMark(name, static_cast<CardMark>(mark));
    }
    if (index.column() != ColumnMark)
        return false;
    const RecordSummary& r = At(index.row());
    if (r.Marked == marked)
        return true;
    // The file name is copied before SetMarked, so the call is not handed a reference into the
    // session's own records.
    const QString name = r.FileName;
    return session_->SetMarked(name, marked);
}

} // namespace kavrel
