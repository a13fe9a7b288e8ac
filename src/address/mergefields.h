#pragma once

#include "document/mergetexts.h"

#include <QString>
#include <QStringList>

// What the address book adds to the merge fields of a record.
namespace kavrel {

// A postcode as the address book, labels and text frames show it: "123-4567" when it is seven
// digits (with or without a hyphen, "〒", blanks, in either width), otherwise as it was typed.
// The postal-code boxes take its seven digits (the hyphen is no box).
QString ShownPostcode(const QString& typed);

// An honorific line of the address book applied to a name: "" gives "様", "-" gives none; an empty
// name stays empty, otherwise the name, one blank and the honorific.
QString WithHonorific(const QString& name, const QString& honorificLine);

// The honorific an honorific line prints: "" gives "様", "-" none, anything else itself.
QString HonorificOfLine(const QString& honorificLine);

// Names 3 and 4, their honorifics and the company's honorific live in lines after the two
// honorific lines, each a tag and its value ("<氏名３>山田 次郎"). Readers that know only two
// names stop before them; the address book keeps every other line there as it is.
inline constexpr char16_t kTagName3[] = u"<氏名３>";
inline constexpr char16_t kTagHonorific3[] = u"<敬称３>";
inline constexpr char16_t kTagName4[] = u"<氏名４>";
inline constexpr char16_t kTagHonorific4[] = u"<敬称４>";
inline constexpr char16_t kTagCompanyHonorific[] = u"<会社敬称>";

// The honorifics the form offers, as printed; the first is the default.
QStringList HonorificChoices();

// What a record's own lines say about its people beyond names 1 and 2.
struct ExtraNames {
    QString Name3;
    QString Honorific3 = QStringLiteral("-");   // honorific lines, as stored
    QString Name4;
    QString Honorific4 = QStringLiteral("-");
    QString CompanyHonorific;                   // "御中" or empty
    bool operator==(const ExtraNames&) const = default;
};

// Reads the tagged lines among lines (the lines after the two honorific lines).
ExtraNames ReadExtraNames(const QStringList& lines);
// Whether line is one of the tagged lines.
bool IsExtraNameLine(const QString& line);
// The tagged lines for extra, none for what is empty.
QStringList ExtraNameLines(const ExtraNames& extra);

// The people of a record as printed: honorific lines applied (none at all when honorific is
// false), and where the company takes 御中 its people take no 様.
JointNames MakeJointNames(const QString& name1, const QString& honorificLine1, const QString& name2,
    const QString& honorificLine2, const ExtraNames& extra, bool honorific);

} // namespace kavrel
