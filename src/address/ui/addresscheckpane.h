#pragma once

#include "address/addresscheck.h"

#include <QDockWidget>

#include <thread>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavrel {

class AddressSession;
class PostcodeLookup;

// 住所録の点検: the group shown checked against the postcode data, beside the window. Each record
// with a wrong or missing postcode, or an address its code does not name, is a row with what the
// data suggests; each set of records that look like one person is a row with its records under
// it. From a row the user goes to the record, applies the suggestion or merges the set, each as
// one step of the session. The check runs beside the window and again whenever the book changes.
class AddressCheckPane : public QDockWidget {
    Q_OBJECT
public:
    AddressCheckPane(AddressSession* session, PostcodeLookup* lookup, QWidget* parent);
    ~AddressCheckPane() override;

    // Shows the pane and checks the group shown (what the form holds is saved first).
    void Start();
    // Checks the group shown again (once the running check ends, if one runs).
    void Recheck();
    bool IsChecking() const { return worker_.joinable(); }
    // The list shows the book as it is: no change since the last check ended.
    bool IsUpToDate() const { return !stale_ && !IsChecking(); }

    const AddressCheck& Result() const { return result_; }
    QTreeWidget* List() const { return list_; }
    QLabel* Summary() const { return summary_; }

    // What the buttons do with the row chosen (or the row given).
    bool GoToRecord();
    bool ApplySuggestion();
    bool MergeDuplicates();
    // The row of a problem (index into Result().Problems) or a duplicate set.
    QTreeWidgetItem* ProblemRow(int problem) const;
    QTreeWidgetItem* DuplicateRow(int set) const;

signals:
    // A check ended and the list shows it.
    void Checked();

private:
    void Begin();
    void Finished(const QString& folder, quint64 generation, AddressCheck check);
    void Fill();
    void UpdateButtons();
    const AddressProblem* ProblemOf(const QTreeWidgetItem* item) const;
    const DuplicateSet* DuplicatesOf(const QTreeWidgetItem* item) const;
    void Join();

    AddressSession* session_;
    PostcodeLookup* lookup_;
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* goTo_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* merge_ = nullptr;
    QPushButton* recheck_ = nullptr;
    QTimer* again_ = nullptr;
    AddressCheck result_;
    QString folder_;            // the group folder result_ is of
    std::thread worker_;
    quint64 generation_ = 0;
    bool pending_ = false;      // the book changed while a check ran
    bool started_ = false;      // the user asked for the check: it follows the book from then on
    bool stale_ = false;        // the book changed since result_ was read
};

} // namespace kavrel
