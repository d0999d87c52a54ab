#pragma once

namespace tamsor::app {

struct Process;

// Starts the silent downloads of both catalogues, each on a worker of its own.
void StartSilentDownloads(Process& process);

}  // namespace tamsor::app
