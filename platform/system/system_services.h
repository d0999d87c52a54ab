#pragma once
// The small operating-system services the program leans on, one interface each.
#include <array>
#include <optional>
#include <string>

namespace tamsor::platform {

class TempDirectory {
public:
    virtual ~TempDirectory() = default;
    // The temporary-files directory as the system reports it.
    virtual std::string Path() = 0;
};

class Autostart {
public:
    virtual ~Autostart() = default;
    // Registers `executablePath` to start with the user's session under `name`.
    virtual bool Register(const std::string& name, const std::string& executablePath) = 0;
    virtual bool Cancel(const std::string& name) = 0;
    virtual bool IsRegistered(const std::string& name) = 0;
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Atomically claims the system-wide name for this process; false when another
    // process holds it. The claim goes with the process.
    virtual bool TryAcquire(const std::string& name) = 0;
};

// Virtual-key codes as the key poll counts them.
namespace vk {
inline constexpr int kReturn = 13;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kMenu = 18;  // Alt
inline constexpr int kLeftWindows = 91;
}  // namespace vk

class KeyStates {
public:
    virtual ~KeyStates() = default;
    // False when the system-wide key states cannot be read (no display).
    virtual bool Available() = 0;
    // The down state of every virtual key 0..255, system-wide.
    virtual void Read(std::array<bool, 256>& down) = 0;
};

struct OsVersionInfo {
    int major = 10;
    int minor = 0;
    bool workstation = true;
};

class OsVersion {
public:
    virtual ~OsVersion() = default;
    virtual OsVersionInfo Query() = 0;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool Store(const std::string& key, const std::string& secret) = 0;
    // Empty when there is none or the store does not answer.
    virtual std::optional<std::string> Load(const std::string& key) = 0;
    virtual bool Remove(const std::string& key) = 0;
};

enum class MessageIcon { Information, Warning, Error };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a message with one OK button and returns when it is closed.
    virtual void Show(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Ends the process with `code`. The real one does not return; a simulated one
    // records the end and returns, so every caller returns right after it.
    virtual void End(int code) = 0;
    virtual std::string ExecutablePath() = 0;
};

}  // namespace tamsor::platform
