#pragma once

#include "document/frametable.h"

#include <QString>

#include <array>

// The 22 merge fields of an address, in the order of merge frames 31..52.
namespace kavrel {

using MergeTexts = std::array<QString, kMergeFieldCount>;

// Field numbers (slot = kFirstMergeSlot + field).
enum MergeField : int {
    FieldPostalCode = 0,
    FieldAddress1 = 1,
    FieldAddress2 = 2,
    FieldCompany = 3,
    FieldName1 = 4,
    FieldName2 = 5,
    FieldTel1 = 6,
    FieldTel2 = 7,
    FieldMail = 8,
    FieldUrl = 9,
    FieldData1 = 10,
    FieldData2 = 11,
    FieldData3 = 12,   // data 3..10 are fields 12..19
    FieldIndex = 20,
    FieldMemo = 21,
};

// The most a merge frame takes from one field of an address (the memo's lines together): more
// than a frame shows on the largest page at a readable size. Beyond it a value costs the page
// time and memory and adds nothing that could be read.
constexpr qsizetype kMergeTextLimit = 4000;

// text cut to at most limit UTF-16 units, at a whole character (never between the halves of a
// surrogate pair, nor between CR and LF).
QString LimitMergeText(const QString& text, qsizetype limit = kMergeTextLimit);
void LimitMergeTexts(MergeTexts& texts);

// The texts of merge frames 31..52, and putting them back.
MergeTexts ReadMergeTexts(const FrameTable& frames);
void SetMergeTexts(FrameTable& frames, const MergeTexts& texts);

// A postcode as the address book, labels and text frames show it: "123-4567" when it is seven
// digits (with or without a hyphen, "〒", blanks, in either width), otherwise as it was typed.
// The postal-code boxes take its seven digits (the hyphen is no box).
QString ShownPostcode(const QString& typed);

// Whether an address has something to print on: a name (name 1 or 2, or a company) or an address.
bool HasNameOrAddress(const MergeTexts& texts);

// An honorific line of the address book applied to a name: "" gives "様", "-" gives none; an empty
// name stays empty, otherwise the name, one blank and the honorific.
QString WithHonorific(const QString& name, const QString& honorificLine);

} // namespace kavrel
