#pragma once

#include "print/labelmemory.h"
#include "print/labelsheet.h"
#include "print/mergesource.h"
#include "print/outputpages.h"
#include "print/printsettings.h"

#include "address/addresssession.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace kavrel {

class LabelSheetView;
class SenderPicker;

inline const QString kMergeDialogCaption = QStringLiteral("Vandrelアプリシリーズデータ差込印刷");
inline const QString kNoRecordChosenMessage = QStringLiteral("リストからデータを選択して下さい");
// The last entry of the group list: addresses from a CSV file instead of a group.
inline const QString kCsvSourceEntry = QStringLiteral("CSVファイル…");

// The address book window lives in a library above this one: the window that makes the dialog
// says how to open it. It gets the dialog as parent, and calls changed whenever it wrote the
// address data.
using AddressBookOpener = std::function<void(QWidget* parent, std::function<void()> changed)>;

// Results of the dialog (its hidden LabelRet).
constexpr int kMergeResultCancel = -1;
constexpr int kMergeResultOne = 0;   // the selected record only
constexpr int kMergeResultAll = 1;   // every marked record

// The entry of the label-sheet list for a page per record.
inline const QString kNoLabelSheetEntry = QStringLiteral("なし（1件を1ページに）");

// The merge print dialog: a group of the address book (or a CSV file) and one record of it, or
// all marked records, whether the names get their honorifics, and the label sheet to print on
// (none: a page per record). Made once per run on first use. The groups are read then and again
// at a showing when the group list files (or the address data's folder) changed; the record list
// is read again at every showing. The group, the list, the selection, the honorific box, a chosen
// CSV file and the label settings keep their state between showings.
class MergePrintDialog : public QDialog {
    Q_OBJECT
public:
    // addressDataRoot ends in "/"; empty when there is no address data, and then only the CSV
    // source is offered. labelSheetsPath is the user's layouts file, labelRunsPath the file that
    // remembers which sheet each template was last merged onto.
    MergePrintDialog(QWidget* parent, const QString& addressDataRoot,
        const QString& labelSheetsPath = DefaultUserLabelSheetsPath(),
        const QString& labelRunsPath = DefaultLabelRunsPath());
    ~MergePrintDialog() override;

    // Shows the dialog modally and returns its result: kMergeResultCancel, kMergeResultOne or
    // kMergeResultAll.
    int Run();
    int Result() const;   // LabelRet of the last showing

    bool Honorific() const;
    // The sender of the run (差出人), or none.
    SenderPicker* Sender() const { return sender_; }
    // The list as it shows now: a group's records or a CSV file's rows; none when no group is
    // chosen.
    const MergeSource* Source() const { return source_.get(); }
    // The selected entry of the list, -1 when none.
    int SelectedEntry() const;
    // What a run in mode (kMergeResultOne or kMergeResultAll) prints, in list order.
    std::vector<int> Entries(int mode) const;

    // 年賀状の一年: a run of all records of a group chosen by a card year's marks.
    struct CardRun {
        int Year = 0;
        CardChoice Choice = CardChoice::Marked;
        bool IncludeMourning = false;
    };
    // The card year run as set, when the box is ticked and a group is shown.
    std::optional<CardRun> CardYearRun() const;
    void SetCardYearRun(std::optional<CardRun> run);
    // What kMergeResultAll takes with the card year run, and what it leaves out.
    CardSelection CardSelectionNow() const;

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
    // The address data in use from the next showing on (the caller looks for it at each command,
    // so data put in place while the program runs is found).
    void SetAddressDataRoot(const QString& root);
    // Reads the group list and the shown group's records again now, keeping the chosen group (by
    // name) and record (by file name) where they are still there. A showing does this by itself
    // when the group list files changed; the address book calls it when it wrote the data.
    void RefreshAddressData();
    // Follows the address book open on the same data, if any: its changes show at once, and its
    // form is settled before a run.
    void ListenToBook();

    // How the "住所録…" button opens the address book; without one there is no such button.
    void SetAddressBookOpener(AddressBookOpener opener);

    // The template's page size, for the note when it is not the label's.
    void SetTemplateSize(QSizeF mm);
    // The template about to be merged (its file, empty for one not saved yet) and its page size.
    // Another template than the last one starts on the sheet it was last merged onto, or on plain
    // pages when it was not, or when it is postcard-sized; the same one keeps what is chosen.
    void SetTemplate(const QString& path, QSizeF mm);
    // The run just started: its template remembers the sheet it went onto (or plain pages).
    void RememberRun();
    // The layouts offered: the built-in ones, then the user's.
    const std::vector<LabelSheet>& LabelSheets() const { return sheets_; }
    // 0 for none, otherwise 1 + the index in LabelSheets().
    void ChooseLabelSheet(int entry);
    // The run onto label sheets as chosen, or nothing for a page per record.
    std::optional<LabelRun> Labels() const;
    // The note shown when the template's size is not the label's ("" when none).
    QString SizeNote() const;
    // Opens the user's layouts for editing; the list is read again afterwards.
    void EditLabelSheets();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    void Build();
    QWidget* BuildCardBox();
    void ShowCardNote();
    QWidget* BuildLabelBox();
    void LoadLabelSheets(const QString& keep);
    void LabelSheetChosen();
    void FindLabelSheet(const QString& query);
    void RefreshGroups();
    void ListGroupRecords(const QString& keepSelected);
    QString ListName(int index) const;
    void SourceChosen(int index);
    void ShowSource(std::unique_ptr<MergeSource> source);
    void ShowCurrentChoice();
    void ReloadChangedCsv();
    void Finish(int result);
    void PrintSelected();

    bool SettleBook();

    QString root_;
    QPointer<AddressSession> book_;
    QString groupsReadFrom_;   // the root the group list was read from
    QString groupsStamp_;      // the group list files as they were then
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
    SenderPicker* sender_ = nullptr;
    QGroupBox* cardBox_ = nullptr;      // 年賀状の年で選ぶ
    QSpinBox* cardYear_ = nullptr;
    QComboBox* cardChoice_ = nullptr;
    QCheckBox* withoutMourning_ = nullptr;   // 喪中を除く
    QLabel* cardNote_ = nullptr;        // how many the choice takes and leaves out
    QLabel* result_ = nullptr;          // LabelRet
    QHBoxLayout* groupRow_ = nullptr;
    QPushButton* addressBook_ = nullptr;
    AddressBookOpener openAddressBook_;

    QString labelSheetsPath_;
    std::vector<LabelSheet> sheets_;
    QSizeF templateMm_;
    LabelRunMemory labelRuns_;
    std::optional<QString> templatePath_;   // the template last set; none before the first
    QGroupBox* labelBox_ = nullptr;
    QComboBox* sheetList_ = nullptr;    // ラベル用紙
    QLineEdit* findSheet_ = nullptr;    // part numbers, counts, sizes
    QLabel* findNote_ = nullptr;        // nothing matched
    QPushButton* editSheets_ = nullptr;
    QSpinBox* start_ = nullptr;         // 開始位置
    QSpinBox* labelCopies_ = nullptr;   // labels per record
    QCheckBox* outline_ = nullptr;      // 枠線を印刷
    LabelSheetView* sheetView_ = nullptr;
    QLabel* sizeNote_ = nullptr;
};

} // namespace kavrel
