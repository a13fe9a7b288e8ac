#pragma once

#include "address/sender.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace kavrel {

// The sender (差出人) of a run, as the merge and print dialogs show it: a group of the address
// book and one of its records, or none. The choice is remembered (sender.txt) at once, so both
// dialogs and the window's export and preview share it. A remembered record that is gone is said
// beside the boxes and not used.
class SenderPicker : public QWidget {
    Q_OBJECT
public:
    explicit SenderPicker(QWidget* parent, QString memoryPath = DefaultSenderMemoryPath());

    // Lists the groups of root (empty: no address data) and shows the remembered choice.
    void SetAddressDataRoot(const QString& root);
    // Reads the remembered choice again (the other dialog may have changed it).
    void Refresh() { SetAddressDataRoot(root_); }

    // As the user chooses: group -1 for none; a record of that group (its file name).
    void Choose(int group, const QString& record);
    SenderChoice Choice() const;
    // The chosen sender's fields; none when there is no sender. False with the message when the
    // chosen record cannot be read any more.
    bool Texts(std::optional<MergeTexts>& texts, QString* error) const;

    QComboBox* GroupBox() const { return groups_; }
    QComboBox* RecordBox() const { return records_; }
    QLabel* Note() const { return note_; }

signals:
    void Changed();

private:
    void ListRecords(int group, const QString& keep);
    void Chosen();

    QString memoryPath_;
    QString root_;
    QComboBox* groups_ = nullptr;
    QComboBox* records_ = nullptr;
    QLabel* note_ = nullptr;
    bool filling_ = false;
};

} // namespace kavrel
