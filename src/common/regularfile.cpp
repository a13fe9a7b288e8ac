#include "common/regularfile.h"

#include <QFile>

#include <sys/stat.h>

namespace kavrel {

bool IsRegularFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // stat follows links, so a link to a FIFO is refused as the FIFO itself would be.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace kavrel
