#pragma once
// The small operating-system services the program leans on, one interface each.
#include <array>
#include <functional>
#include <memory>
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

// A running watch of the keyboard; watching stops when it is destroyed.
class KeyWatch {
public:
    virtual ~KeyWatch() = default;
};

class KeyStates {
public:
    using Changed = std::function<void(const std::array<bool, 256>& down)>;

    virtual ~KeyStates() = default;
    // False when the system-wide key states cannot be read (no display).
    virtual bool Available() = 0;
    // The down state of every virtual key 0..255, system-wide.
    virtual void Read(std::array<bool, 256>& down) = 0;
    // Calls `changed` on the calling (window) thread after every key press and
    // release, system-wide, with the states right after it, for as long as the
    // returned watch lives. Null when the source cannot tell key changes as they
    // happen: then the states have to be polled.
    virtual std::unique_ptr<KeyWatch> Watch(Changed changed) {
        static_cast<void>(changed);
        return nullptr;
    }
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

// The desktop's secret store. It may have to ask the user first (a locked or new
// keyring), so every request returns at once and is answered later, on the
// calling thread's event loop and never inside the call; a request the store
// never answers is never answered. Requests run one at a time in the order made.
// The store keeps no pointer to a caller: a caller that may die before the answer
// guards its own callback.
class SecretStore {
public:
    using Answer = std::function<void(bool ok)>;
    // The secret, or nothing when there is none or the store refused.
    using LoadAnswer = std::function<void(std::optional<std::string> secret)>;

    virtual ~SecretStore() = default;
    virtual void Store(const std::string& key, const std::string& secret, Answer answer) = 0;
    virtual void Load(const std::string& key, LoadAnswer answer) = 0;
    virtual void Remove(const std::string& key, Answer answer) = 0;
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
