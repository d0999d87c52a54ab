#include "platform/system/xdg_autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system/gb18030.h"
#include "platform/system/safe_file.h"

namespace tamsor::platform {

namespace {

constexpr mode_t kEntryMode = 0644;
constexpr mode_t kDirectoryMode = 0700;

std::optional<std::string> ConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    return std::nullopt;
}

bool IsUsableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos && IsValidUtf8(name);
}

bool MakeDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), kDirectoryMode) == 0 || errno == EEXIST;
}

// The escapes of a desktop-entry string value: backslash and control
// characters, and a leading blank that would otherwise be trimmed.
std::string EscapeStringValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One Exec argument: always in double quotes, with the characters that stay
// special inside them escaped, and "%" doubled so it is not a field code. The
// string-value escapes are applied on top by the caller.
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    quoted += '"';
    return quoted;
}

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> XdgAutostart::EntryPath(const std::string& name) {
    const auto configHome = ConfigHome();
    if (!configHome || !IsUsableFileName(name)) {
        return std::nullopt;
    }
    return *configHome + "/autostart/" + name + ".desktop";
}

std::string XdgAutostart::EntryText(const std::string& name, const std::string& executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeStringValue(name) +
           "\n"
           "Exec=" +
           EscapeStringValue(QuoteExecArgument(executablePath)) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::Register(const std::string& name, const std::string& executablePath) {
    const auto configHome = ConfigHome();
    const auto entryPath = EntryPath(name);
    // Desktop entries are UTF-8; a path that is not cannot be written into one.
    if (!configHome || !entryPath || executablePath.empty() || executablePath[0] != '/' ||
        !IsValidUtf8(executablePath) || executablePath.find('\0') != std::string::npos ||
        !IsExistingFile(executablePath)) {
        return false;
    }
    if (!MakeDirectory(*configHome) || !MakeDirectory(*configHome + "/autostart")) {
        return false;
    }
    return ReplaceFileAtomically(*entryPath, EntryText(name, executablePath), kEntryMode);
}

bool XdgAutostart::Cancel(const std::string& name) {
    const auto entryPath = EntryPath(name);
    // unlink removes a link itself, never what it points to.
    return entryPath && ::unlink(entryPath->c_str()) == 0;
}

bool XdgAutostart::IsRegistered(const std::string& name) {
    const auto entryPath = EntryPath(name);
    struct stat info {};
    return entryPath && ::lstat(entryPath->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace tamsor::platform
