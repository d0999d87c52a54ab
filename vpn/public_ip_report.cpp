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

void PublicIpReport::Announce(const std::string& ip, const std::string& location) {
    if (!services_.shown || Stopped()) {
        return;
    }
    // Queued behind the label writes, and dropped with them if the report stops.
    toolkit::ApplyWrite(labels_.currentIp,
                        [shown = services_.shown, ip, location] { shown(ip, location); });
}

void PublicIpReport::ReportPublicIp() {
    Show(kQuerying, kQuerying);
    for (int attempt = 1; attempt <= kReportAttempts && !Stopped(); ++attempt) {
        if (services_.internet.IsOnline()) {
            const service::PublicIpReply reply = services_.client.QueryPublicIp();
            PauseFor(services_.state, 100);
            if (reply.replied) {
                PauseFor(services_.state, 100);
                PauseFor(services_.state, 100);
                Show(reply.ip, reply.location);
                Announce(reply.ip, reply.location);
            }
            // Without a reply the labels keep the querying text.
            return;
        }
        if (!services_.internet.IsOnline() && attempt == kReportNoNetworkAttempt) {
            Show(kLineMayHaveNoNetwork, kReconnectOrChangeLine);
        }
        PauseFor(services_.state, 500);
    }
}

}  // namespace tamsor::vpn
