#pragma once

#include "address/postcodedictionary.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kavrel {

class DictionaryBarcodes;

// The postcode data at the form's side: a postcode typed fills the address (the user picks
// among several areas), a large office's own code offers the office's name and address, an
// address typed offers its postcode, a postcode that is not in the data
// says so beside the field, and 郵便番号データの読み込み… reads Japan Post's file with progress.
class PostcodeLookup : public QObject {
    Q_OBJECT
public:
    // The form's postcode and first address fields; the lookup makes its own offer button, status
    // and note labels, for the form to place. It reads no dictionary until it is given one.
    PostcodeLookup(QLineEdit* postcode, QLineEdit* address, QWidget* parent);
    ~PostcodeLookup() override;

    // The run's opened dictionary, shared with the designer's barcodes; null: one of the lookup's
    // own on the usual index.
    void UseDictionary(DictionaryBarcodes* shared);
    // A dictionary of the lookup's own on the index at path.
    void SetIndexPath(const QString& path);
    // The field an office's name goes into (会社名など).
    void SetCompanyField(QLineEdit* company) { company_ = company; }
    const PostcodeDictionary& Dictionary() const;

    QPushButton* Offer() const { return offer_; }
    QLabel* Status() const { return status_; }
    // "郵便番号データにありません" beside the postcode field.
    QLabel* Note() const { return note_; }

    // Several areas under one postcode: who picks one (a menu unless replaced, e.g. by a test).
    using AreaPicker = std::function<std::optional<PostcodeArea>(const std::vector<PostcodeArea>&)>;
    void SetAreaPicker(AreaPicker picker) { picker_ = std::move(picker); }
    // Several offices under one code: the same for them.
    using OfficePicker = std::function<std::optional<PostcodeOffice>(const std::vector<PostcodeOffice>&)>;
    void SetOfficePicker(OfficePicker picker) { officePicker_ = std::move(picker); }

    // The form was filled with another record: no offer stands, the note follows the code.
    void Refresh();
    // Reads Japan Post's file into the index, with a progress window; says how many were read.
    bool ImportData(const QString& path);
    // Opens the file dialog at once, then ImportData.
    void AskImport();

signals:
    // The lookup changed a field, as typing would.
    void FieldsFilled();
    // An office's name and address went into the form, to be saved at once as one step.
    void OfficeFilled();
    // New postcode data was read in.
    void DataImported();

private:
    void Load();
    void PostcodeTyped();
    void AddressTyped();
    void ApplyArea(const PostcodeArea& area);
    void OfferOffices(const QString& digits);
    void ApplyOffice(const PostcodeOffice& office);
    void UpdateNote();
    void Notify(const QString& text, bool error);

    QWidget* parent_;
    QLineEdit* postcode_;
    QLineEdit* address_;
    QLineEdit* company_ = nullptr;
    DictionaryBarcodes* dictionary_ = nullptr;
    std::unique_ptr<DictionaryBarcodes> own_;
    const PostcodeDictionary none_;
    QPushButton* offer_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* note_ = nullptr;
    std::vector<PostcodeArea> offered_;
    std::vector<PostcodeOffice> offeredOffices_;
    enum class Offer { None, Address, Postcode, Office } offerKind_ = Offer::None;
    AreaPicker picker_;
    OfficePicker officePicker_;
};

} // namespace kavrel
