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

int RunKavrel(int argc, char** argv, DesignerEntry designer)
{
    if (argc < 2) {
        if (!designer) {
            std::fputs("kavrel: this build has no designer window\n", stderr);
            return 1;
        }
        return designer(argc, argv);
    }
    return Usage();
}

} // namespace kavrel
