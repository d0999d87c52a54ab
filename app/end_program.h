#pragma once

namespace tamsor::app {

struct Process;

// Ends the program: runs the release routine registered at start, then ends the
// process with exit code 0. Does not return with the real platform; with a
// simulated one it records the end and returns, so callers return right after it.
void EndProgram(Process& process);

}  // namespace tamsor::app
