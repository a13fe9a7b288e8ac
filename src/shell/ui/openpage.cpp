#include "shell/ui/openpage.h"

#include "common/ui/messagebox.h"
#include "shell/openpage.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace kavrel {

void OpenPage(QWidget* parent, const QUrl& url)
{
    // A viewer handed a file that is not there reports nothing back to us.
    if ((url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()) || !QDesktopServices::openUrl(url))
        ShowMessage(parent, PageNotOpenedMessage(url));
}

} // namespace kavrel
