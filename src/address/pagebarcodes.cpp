/*
 * Holds the postcode dictionary for a run. It is opened lazily on first use and reopened by
 * Refresh only when the index file's existence, size or modification time differs from what was
 * read. Barcode and PlaceNameLength both go through Dictionary(), so a page never triggers a
 * second opening.
 */
#include "address/pagebarcodes.h"

#include "address/customerbarcode.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace kavrel {

DictionaryBarcodes::DictionaryBarcodes(QString indexPath)
    : path_(std::move(indexPath))
{
}

DictionaryBarcodes::Stamp DictionaryBarcodes::StampNow() const
{
    const QFileInfo file(path_);
    if (!file.exists())
        return {};
    // Existence, size and modification time together stand for the file read; a missing file gives
    // the default stamp.
    return {true, file.size(), file.lastModified()};
}

const PostcodeDictionary& DictionaryBarcodes::Dictionary() const
{
    if (!dictionary_) {
        // The stamp is taken before loading, so a file replaced during the load differs from read_
        // at the next Refresh.
        read_ = StampNow();
        ++openings_;
        dictionary_.emplace();
        // A missing or damaged index is an empty dictionary: pages say there is no postcode data.
        dictionary_->Load(path_);
    }
    return *dictionary_;
}

bool DictionaryBarcodes::Refresh()
{
    // A dictionary that was never opened is always read.
    if (dictionary_ && StampNow() == read_)
        return false;
    dictionary_.reset();
    Dictionary();
    return true;
}

PageBarcode DictionaryBarcodes::Barcode(const FrameTable& frames) const
{
    const PageAddress page = PageBarcodeAddress(frames);
    CustomerBarcode barcode = MakeCustomerBarcode(page.Postcode, page.Address, Dictionary());
    PageBarcode out;
    out.Symbols = std::move(barcode.Symbols);
    out.Postcode = page.Postcode;
    out.Reason = barcode.Error;
    // Symbols are kept only when there is no error, while Reason carries the error text.
    if (!barcode.Ok())
        out.Symbols.clear();
    return out;
}

qsizetype DictionaryBarcodes::PlaceNameLength(const QString& postcode, const QString& address) const
{
    const QString code = NormalizePostcode(postcode);
    // Anything that does not normalize to seven digits gives -1 without touching the dictionary.
    if (code.size() != 7)
        return -1;
    const BarcodeAreas areas = BarcodeAreasOf(Dictionary(), code);
    int longest = -1;
    // The longest match among the postcode's areas wins; -1 stays when no area matches or the code
    // has none.
    for (const AreaName& area : areas.Areas)
        longest = std::max(longest, AreaNameLength(address, area));
    return longest;
}

} // namespace kavrel
