// turn: turns one bitmap file by a quarter turn and writes "turnpic.bmp" beside it.
// It shows nothing and prints nothing; the exit status says whether the output was written.

#include "bitmap.h"
#include "request.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace {

enum Exit { Written = 0, NothingAsked = 1, NotABitmapName = 2, Unreadable = 3, NotWritten = 4 };

void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// Any other bitmap variant, or another image format under a ".bmp" name, through Qt's loaders.
int TurnThroughLoader(int argc, char** argv, const turn::Request& request, const std::string& output)
{
    QCoreApplication app(argc, argv); // lets the loader find its format plugins
    QImageReader reader(QString::fromUtf8(request.Path));
    reader.setAllocationLimit(1024);
    QImage image = reader.read();
    if (image.isNull())
        return Unreadable;
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        return Unreadable;
    turn::PixelView view;
    view.Top = image.constBits();
    view.Stride = image.bytesPerLine();
    view.Width = image.width();
    view.Height = image.height();
    view.BytesPerPixel = alpha ? 4 : 3;
    view.XPixelsPerMetre = image.dotsPerMeterX();
    view.YPixelsPerMetre = image.dotsPerMeterY();
    return turn::WriteTurned(view, request.Clockwise, output) ? Written : NotWritten;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(Silent);
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            joined += ' ';
        joined += argv[i];
    }
    const auto request = turn::ParseArguments(joined);
    if (!request)
        return NothingAsked;
    if (!turn::HasBmpSuffix(request->Path))
        return NotABitmapName;
    const std::string output = turn::OutputPathFor(request->Path);

    turn::FileBytes file;
    if (!file.Open(request->Path))
        return Unreadable;
    turn::PixelView view;
    switch (turn::ProbeBitmap(file, view)) {
    case turn::BmpProbe::Direct:
        return turn::WriteTurned(view, request->Clockwise, output) ? Written : NotWritten;
    case turn::BmpProbe::Refused:
        return Unreadable;
    case turn::BmpProbe::Loader:
        file.Release();
        return TurnThroughLoader(argc, argv, *request, output);
    }
    return Unreadable;
}
