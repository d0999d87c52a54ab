#include "vpn/public_ip_report.h"

#include "platform/toolkit/window_thread.h"
#include "vpn/dialer_texts.h"
#include "vpn/pause.h"

namespace tamsor::vpn {

namespace {
bool Stopped() {
    return toolkit::CurrentStopToken().stop_requested();
}
}  // namespace

PublicIpReport::PublicIpReport(Labels labels, Services services)
    : labels_(labels), services_(std::move(services)) {}

void PublicIpReport::Start() {
    Stop();
    thread_ = services_.workers.Start([this] { ReportPublicIp(); });
}

void PublicIpReport::Stop() {
    // A stopped worker's control writes are dropped, also those already queued;
    // its transfer aborts and its pauses end, so it returns soon after.
    thread_.RequestStop();
}

void PublicIpReport::Show(const std::string& ip, const std::string& location) {
    if (Stopped()) {
        return;
    }
    labels_.currentIp->SetText(ip);
    labels_.location->SetText(location);
}

void PublicIpReport::TellShown(const std::string& ip, const std::string& location) {
    if (!shown_ || ip.empty() || Stopped()) {
        return;
    }
    // Queued behind the label writes, and dropped with them when the report is
    // stopped first.
    toolkit::ApplyWrite(labels_.currentIp,
                        [handler = shown_, ip, location] { handler(ip, location); });
}

void PublicIpReport::ReportPublicIp() {
    Show(kQuerying, kQuerying);
    for (int attempt = 1; attempt <= kReportAttempts && !Stopped(); ++attempt) {
        if (services_.internet.IsOnline()) {
            QueryWhileOnline();
            return;
        }
        if (!services_.internet.IsOnline() && attempt == kReportNoNetworkAttempt) {
            Show(kLineMayHaveNoNetwork, kReconnectOrChangeLine);
        }
        PauseFor(services_.state, 500);
    }
}

// A query that fails (no reply, a refused certificate, a page without an
// address) is asked again a few times; then the labels say so instead of
// querying for good.
void PublicIpReport::QueryWhileOnline() {
    for (int query = 1; query <= kReportQueries && !Stopped(); ++query) {
        const service::PublicIpReply reply = services_.client.QueryPublicIp();
        PauseFor(services_.state, 100);
        if (reply.replied && !reply.ip.empty()) {
            PauseFor(services_.state, 100);
            PauseFor(services_.state, 100);
            Show(reply.ip, reply.location);
            TellShown(reply.ip, reply.location);
            return;
        }
        if (query < kReportQueries) {
            PauseFor(services_.state, kReportQueryPauseMs);
        }
    }
    Show(kPublicIpUnknown, kReconnectOrChangeLine);
}

}  // namespace tamsor::vpn
