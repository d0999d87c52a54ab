#pragma once
// Runs a test body inside a network namespace of its own, in a forked child, so
// that interfaces it creates and switches never touch the machine's. The child
// reports what went wrong as text through a pipe.
#include <functional>
#include <string>
#include <vector>

namespace tamsor::testing {

struct NamespaceRun {
    bool ran = false;        // false: no namespace could be made here
    std::string skipReason;  // why, when it did not run
    std::string failures;    // one line per failed check; empty when all held
};

// `body` appends a line to its argument for every check that fails.
NamespaceRun RunInOwnNetworkNamespace(const std::function<void(std::string&)>& body);

// Inside such a namespace: runs a program with these arguments (no shell) and
// returns its exit code, -1 when it could not be started.
int RunProgram(const std::vector<std::string>& arguments);

// Inside such a namespace: the interface's flags as the kernel reports them
// (SIOCGIFFLAGS), or -1 when there is no such interface.
int InterfaceFlags(const std::string& name);

// Drops every capability of the calling process.
bool DropAllCapabilities();

}  // namespace tamsor::testing
