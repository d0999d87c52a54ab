/*
 * Holds the protocol choice for the next dial. SetProtocol writes the text into the shared
 * connection values, saves it through the settings callback, redraws the three marks and then
 * calls the change handler. Restored picks the protocol the window opens with from saved settings.
 */
#include "vpn/protocol_choice.h"

namespace tamsor::vpn {

ProtocolChoice::ProtocolChoice(ConnectionValues& values,
                               std::function<service::Settings()> settings, Marks marks)
    : values_(values), settings_(std::move(settings)), marks_(std::move(marks)) {}

void ProtocolChoice::SetProtocol(const std::string& text) {
    const std::string protocol = text.empty() ? "SSTP" : text;
    values_.protocol = protocol;
    // The settings callback runs on each call, so the write goes to the Settings it returns right
    // then.
    settings_().Write(service::kProtocol, protocol);
    if (protocol == "PPTP" || protocol == "L2TP" || protocol == "SSTP") {
        // Each mark compares against the same text, so exactly one of the three shows the selected
        // picture.
        marks_.pptp->SetPicture(protocol == "PPTP" ? marks_.selected : marks_.unselected);
        marks_.l2tp->SetPicture(protocol == "L2TP" ? marks_.selected : marks_.unselected);
        marks_.sstp->SetPicture(protocol == "SSTP" ? marks_.selected : marks_.unselected);
    }
    // Told once the window shows the choice.
    if (changed_) {
        changed_();
    }
}

std::string ProtocolChoice::Restored(const service::Settings& settings) {
    std::string protocol = settings.Read(service::kProtocol);
    if (protocol.empty()) {
        protocol = "PPTP";
    }
    // This check comes after the default, so the static line mode forces "SSTP" even when nothing
    // was saved.
    if (settings.Read(service::kLineMode) == lines::kStaticMode) {
        protocol = "SSTP";
    }
    return protocol;
}

}  // namespace tamsor::vpn
