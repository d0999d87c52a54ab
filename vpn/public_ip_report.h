#pragma once
// The public-IP report after a connect: a worker asks the service which address
// and location the machine now has and shows them. At most one report runs; a
// stopped report writes nothing afterwards.
#include <functional>
#include <string>

#include "platform/internet/internet.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/workers.h"
#include "service/service_client.h"
#include "vpn/dialer_state.h"

namespace tamsor::vpn {

inline constexpr int kReportAttempts = 20;
inline constexpr int kReportNoNetworkAttempt = 15;

class PublicIpReport {
public:
    struct Labels {
        toolkit::TransparentLabel* currentIp;  // 透明标签_当前IP
        toolkit::TransparentLabel* location;   // 透明标签_归属地
    };
    struct Services {
        platform::Internet& internet;
        service::ServiceClient client;
        toolkit::Workers& workers;
        const DialerState& state;  // for its pause
        // Told of the address and location shown, on the window thread, after
        // the labels; never by a stopped report.
        std::function<void(const std::string& ip, const std::string& location)> shown = {};
    };

    PublicIpReport(Labels labels, Services services);

    // Stops the report still running, if any, and starts a new one.
    void Start();
    // Stops the running report; it writes nothing from now on.
    void Stop();
    bool Running() const { return thread_.Running(); }

private:
    // The body of the report's worker.
    void ReportPublicIp();
    void Show(const std::string& ip, const std::string& location);
    void Announce(const std::string& ip, const std::string& location);

    Labels labels_;
    Services services_;
    toolkit::WorkerHandle thread_;
};

}  // namespace tamsor::vpn
