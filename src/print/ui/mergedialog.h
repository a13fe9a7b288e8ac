#pragma once

#include "print/mergesource.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kavrel {

inline const QString kMergeDialogCaption = QStringLiteral("Vandrelアプリシリーズデータ差込印刷");
inline const QString kNoRecordChosenMessage = QStringLiteral("リストからデータを選択して下さい");
// The last entry of the group list: addresses from a CSV file instead of a group.
inline const QString kCsvSourceEntry = QStringLiteral("CSVファイル…");

// The address book window lives in a library above this one: the program says how to open it.
// It gets the dialog as parent, and calls changed whenever it wrote the address data.
using AddressBookOpener = void (*)(QWidget* parent, std::function<void()> changed);
void SetAddressBookOpener(AddressBookOpener opener);

// Results of the dialog (its hidden LabelRet).
constexpr int kMergeResultCancel = -1;
constexpr int kMergeResultOne = 0;   // the selected record only
constexpr int kMergeResultAll = 1;   // every marked record

// The merge print dialog: a group of the address book (or a CSV file) and one record of it, or
// all marked records, and whether the names get their honorifics. Made once per run on first use;
// the groups are read then. The group, the list, the selection, the honorific box and a chosen
// CSV file keep their state between showings.
class MergePrintDialog : public QDialog {
    Q_OBJECT
public:
    // addressDataRoot ends in "/"; empty when there is no address data, and then only the CSV
    // source is offered.
    MergePrintDialog(QWidget* parent, const QString& addressDataRoot);
    ~MergePrintDialog() override;

    // Shows the dialog modally and returns its result: kMergeResultCancel, kMergeResultOne or
    // kMergeResultAll.
    int Run();
    int Result() const;   // LabelRet of the last showing

    bool Honorific() const;
    // The list as it shows now: a group's records or a CSV file's rows; none when no group is
    // chosen.
    const MergeSource* Source() const { return source_.get(); }
    // The selected entry of the list, -1 when none.
    int SelectedEntry() const;
    // What a run in mode (kMergeResultOne or kMergeResultAll) prints, in list order.
    std::vector<int> Entries(int mode) const;

    // The source in use: a group position (-1 for none) or the CSV file.
    bool UsesCsv() const { return usingCsv_; }
    QString CsvFile() const { return csvPath_; }
    int GroupCount() const { return groupCount_; }

    // As choosing in the group list: a group, or the CSV entry (which asks for a file).
    void ChooseGroup(int position);
    void ChooseCsvFile();
    // Reads a CSV file and lists its rows; a file that cannot be read is reported and the list
    // stays as it was. Returns whether it was taken.
    bool OpenCsvFile(const QString& path);
    // Reads the group list and the shown group's records again, keeping the choice.
    void RefreshAddressData();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void Build();
    void SourceChosen(int index);
    void ShowSource(std::unique_ptr<MergeSource> source);
    void ShowCurrentChoice();
    void ReloadChangedCsv();
    void Finish(int result);
    void PrintSelected();

    QString root_;
    int groupCount_ = 0;
    int groupShown_ = -1;   // the group whose records the list shows when not the CSV file
    bool usingCsv_ = false;
    QString csvPath_;
    QDateTime csvModified_;
    qint64 csvSize_ = -1;
    std::unique_ptr<MergeSource> source_;

    QComboBox* groups_ = nullptr;       // ComboG
    QLabel* csvLabel_ = nullptr;        // the CSV file in use and the columns it leaves out
    QListWidget* records_ = nullptr;    // FileG
    QPushButton* one_ = nullptr;        // Command1(0)
    QPushButton* all_ = nullptr;        // Command1(1)
    QCheckBox* honorific_ = nullptr;    // CheckKeisyou
    QLabel* result_ = nullptr;          // LabelRet
};

} // namespace kavrel
