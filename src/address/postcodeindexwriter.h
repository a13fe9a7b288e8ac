#pragma once

#include "address/postcodedictionary.h"

#include <QByteArray>

#include <vector>

// Writing the postcode index (address/postcodeindex.h) from the published rows: what each row
// means (its town, notes, building, keys) worked out once here, so that a lookup only reads.
namespace kavrel {

// One list's edition and how current it is, as the header keeps it.
struct PostcodeListState {
    quint32 Edition = 0;   // postcodeindex::Edition
    quint32 AddMonth = 0, DeleteMonth = 0, Flags = 0;
};

// The whole index; codes receives the number of distinct postcodes of the areas, places the
// number of areas as a lookup shows them.
// The rows are taken, and let go as soon as they are written.
QByteArray WritePostcodeIndex(std::vector<PostcodeAddressRow> areas, const PostcodeListState& areaState,
    std::vector<PostcodeOfficeRow> offices, const PostcodeListState& officeState, int* codes, int* places);

} // namespace kavrel
