#pragma once

#include "address/addressstore.h"

#include <QAbstractTableModel>

#include <vector>

namespace kavrel {

// The records of one group for the record list: the ■ mark as a check box, the name, the
// postcode and the address, filtered by the search box as it is typed.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnMark, ColumnName, ColumnPostcode, ColumnAddress, ColumnCount };

    explicit RecordListModel(QObject* parent = nullptr);

    void SetRecords(std::vector<RecordSummary> records);
    void SetFilter(const QString& query);
    // One record written, renamed or removed: the list follows without reading the folder again.
    void Replace(const QString& oldFileName, const RecordSummary& record);
    void Remove(const QString& fileName);
    QString Filter() const { return filter_; }

    int RecordCount() const { return static_cast<int>(records_.size()); }
    const RecordSummary& At(int row) const;
    int RowOf(const QString& fileName) const;   // -1 when not shown

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The user ticked or cleared the mark of a record; the window renames the file.
    void MarkRequested(const QString& fileName, bool marked);

private:
    void Refilter();

    std::vector<RecordSummary> records_;
    std::vector<int> shown_;   // indexes into records_
    QString filter_;
};

} // namespace kavrel
