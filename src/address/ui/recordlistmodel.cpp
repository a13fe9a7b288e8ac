#include "address/ui/recordlistmodel.h"

#include <algorithm>

namespace kavrel {

RecordListModel::RecordListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void RecordListModel::SetRecords(std::vector<RecordSummary> records)
{
    beginResetModel();
    records_ = std::move(records);
    Refilter();
    endResetModel();
}

void RecordListModel::SetFilter(const QString& query)
{
    if (query == filter_)
        return;
    beginResetModel();
    filter_ = query;
    Refilter();
    endResetModel();
}

void RecordListModel::Replace(const QString& oldFileName, const RecordSummary& record)
{
    beginResetModel();
    std::erase_if(records_, [&](const RecordSummary& r) { return r.FileName == oldFileName || r.FileName == record.FileName; });
    const auto at = std::lower_bound(records_.begin(), records_.end(), record.FileName,
        [](const RecordSummary& r, const QString& name) { return r.FileName < name; });
    records_.insert(at, record);
    Refilter();
    endResetModel();
}

void RecordListModel::Remove(const QString& fileName)
{
    beginResetModel();
    std::erase_if(records_, [&](const RecordSummary& r) { return r.FileName == fileName; });
    Refilter();
    endResetModel();
}

void RecordListModel::Refilter()
{
    shown_.clear();
    shown_.reserve(records_.size());
    const QStringList words = SearchWords(filter_);
    for (size_t i = 0; i < records_.size(); ++i)
        if (words.isEmpty() || MatchesSearch(records_[i], words))
            shown_.push_back(static_cast<int>(i));
}

const RecordSummary& RecordListModel::At(int row) const
{
    return records_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
}

int RecordListModel::RowOf(const QString& fileName) const
{
    for (size_t row = 0; row < shown_.size(); ++row)
        if (records_[static_cast<size_t>(shown_[row])].FileName == fileName)
            return static_cast<int>(row);
    return -1;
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
    if (index.column() == ColumnMark)
        return role == Qt::CheckStateRole ? QVariant(r.Marked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::ToolTipRole)
        return r.FileName;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColumnName:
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
    static const char16_t* const titles[] = {u"■", u"氏名", u"郵便番号", u"住所"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QVariant();
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColumnMark)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RecordListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ColumnMark || role != Qt::CheckStateRole)
        return false;
    const bool marked = value.toInt() == Qt::Checked;
    const RecordSummary& r = At(index.row());
    if (r.Marked != marked)
        emit MarkRequested(r.FileName, marked);
    return true;
}

} // namespace kavrel
