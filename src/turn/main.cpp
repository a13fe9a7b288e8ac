// turn: turns one bitmap file by a quarter turn and writes "turnpic.bmp" beside it.
// It shows nothing and prints nothing; the exit status says whether the output was written.

#include "bitmap.h"
#include "loader.h"
#include "request.h"
#include "common/wholefile.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

enum Exit { Written = 0, NothingAsked = 1, NotABitmapName = 2, Unreadable = 3, NotWritten = 4 };

// The folder this program was started from, with a trailing "/".
std::string OwnFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return {};
    path.resize(std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

// Any other bitmap variant, or another image format under a ".bmp" name, through the loader module.
int TurnThroughLoader(const turn::Request& request, const std::string& output)
{
    void* module = ::dlopen((OwnFolder() + "turnloader.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return Unreadable;
    const auto load = reinterpret_cast<TurnLoadImageFunction>(::dlsym(module, "TurnLoadImage"));
    const auto release = reinterpret_cast<TurnFreeImageFunction>(::dlsym(module, "TurnFreeImage"));
    TurnLoadedImage image {};
    if (!load || !release || !load(request.Path.c_str(), &image))
        return Unreadable;
    turn::PixelView view;
    view.Top = image.Top;
    view.Stride = image.Stride;
    view.Width = image.Width;
    view.Height = image.Height;
    view.BytesPerPixel = image.BytesPerPixel;
    view.XPixelsPerMetre = image.XPixelsPerMetre;
    view.YPixelsPerMetre = image.YPixelsPerMetre;
    const bool written = turn::WriteTurned(view, request.Clockwise, output);
    release(&image);
    // The module stays loaded: Qt does not take kindly to being unloaded before exit.
    return written ? Written : NotWritten;
}

} // namespace

int main(int argc, char** argv)
{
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
    // What runs killed while writing left beside the output goes first.
    kavrel::wholefile::RemoveStaleTemporaries(kavrel::wholefile::FolderOf(output));

    turn::FileBytes file;
    if (!file.Open(request->Path))
        return Unreadable;
    turn::PixelView view;
    switch (turn::ProbeBitmap(file, view)) {
    case turn::BmpProbe::Direct:
        file.Prefetch();
        return turn::WriteTurned(view, request->Clockwise, output) ? Written : NotWritten;
    case turn::BmpProbe::Refused:
        return Unreadable;
    case turn::BmpProbe::Loader:
        file.Release();
        return TurnThroughLoader(*request, output);
    }
    return Unreadable;
}
