#pragma once
// The machine's network adapters: their list and switching one off and on by name.
#include <string>
#include <vector>

namespace tamsor::platform {

struct AdapterInfo {
    std::string name;          // the system's own name of the adapter
    std::string friendlyName;  // the name a user knows it by
};

class Adapters {
public:
    virtual ~Adapters() = default;
    virtual std::vector<AdapterInfo> List() = 0;
    // Switches the adapter off or on; the result is not acted on by the program.
    virtual bool SetEnabled(const std::string& friendlyName, bool enabled) = 0;
};

}  // namespace tamsor::platform
