#pragma once

#include <QString>

namespace kavrel {

// Opens the designer window and runs until it is closed; returns the exit status. A template
// file named on the command line (any folder, relative to the current one) is opened in it;
// one that cannot be read is reported over the window, which keeps its empty page.
int RunDesigner(int argc, char** argv, const QString& templateFile);

} // namespace kavrel
