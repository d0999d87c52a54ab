#pragma once
// Starting with the user's session through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<name>.desktop, or ~/.config/autostart when that
// variable is unset or not an absolute path.
#include <optional>
#include <string>

#include "platform/system/system_services.h"

namespace tamsor::platform {

class XdgAutostart : public Autostart {
public:
    // Writes the entry, only when `executablePath` names an existing file.
    bool Register(const std::string& name, const std::string& executablePath) override;
    // Removes the entry; false when there was none.
    bool Cancel(const std::string& name) override;
    bool IsRegistered(const std::string& name) override;

    // Where the entry for `name` goes; nullopt when no configuration directory
    // is known or `name` cannot be a file name.
    static std::optional<std::string> EntryPath(const std::string& name);
    // The whole entry that starts `executablePath`.
    static std::string EntryText(const std::string& name, const std::string& executablePath);
};

}  // namespace tamsor::platform
