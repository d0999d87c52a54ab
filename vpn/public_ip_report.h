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
// Queries of the address while online, and the pause after each that failed.
inline constexpr int kReportQueries = 3;
inline constexpr int kReportQueryPauseMs = 2000;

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
    };

    // Told on the window thread, after the labels, of each address the report
    // shows.
    using ShownHandler = std::function<void(const std::string& ip, const std::string& location)>;

    PublicIpReport(Labels labels, Services services);
    // Set before the first report starts.
    void SetShownHandler(ShownHandler handler) { shown_ = std::move(handler); }

    // Stops the report still running, if any, and starts a new one.
    void Start();
    // Stops the running report; it writes nothing from now on.
    void Stop();
    bool Running() const { return thread_.Running(); }

private:
    // The body of the report's worker.
    void ReportPublicIp();
    void QueryWhileOnline();
    void Show(const std::string& ip, const std::string& location);
    void TellShown(const std::string& ip, const std::string& location);

    Labels labels_;
    Services services_;
    toolkit::WorkerHandle thread_;
    ShownHandler shown_;
};

}  // namespace tamsor::vpn
