#include "shell/windowtitle.h"

#include "common/message.h"

#include <QFileInfo>

namespace kavrel {

QString MainWindowTitle(const QString& filePath)
{
    QString name = filePath.isEmpty() ? QStringLiteral("(無題)") : QFileInfo(filePath).fileName();
    // A "[*]" of the name itself would be taken for the mark.
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return name + QStringLiteral("[*] - ") + kMainWindowCaption;
}

} // namespace kavrel
