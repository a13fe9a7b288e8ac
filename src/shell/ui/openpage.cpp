#include "shell/ui/openpage.h"

#include "common/ui/messagebox.h"
#include "shell/openpage.h"

#include <QDesktopServices>

namespace kavrel {

void OpenPage(QWidget* parent, const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        ShowMessage(parent, PageNotOpenedMessage(url));
}

} // namespace kavrel
