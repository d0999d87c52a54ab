#pragma once
// The machine's network adapters: their list and switching one off and on by name.
#include <string>
#include <vector>

namespace tamsor::platform {

struct AdapterInfo {
    std::string name;          // the system's own name of the adapter
    std::string friendlyName;  // the name a user knows it by
};

// An adapter as the back end sees it now.
enum class AdapterLink {
    Up,       // carries traffic, or may
    Down,     // switched off: nothing leaves through it
    Absent,   // no adapter has that name
    Unknown,  // the back end could not be asked
};

class Adapters {
public:
    virtual ~Adapters() = default;
    // Only adapters this back end can switch off and on.
    virtual std::vector<AdapterInfo> List() = 0;
    // Switches the adapter off or on; false when the back end refused or did not
    // answer. Whether it took effect is read back with LinkOf.
    virtual bool SetEnabled(const std::string& friendlyName, bool enabled) = 0;
    // The adapter's state, read from the system afresh.
    virtual AdapterLink LinkOf(const std::string& friendlyName) = 0;
};

}  // namespace tamsor::platform
