/*
 * Makes the printed forms of postcodes, names and honorifics for merge fields, and reads and
 * writes the tagged lines that carry names 3 and 4 and the company honorific. One table of tag
 * prefixes and ExtraNames member pointers drives both IsExtraNameLine and ReadExtraNames.
 * ExtraNameLines writes the same tags back. MakeJointNames combines the two stored names with
 * these extras into the printed people.
 */
#include "address/mergefields.h"

#include "address/postcodedictionary.h"

namespace kavrel {

QString ShownPostcode(const QString& typed)
{
    const QString digits = NormalizePostcode(typed);
    // For example, a normalized "1234567" shows as "123-4567"; when normalizing gives nothing, the
    // text is shown exactly as typed.
    return digits.isEmpty() ? typed : digits.left(3) + u'-' + digits.mid(3);
}

QString WithHonorific(const QString& name, const QString& honorificLine)
{
    QString honorific = honorificLine;
    if (honorific.isEmpty())
        honorific = QStringLiteral("様");
    else if (honorific == u"-")
        honorific.clear();
    // Checked after the "-" rule, so both "-" and an empty name give the name alone, with no
    // trailing blank.
    if (honorific.isEmpty() || name.isEmpty())
        return name;
    return name + u' ' + honorific;
}

QString HonorificOfLine(const QString& honorificLine)
{
    if (honorificLine.isEmpty())
        return QStringLiteral("様");
    return honorificLine == u"-" ? QString() : honorificLine;
}

QStringList HonorificChoices()
{
    // The trailing empty string is the choice of no honorific.
    return {QStringLiteral("様"), QStringLiteral("殿"), QStringLiteral("くん"), QStringLiteral("ちゃん"),
        QStringLiteral("先生"), QStringLiteral("御中"), QString()};
}

namespace {

struct Tag {
    const char16_t* Name;
    // The ExtraNames member that the tag's value is stored in.
    QString ExtraNames::*Field;
};

const Tag kTags[] = {
    {kTagName3, &ExtraNames::Name3},
    {kTagHonorific3, &ExtraNames::Honorific3},
    {kTagName4, &ExtraNames::Name4},
    {kTagHonorific4, &ExtraNames::Honorific4},
    {kTagCompanyHonorific, &ExtraNames::CompanyHonorific},
};

} // namespace

bool IsExtraNameLine(const QString& line)
{
    for (const Tag& tag : kTags)
        if (line.startsWith(QStringView(tag.Name)))
            return true;
    return false;
}

ExtraNames ReadExtraNames(const QStringList& lines)
{
    ExtraNames extra;
    for (const QString& line : lines)
        for (const Tag& tag : kTags) {
            const QStringView name(tag.Name);
            if (line.startsWith(name)) {
                // The value is everything after the tag, untrimmed.
                extra.*tag.Field = line.mid(name.size());
                break;
            }
        }
    return extra;
}

QStringList ExtraNameLines(const ExtraNames& extra)
{
    QStringList lines;
    const auto put = [&](const char16_t* tag, const QString& value) { lines << QString::fromUtf16(tag) + value; };
    // A name of only blanks writes no lines, and its honorific is dropped with it; otherwise the
    // honorific line is written even when it is empty.
    if (!extra.Name3.trimmed().isEmpty()) {
        put(kTagName3, extra.Name3);
        put(kTagHonorific3, extra.Honorific3);
    }
    if (!extra.Name4.trimmed().isEmpty()) {
        put(kTagName4, extra.Name4);
        put(kTagHonorific4, extra.Honorific4);
    }
    if (!extra.CompanyHonorific.isEmpty())
        put(kTagCompanyHonorific, extra.CompanyHonorific);
    return lines;
}

JointNames MakeJointNames(const QString& name1, const QString& honorificLine1, const QString& name2,
    const QString& honorificLine2, const ExtraNames& extra, bool honorific)
{
    JointNames joint;
    joint.Known = true;
    const QString names[] = {name1, name2, extra.Name3, extra.Name4};
    const QString lines[] = {honorificLine1, honorificLine2, extra.Honorific3, extra.Honorific4};
    const bool company = !extra.CompanyHonorific.isEmpty();
    for (int i = 0; i < kJointNameCount; ++i) {
        // Index i pairs names[i] with lines[i]: names 1 and 2 take the given honorific lines,
        // names 3 and 4 the stored ones.
        JointName& person = joint.People[static_cast<size_t>(i)];
        // A name of only blanks names no one.
        person.Name = names[i].trimmed().isEmpty() ? QString() : names[i];
        if (honorific && !person.Name.isEmpty()) {
            person.Honorific = HonorificOfLine(lines[i]);
            // With a company honorific set, only the default 様 is removed; any other honorific a
            // person has is kept.
            if (company && person.Honorific == u"様")
                person.Honorific.clear();
        }
    }
    return joint;
}

} // namespace kavrel
