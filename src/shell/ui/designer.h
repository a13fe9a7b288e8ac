#pragma once

namespace kavrel {

// Opens the designer window and runs until it is closed; returns the exit status.
int RunDesigner(int argc, char** argv);

} // namespace kavrel
