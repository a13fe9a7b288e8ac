#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace kavrel {

class AddressSession;
class RecordListModel;

// The records of the group shown: a search box, the list in reading order, and the buttons
// 新規, 複製, 削除. Selecting a row asks the session to show that record; when the user keeps
// the form as it is, the selection goes back to the record shown. The list keeps its order while
// records are edited; the header sorts it again.
class RecordListPane : public QWidget {
    Q_OBJECT
public:
    explicit RecordListPane(AddressSession* session, QWidget* parent = nullptr);

    RecordListModel* Model() const { return model_; }
    QTableView* View() const { return view_; }
    QLineEdit* Search() const { return search_; }
    QComboBox* YearChooser() const { return years_; }
    QLabel* CountsLabel() const { return counts_; }

    // 1, 2, 3 on a row toggle its 出, 受, 喪; Space in the search box toggles 受 of the one record
    // found, and the box is ready for the next name.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The commands of the buttons and the menu; deleting asks first.
    bool AskDeleteCurrent();
    // The context menu's entries for the record in row (■ and moving to another group).
    void FillRecordMenu(QMenu* menu, int row);

private:
    void SelectCurrent();
    void RowChosen();
    void FillYears();
    void ShowCounts();

    AddressSession* session_;
    RecordListModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* view_ = nullptr;
    QComboBox* years_ = nullptr;
    QLabel* counts_ = nullptr;
};

} // namespace kavrel
