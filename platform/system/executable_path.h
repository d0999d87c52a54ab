#pragma once
// The path of a running program's executable, read from a /proc "exe" link.
#include <string>

namespace tamsor::platform {

// What `exeLink` (for example "/proc/self/exe") points at. When the file was
// replaced while the program ran, as a package upgrade does by renaming the new
// file over the old one, the kernel reports the old path with " (deleted)"
// appended; the program then at that path is the upgraded one, and that path is
// returned. Empty when the link cannot be read.
std::string ExecutablePathFromLink(const std::string& exeLink);

}  // namespace tamsor::platform
