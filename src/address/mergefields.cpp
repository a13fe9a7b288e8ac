#include "address/mergefields.h"

namespace kavrel {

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
