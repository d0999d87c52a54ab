#pragma once
// Simulated system services for tests: every one records what it was asked and
// answers what the test set.
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/system/system_services.h"

namespace tamsor::platform {

class SimulatedTempDirectory : public TempDirectory {
public:
    explicit SimulatedTempDirectory(std::string path) : path_(std::move(path)) {}
    std::string Path() override { return path_; }

private:
    std::string path_;
};

class SimulatedAutostart : public Autostart {
public:
    bool Register(const std::string& name, const std::string& executablePath) override;
    bool Cancel(const std::string& name) override;
    bool IsRegistered(const std::string& name) override;
    std::string RegisteredPath(const std::string& name);

private:
    std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};

class SimulatedSingleInstance : public SingleInstance {
public:
    bool TryAcquire(const std::string& name) override;
    // Marks a name as held by another process.
    void HoldElsewhere(const std::string& name);

private:
    std::mutex mutex_;
    std::set<std::string> held_;
};

class SimulatedKeyStates : public KeyStates {
public:
    bool Available() override { return true; }
    void Read(std::array<bool, 256>& down) override;
    void Press(int key);
    void Release(int key);

private:
    std::mutex mutex_;
    std::array<bool, 256> down_{};
};

class SimulatedOsVersion : public OsVersion {
public:
    explicit SimulatedOsVersion(OsVersionInfo info = {}) : info_(info) {}
    void Set(OsVersionInfo info) { info_ = info; }
    OsVersionInfo Query() override { return info_; }

private:
    OsVersionInfo info_;
};

class SimulatedMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        std::string title;
        std::string text;
        MessageIcon icon;
    };
    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
    std::vector<Shown> All();

private:
    std::mutex mutex_;
    std::vector<Shown> shown_;
};

class SimulatedProcessControl : public ProcessControl {
public:
    // The executable path defaults to the running test program's own.
    explicit SimulatedProcessControl(std::string executablePath = {});
    void End(int code) override;
    std::string ExecutablePath() override { return executablePath_; }
    bool Ended() const;
    int ExitCode() const;

private:
    mutable std::mutex mutex_;
    std::string executablePath_;
    bool ended_ = false;
    int exitCode_ = -1;
};

}  // namespace tamsor::platform
