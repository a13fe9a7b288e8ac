#include "common/picturefile.h"

#include "common/regularfile.h"

#include <QImageReader>
#include <QtGlobal>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kavrel {

namespace {

// Some image libraries (libpng's default error handler among them) write to standard error
// themselves. While a picture is decoded, that output goes to a temporary file and is then
// passed on as warnings, through whatever message handler the program has installed.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        capture_ = std::tmpfile();
        if (!capture_)
            return;
        saved_ = ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::dup2(::fileno(capture_), STDERR_FILENO) < 0) {
            Close();
            return;
        }
    }

    ~StandardErrorCapture()
    {
        if (saved_ < 0) {
            Close();
            return;
        }
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        QByteArray text;
        std::rewind(capture_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, capture_)) > 0 && text.size() < 65536)
            text.append(buffer, static_cast<qsizetype>(n));
        Close();
        for (const QByteArray& line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                qWarning("%s", line.constData());
    }

    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

private:
    void Close()
    {
        if (saved_ >= 0)
            ::close(saved_);
        saved_ = -1;
        if (capture_)
            std::fclose(capture_);
        capture_ = nullptr;
    }

    std::FILE* capture_ = nullptr;
    int saved_ = -1;
};

} // namespace

QImage ReadPictureFile(const QString& path, QString* error)
{
    if (!IsRegularFile(path)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return {};
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image;
    {
        const StandardErrorCapture capture;
        image = reader.read();
    }
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace kavrel
