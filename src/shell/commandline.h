#pragma once

namespace kavrel {

// Entry point of the kavrel program: the designer without arguments, a batch command otherwise.
// Exit codes of batch commands: 0 success, 1 failure (one line on standard error), 2 bad usage.
int RunKavrel(int argc, char** argv);

} // namespace kavrel
