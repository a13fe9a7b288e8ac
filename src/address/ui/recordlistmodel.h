#pragma once

#include "address/addressstore.h"

#include <QAbstractTableModel>

#include <vector>

namespace kavrel {

class AddressSession;

// The records of the group the session shows, for the record list: the ■ mark and the card
// year's 出, 受 and 喪 as check boxes, the name, the postcode and the address, filtered by the
// search box as it is typed. It follows the session; ticking a box asks the session for the step.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnMark, ColumnSent, ColumnReceived, ColumnMourning, ColumnName, ColumnPostcode, ColumnAddress, ColumnCount };
    // The card mark of a column, 0 for the others.
    static int CardMarkOf(int column);

    explicit RecordListModel(AddressSession* session, QObject* parent = nullptr);

    void SetFilter(const QString& query);
    QString Filter() const { return filter_; }

    int RecordCount() const;
    const RecordSummary& At(int row) const;
    int RowOf(const QString& fileName) const;   // -1 when not shown

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void Reset();
    void Updated(int index);
    void MarksChanged();
    void Refilter();

    AddressSession* session_;
    std::vector<int> shown_;   // indexes into the session's records
    std::vector<int> rowOf_;   // the row of each record, -1 when filtered out
    QString filter_;
};

} // namespace kavrel
