/*
 * Builds the warning shown when the system fails to open a page, naming the local path or the full
 * address.
 */
#include "shell/openpage.h"

namespace kavrel {

Message PageNotOpenedMessage(const QUrl& url)
{
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return Notice(MessageIcon::Warning, kMainWindowCaption, TwoLines(QStringLiteral("ページを開けませんでした"), where));
}

} // namespace kavrel
