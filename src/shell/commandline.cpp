#include "shell/commandline.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace kavrel {

namespace {

int Usage()
{
    std::fputs("usage: kavrel [dump TEMPLATE | build JSON TEMPLATE]\n", stderr);
    return 2;
}

} // namespace

int RunKavrel(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("kavrel: the designer window is not built yet\n", stderr);
        return 1;
    }
    return Usage();
}

} // namespace kavrel
