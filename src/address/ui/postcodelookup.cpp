/*
 * Watches the form's postcode and first address fields and looks each edit up in the dictionary
 * behind dictionary_, or in the default-constructed none_ when there is none. A lookup either
 * fills the other field at once or shows one offer button; what a click on it means is held in
 * offerKind_ together with offered_ or offeredOffices_. Typing in either field first withdraws any
 * standing offer, so a click always acts on the latest lookup. UpdateNote keeps the not-found
 * label in step with the postcode text after each change. Nothing is found until UseDictionary or
 * SetIndexPath has given a dictionary, and ImportData rebuilds the index on a worker thread and
 * then reloads it.
 */
#include "address/ui/postcodelookup.h"

#include "address/addresssession.h"
#include "address/pagebarcodes.h"
#include "address/postcodebuilder.h"
#include "common/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <thread>

namespace kavrel {

namespace {

QString HyphenatedCode(const QString& digits)
{
    // Puts the hyphen after the first three characters, so "1234567" gives "123-4567"; a shorter
    // input still gets it, e.g. "12" gives "12-".
    return digits.left(3) + u'-' + digits.mid(3);
}

QString AreaText(const PostcodeArea& area)
{
    // One menu line for an area: the hyphenated code, two spaces, the area's address, then its
    // note in full-width parentheses when it has one.
    QString text = HyphenatedCode(area.Code) + QStringLiteral("  ") + area.Address();
    if (!area.Note.isEmpty())
        text += u'（' + area.Note + u'）';
    return text;
}

} // namespace

PostcodeLookup::PostcodeLookup(QLineEdit* postcode, QLineEdit* address, QWidget* parent)
    : QObject(parent)
    , parent_(parent)
    , postcode_(postcode)
    , address_(address)
{
    // All three widgets start hidden and are parented to the form widget; the form places them
    // through Offer(), Status() and Note(), and each appears only when a lookup has something to
    // say.
    offer_ = new QPushButton(parent);
    offer_->setObjectName(QStringLiteral("PostcodeOffer"));
    offer_->setAutoDefault(false);
    offer_->hide();
    status_ = new QLabel(parent);
    status_->setObjectName(QStringLiteral("DictionaryStatus"));
    status_->setWordWrap(true);
    status_->hide();
    note_ = new QLabel(parent);
    note_->setObjectName(QStringLiteral("PostcodeNote"));
    note_->hide();

    // textEdited fires only for the user's own edits, not for setText, so the setText calls in
    // ApplyArea and ApplyOffice do not start another lookup.
    connect(postcode_, &QLineEdit::textEdited, this, &PostcodeLookup::PostcodeTyped);
    connect(address_, &QLineEdit::textEdited, this, &PostcodeLookup::AddressTyped);
    connect(offer_, &QPushButton::clicked, this, [this] {
        // The click acts on what the last lookup stored, and offerKind_ decides whether the office
        // list or the area list is read.
        if (offerKind_ == Offer::Office) {
            // The picker works on a copy, so it keeps its list even if offeredOffices_ is cleared
            // while the picker runs.
            const std::vector<PostcodeOffice> offices = offeredOffices_;
            if (offices.empty())
                return;
            // One office is taken without asking; with more, officePicker_ chooses, and a nullopt
            // from it leaves the offer standing.
            const std::optional<PostcodeOffice> office
                = offices.size() == 1 ? std::optional<PostcodeOffice>(offices[0]) : officePicker_(offices);
            if (!office)
                return;
            ApplyOffice(*office);
            offer_->hide();
            offeredOffices_.clear();
            UpdateNote();
            // OfficeFilled rather than FieldsFilled, because the form saves the draft at once on
            // this signal.
            emit OfficeFilled();
            return;
        }
        const std::vector<PostcodeArea> areas = offered_;
        if (areas.empty())
            return;
        const std::optional<PostcodeArea> area = areas.size() == 1 ? std::optional<PostcodeArea>(areas[0]) : picker_(areas);
        if (!area)
            return;
        // A Postcode offer comes from typing the address, so only the code is written; an Address
        // offer comes from typing the code, so ApplyArea rewrites the address.
        if (offerKind_ == Offer::Postcode)
            postcode_->setText(HyphenatedCode(area->Code));
        else
            ApplyArea(*area);
        offer_->hide();
        UpdateNote();
        emit FieldsFilled();
    });
    // The default picker is a popup menu just below the address field, whose actions carry their
    // index into areas; closing it without a choice yields nullopt. SetAreaPicker replaces it.
    picker_ = [this](const std::vector<PostcodeArea>& areas) -> std::optional<PostcodeArea> {
        QMenu menu(parent_);
        for (size_t i = 0; i < areas.size(); ++i)
            menu.addAction(AreaText(areas[i]))->setData(static_cast<int>(i));
        QAction* chosen = menu.exec(address_->mapToGlobal(QPoint(0, address_->height())));
        if (!chosen)
            return std::nullopt;
        return areas[static_cast<size_t>(chosen->data().toInt())];
    };
    officePicker_ = [this](const std::vector<PostcodeOffice>& offices) -> std::optional<PostcodeOffice> {
        QMenu menu(parent_);
        for (size_t i = 0; i < offices.size(); ++i)
            menu.addAction(offices[i].Name + QStringLiteral("  ") + offices[i].Address())->setData(static_cast<int>(i));
        QAction* chosen = menu.exec(address_->mapToGlobal(QPoint(0, address_->height())));
        if (!chosen)
            return std::nullopt;
        return offices[static_cast<size_t>(chosen->data().toInt())];
    };
}

PostcodeLookup::~PostcodeLookup() = default;

// A shared dictionary is used as given and any owned one is dropped; null makes an owned one on
// the default index path. Either way Load refreshes it and updates the status and the note.
void PostcodeLookup::UseDictionary(DictionaryBarcodes* shared)
{
    if (shared) {
        own_.reset();
        dictionary_ = shared;
    } else {
        own_ = std::make_unique<DictionaryBarcodes>(DefaultPostcodeIndexPath());
        dictionary_ = own_.get();
    }
    Load();
}

// Always switches to an owned dictionary, even if a shared one was in use.
void PostcodeLookup::SetIndexPath(const QString& path)
{
    own_ = std::make_unique<DictionaryBarcodes>(path);
    dictionary_ = own_.get();
    Load();
}

const PostcodeDictionary& PostcodeLookup::Dictionary() const
{
    // Falls back to none_, so callers always get a reference, even before any dictionary is set.
    return dictionary_ ? dictionary_->Dictionary() : none_;
}

void PostcodeLookup::Load()
{
    // Opened once for the run; again only when an import has replaced the index since.
    if (dictionary_)
        dictionary_->Refresh();
    // While no data is loaded, the status label stays shown and points the user to the import
    // command.
    if (Dictionary().IsEmpty()) {
        status_->setText(QStringLiteral("郵便番号データがありません（「郵便番号データの読み込み…」で、日本郵便の KEN_ALL.CSV か"
                                        "その zip を読み込めます）"));
        status_->show();
    } else {
        status_->hide();
    }
    UpdateNote();
}

void PostcodeLookup::Refresh()
{
    offer_->hide();
    offered_.clear();
    offeredOffices_.clear();
    UpdateNote();
}

void PostcodeLookup::UpdateNote()
{
    // Only a whole code can be missing; a code being typed is not yet one.
    const QString digits = NormalizePostcode(postcode_->text());
    const bool missing = !Dictionary().IsEmpty() && !digits.isEmpty() && Dictionary().Lookup(digits).empty()
        && Dictionary().Offices(digits).empty();
    note_->setText(missing ? QStringLiteral("郵便番号データにありません") : QString());
    note_->setVisible(missing);
    // The note also becomes the field's accessible description, so screen readers hear it; an
    // empty note clears it.
    postcode_->setAccessibleDescription(note_->text());
}

void PostcodeLookup::PostcodeTyped()
{
    // The old offer goes before the new text is looked up, so a click can never apply a result
    // meant for an earlier code.
    offer_->hide();
    offered_.clear();
    offeredOffices_.clear();
    UpdateNote();
    if (Dictionary().IsEmpty())
        return;
    const QString digits = NormalizePostcode(postcode_->text());
    if (digits.isEmpty())
        return;
    const std::vector<PostcodeArea> areas = Dictionary().Lookup(digits);
    // No area is found under the code, so it may be a large office's own code, which is tried
    // next.
    if (areas.empty()) {
        OfferOffices(digits);
        return;
    }
    const QString address = address_->text();
    // An empty address is filled straight away, and the picker is asked only when several areas
    // share the code; no button is shown.
    if (address.trimmed().isEmpty()) {
        const std::optional<PostcodeArea> area = areas.size() == 1 ? std::optional<PostcodeArea>(areas[0]) : picker_(areas);
        if (area) {
            ApplyArea(*area);
            emit FieldsFilled();
        }
        return;
    }
    // A typed address is never overwritten here. If it already begins with one of the areas, with
    // AddressKey applied to both, nothing is offered; otherwise the button offers the area or
    // areas.
    for (const PostcodeArea& a : areas)
        if (AddressKey(address).startsWith(AddressKey(a.Address())))
            return;   // the address already says so
    offered_ = areas;
    offerKind_ = Offer::Address;
    offer_->setText(areas.size() == 1 ? QStringLiteral("住所に入れる: %1").arg(areas[0].Address())
                                      : QStringLiteral("住所を選ぶ（%1件）…").arg(areas.size()));
    offer_->setAccessibleName(offer_->text());
    offer_->show();
}

void PostcodeLookup::ApplyArea(const PostcodeArea& area)
{
    // What the user typed after the area (the house number) stays.
    qsizetype matched = 0;
    Dictionary().LookupAddress(address_->text(), &matched);
    // LookupAddress reports through matched how many leading characters of the current text it
    // recognised; those are replaced by the area's address and the rest is kept. With matched 7 on
    // a 12-character text, the last 5 characters stay.
    address_->setText(area.Address() + address_->text().mid(matched));
    address_->setFocus();
    address_->setCursorPosition(static_cast<int>(address_->text().size()));
    // The code is written only when the field holds no usable code, so a code the user typed is
    // left as it is.
    if (NormalizePostcode(postcode_->text()).isEmpty())
        postcode_->setText(HyphenatedCode(area.Code));
}

// A large office's own code: its name and address are offered, unless the form says so already.
void PostcodeLookup::OfferOffices(const QString& digits)
{
    // Without a company field there is nowhere to put an office name, so no office is offered.
    if (!company_)
        return;
    const std::vector<PostcodeOffice> offices = Dictionary().Offices(digits);
    // Nothing is offered when the company field already equals an office's name and the address
    // already starts with that office's address, both compared through AddressKey.
    for (const PostcodeOffice& o : offices)
        if (AddressKey(company_->text()) == AddressKey(o.Name) && AddressKey(address_->text()).startsWith(AddressKey(o.Address())))
            return;
    if (offices.empty())
        return;
    offeredOffices_ = offices;
    offerKind_ = Offer::Office;
    offer_->setText(offices.size() == 1 ? QStringLiteral("事業所を入れる: %1（%2）").arg(offices[0].Name, offices[0].Address())
                                        : QStringLiteral("事業所を選ぶ（%1件）…").arg(offices.size()));
    offer_->setAccessibleName(offer_->text());
    offer_->show();
}

void PostcodeLookup::ApplyOffice(const PostcodeOffice& office)
{
    // The name and the address together; the code typed stays as it is.
    company_->setText(office.Name);
    address_->setText(office.Address());
    address_->setFocus();
    address_->setCursorPosition(static_cast<int>(address_->text().size()));
}

void PostcodeLookup::AddressTyped()
{
    // The note is not updated here, because the postcode text has not changed.
    offer_->hide();
    offered_.clear();
    offeredOffices_.clear();
    if (Dictionary().IsEmpty())
        return;
    const std::vector<PostcodeArea> areas = Dictionary().LookupAddress(address_->text());
    if (areas.empty())
        return;
    const QString have = NormalizePostcode(postcode_->text());
    // If any matching area already has the code shown in the postcode field, there is nothing to
    // offer.
    for (const PostcodeArea& a : areas)
        if (a.Code == have)
            return;
    offered_ = areas;
    offerKind_ = Offer::Postcode;
    offer_->setText(areas.size() == 1 ? QStringLiteral("郵便番号に入れる: 〒%1").arg(HyphenatedCode(areas[0].Code))
                                      : QStringLiteral("郵便番号を選ぶ（%1件）…").arg(areas.size()));
    offer_->setAccessibleName(offer_->text());
    offer_->show();
}

void PostcodeLookup::Notify(const QString& text, bool error)
{
    ShowMessage(parent_->window(), Notice(error ? MessageIcon::Warning : MessageIcon::Information, kAddressBookCaption, text));
}

void PostcodeLookup::AskImport()
{
    const QString path = QFileDialog::getOpenFileName(parent_->window(), QStringLiteral("郵便番号データの読み込み"), QString(),
        QStringLiteral("日本郵便の郵便番号データ (*.csv *.CSV *.zip *.ZIP);;すべてのファイル (*)"));
    if (!path.isEmpty())
        ImportData(path);
}

bool PostcodeLookup::ImportData(const QString& path)
{
    // The reading runs beside the window, which shows that it works and stays drawn.
    PostcodeImportResult r;
    const QString indexPath = dictionary_ ? dictionary_->Path() : DefaultPostcodeIndexPath();
    // The worker sets done once ImportPostcodeFile returns, and the loop below polls it.
    std::atomic<bool> done = false;
    // A range of 0 to 0 shows a busy indicator. With no cancel button the import always runs to
    // its end, and the dialog appears only if it takes longer than 300 ms.
    QProgressDialog progress(QStringLiteral("郵便番号データを読み込んでいます…"), QString(), 0, 0, parent_->window());
    progress.setWindowTitle(kAddressBookCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setCancelButton(nullptr);
    std::thread worker([&] {
        r = ImportPostcodeFile(path, indexPath);
        done = true;
    });
    // Each pass handles paint and other non-input events for up to 50 ms, so the window stays
    // drawn while user input is held back; the 10 ms sleep keeps the loop from spinning.
    while (!done) {
        progress.setValue(0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(10);
    }
    // The worker writes r, so the thread is joined before r is read.
    worker.join();
    progress.reset();
    if (!r.Ok) {
        Notify(r.Error, true);
        return false;
    }
    // Load reopens the rewritten index and updates the status and the note before listeners hear
    // DataImported.
    Load();
    emit DataImported();
    QString text = PostcodeImportOutcome(r);
    // At most the first five skipped lines are listed after the count; for example, 12 skipped
    // lines still list only five.
    if (r.SkippedCount > 0)
        text += QStringLiteral("\r\n読めなかった%1行は飛ばしました: %2").arg(r.SkippedCount).arg(r.Skipped.mid(0, 5).join(QStringLiteral("、")));
    Notify(text, false);
    return true;
}

} // namespace kavrel
