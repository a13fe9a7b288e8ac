#include "address/mergefields.h"

#include "address/postcodedictionary.h"

namespace kavrel {

QString ShownPostcode(const QString& typed)
{
    const QString digits = NormalizePostcode(typed);
    return digits.isEmpty() ? typed : digits.left(3) + u'-' + digits.mid(3);
}

QString WithHonorific(const QString& name, const QString& honorificLine)
{
    QString honorific = honorificLine;
    if (honorific.isEmpty())
        honorific = QStringLiteral("様");
    else if (honorific == u"-")
        honorific.clear();
    if (honorific.isEmpty() || name.isEmpty())
        return name;
    return name + u' ' + honorific;
}

} // namespace kavrel
