#pragma once
// The program's few options, answered before anything needs a display: a user
// over ssh or a package check may ask for them where no window can open.
#include <optional>

namespace tamsor::app {

// Answers --help (or -h) and --version on standard output and returns the exit
// status; nothing when the program is to start as usual.
std::optional<int> AnswerWithoutDisplay(int argc, const char* const* argv, const char* version);

}  // namespace tamsor::app
