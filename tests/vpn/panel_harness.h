#pragma once
// The connection controls of the main window with their handlers, on a window of
// their own: the simulated dialer, real HTTP to the stand-in service on loopback,
// and a pause seam that skips the fixed waits while counting them. Shared by the
// tests and the benchmark.
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/internet/curl_internet.h"
#include "platform/internet/simulated_internet.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "platform/system/ini_profile_file.h"
#include "platform/system/simulated_system.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/pumping_wait.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window_thread.h"
#include "platform/toolkit/workers.h"
#include "tools/standin-service/standin_service.h"
#include "vpn/connect_button.h"
#include "vpn/connection_panel.h"

namespace tamsor::testing {

class PanelHarness {
public:
    // Called with every pause the handlers ask for, before it is skipped.
    using PauseHook = std::function<void(int ms)>;

    explicit PanelHarness(const standin::StandinService& standin)
        : config_(ConfigFor(standin)),
          internet(std::make_unique<platform::CurlInternet>(config_)),
          connectButton(new toolkit::ImageButton(&window, "超级按钮_连接", {709, 463, 140, 34})),
          switchIpButton(new toolkit::ImageButton(&window, "超级按钮_切换IP", {709, 520, 140, 34})),
          status(new toolkit::TransparentLabel(&window, "透明标签_连接状态", {556, 581, 372, 17},
                                               "未连接")),
          currentIp(new toolkit::TransparentLabel(&window, "透明标签_当前IP", {372, 499, 260, 25},
                                                  "- -")),
          location(new toolkit::TransparentLabel(&window, "透明标签_归属地", {372, 526, 260, 25},
                                                 "- -")) {
        remoteAccess.SetStepDelay(std::chrono::milliseconds(0));
        values.protocol = "PPTP";
        values.chosenServer = "gd-sz-ct1.lines.tamsor.example";
        state.pause = [this](int ms) { Pause(ms); };
        panel = std::make_unique<vpn::ConnectionPanel>(
            vpn::ConnectionControls{connectButton, status, currentIp, location},
            vpn::ConnectionServices{remoteAccess,
                                    internet,
                                    service::ServiceClient(internet, osVersion, config_),
                                    workers,
                                    state,
                                    values,
                                    [] {
                                        return vpn::Credentials{"test", "test123"};
                                    },
                                    [this] { ++afterConnectCalls; },
                                    {{}, {}},
                                    {},
                                    {},
                                    [this] { return Settings(); }});
        QObject::connect(connectButton, &QAbstractButton::clicked, &window,
                         [this] { panel->ConnectButtonClicked(); });
        QObject::connect(switchIpButton, &QAbstractButton::clicked, &window,
                         [this] { panel->SwitchIpClicked(); });
        window.resize(929, 604);
        window.show();
        panel->RefreshConnectButton();
    }

    ~PanelHarness() {
        workers.StopAll();
        workers.WaitAll(std::chrono::seconds(30));
    }

    // What the handlers asked to pause, in milliseconds, on all threads.
    long long PausedMs() const { return pausedMs_.load(); }
    int WindowPollPauses() const { return windowPolls_.load(); }
    void SetPauseHook(PauseHook hook) {
        std::lock_guard lock(hookMutex_);
        hook_ = std::move(hook);
    }

    // The settings file of this window, in a folder of its own.
    service::Settings Settings() {
        return service::Settings(profileFile_,
                                 settingsDir_.filePath(QStringLiteral("Tamsor.INI")).toStdString());
    }

    bool ShowsAddress() const {
        const std::string ip = currentIp->Text();
        return ip.rfind("203.0.113.", 0) == 0 || ip.rfind("198.51.100.", 0) == 0;
    }

    platform::Configuration config_;
    platform::SimulatedRemoteAccess remoteAccess;
    platform::SimulatedInternet internet;
    platform::SimulatedOsVersion osVersion;
    toolkit::Workers workers;
    vpn::DialerState state;
    vpn::ConnectionValues values;
    QWidget window;
    toolkit::ImageButton* connectButton;
    toolkit::ImageButton* switchIpButton;
    toolkit::TransparentLabel* status;
    toolkit::TransparentLabel* currentIp;
    toolkit::TransparentLabel* location;
    std::unique_ptr<vpn::ConnectionPanel> panel;
    std::atomic<int> afterConnectCalls{0};
    // Pauses take their full time (the program's behaviour) instead of none.
    std::atomic<bool> realWaits{false};

private:
    static platform::Configuration ConfigFor(const standin::StandinService& standin) {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        platform::Configuration config = platform::Configuration::Defaults();
        config.primaryBaseUrl = standin.HttpsBaseUrl();
        config.fallbackBaseUrl = standin.HttpBaseUrl();
        config.onlineProbeUrl = standin.HttpBaseUrl() + "/probe";
        config.caFile = standin.CaFile();
        return config;
    }

    void Pause(int ms) {
        pausedMs_ += ms;
        if (toolkit::IsWindowThread() && ms == vpn::kDialPollMs) {
            ++windowPolls_;
        }
        PauseHook hook;
        {
            std::lock_guard lock(hookMutex_);
            hook = hook_;
        }
        if (hook) {
            hook(ms);
        }
        // The window's events still flow, as in the real pause; no time passes
        // unless real waits are asked for.
        toolkit::PumpingWait(realWaits ? ms : 0);
    }

    QTemporaryDir settingsDir_;
    platform::IniProfileFile profileFile_;
    std::atomic<long long> pausedMs_{0};
    std::atomic<int> windowPolls_{0};
    std::mutex hookMutex_;
    PauseHook hook_;
};

}  // namespace tamsor::testing
