/*
 * Toggles and saves the "ensure new IP" tick, and judges each address the public-IP report shows
 * against the recent history. AddressEnded ends the held history entry and notes whether the drop
 * came during the check's own redial. AddressShown uses that note to keep or reset the redial
 * count, and asks DecideNewIp what to do. It records any address that is not redialed away from,
 * and on Redial dials again through the connection panel with inOwnRedial_ raised for the call.
 */
#include "supervision/new_ip_check.h"

#include "supervision/new_ip_rules.h"
#include "vpn/dialer_texts.h"

namespace tamsor::supervision {

NewIpCheck::NewIpCheck(Controls controls, Services services)
    : controls_(std::move(controls)), services_(std::move(services)) {
    connect(controls_.label, &toolkit::TransparentLabel::pressed, this,
            [this] { EnsureNewIpToggled(); });
}

void NewIpCheck::EnsureNewIpToggled() {
    const std::string tag = controls_.box->Tag();
    if (tag != "no" && tag != "yes") {
        return;
    }
    // The tag still holds the old state: "no" means unticked, so the click ticks it; any other tag
    // leaves box and setting untouched.
    const bool on = tag == "no";
    controls_.setTicked(on);
    services_.settings().Write(kEnsureNewIp, on ? "1" : "0");
}

void NewIpCheck::Restore() {
    controls_.setTicked(services_.settings().Read(kEnsureNewIp) == "1");
}

void NewIpCheck::AddressEnded() {
    services_.history.EndHeld(services_.now());
    // True only when the drop came inside the check's own Redial, so the next shown address keeps
    // the redial count instead of resetting it.
    ownDial_ = inOwnRedial_;
}

bool NewIpCheck::AddressShown(const vpn::ShownAddress& shown) {
    if (shown.ip.empty()) {
        // A reply without an address: nothing to keep or compare.
        return true;
    }
    const std::int64_t now = services_.now();
    const service::Settings settings = services_.settings();
    const CompareWindow window = ReadCompareWindow(settings);
    const bool used =
        services_.history.SeenRecently(shown.ip, window.last, now - window.minutes * 60);

    if (!ownDial_) {
        redials_ = 0;
    }
    ownDial_ = false;
    const bool optionOn = controls_.box->Tag() == "yes";
    const NewIpStep step = DecideNewIp(optionOn, shown.byRedial, used, redials_);
    if (step != NewIpStep::Redial) {
        // An unset placeOf leaves province and city empty rather than being called.
        const Place place = services_.placeOf ? services_.placeOf(shown.host) : Place{};
        history::HistoryEntry entry;
        entry.ip = shown.ip;
        entry.location = shown.location;
        entry.province = place.province;
        entry.city = place.city;
        entry.host = shown.host;
        entry.protocol = shown.protocol;
        entry.shownAt = now;
        services_.history.Record(entry);
    }
    switch (step) {
        case NewIpStep::Accept:
            redials_ = 0;
            return true;
        case NewIpStep::GiveUp:
            // The last repeat is the address held after all.
            redials_ = 0;
            controls_.status->SetText(kNoNewIpStatus);
            return true;
        case NewIpStep::Redial:
            ++redials_;
            controls_.status->SetText(kRepeatedIpStatus);
            controls_.currentIp->SetText(vpn::kSwitching);
            controls_.location->SetText(vpn::kSwitching);
            // Raised only around the Redial call, which can end the address inside it;
            // AddressEnded copies it into ownDial_ for the next shown address.
            inOwnRedial_ = true;
            services_.connection.Redial();
            inOwnRedial_ = false;
            return false;
    }
    return true;
}

}  // namespace tamsor::supervision
