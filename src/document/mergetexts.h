#pragma once

#include "document/frametable.h"

#include <QString>

#include <array>

// The 22 merge fields of an address, in the order of merge frames 31..52: what a merged record
// puts on a page.
namespace kavrel {

// One person of a record's joint names (連名): the name as written (surname and given name
// apart at a blank) and the honorific as printed ("" when none).
struct JointName {
    QString Name;
    QString Honorific;
    bool operator==(const JointName&) const = default;
};

// The most people one record names together: name 1, name 2 and two more.
constexpr int kJointNameCount = 4;

// The people of a record as the joint-name layout sets them. Known is false where the source
// said nothing about them (a page without a record); the frame's own text is then set.
struct JointNames {
    bool Known = false;
    std::array<JointName, kJointNameCount> People;
    bool operator==(const JointNames&) const = default;
};

// The texts of the 22 merge frames, plus the people of the record apart from their frames.
struct MergeTexts : std::array<QString, kMergeFieldCount> {
    JointNames Joint;
    bool operator==(const MergeTexts&) const = default;
};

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

// Whether a record names someone (a name or a company) or gives an address line; one with
// neither would print a card that reaches no one.
bool HasNameOrAddress(const MergeTexts& texts);

} // namespace kavrel
