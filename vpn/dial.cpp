#include "vpn/dial.h"

#include "vpn/connections.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_texts.h"
#include "vpn/protocol_profile.h"

namespace tamsor::vpn {

namespace {

// Marks the state as dialing for the length of the wait.
class DialingMark {
public:
    explicit DialingMark(DialerState& state) : state_(state) { state_.dialing = true; }
    ~DialingMark() { state_.dialing = false; }
    DialingMark(const DialingMark&) = delete;
    DialingMark& operator=(const DialingMark&) = delete;

private:
    DialerState& state_;
};

DialResult WaitForOutcome(const DialerState& state, const Pause& pause) {
    for (int poll = 1; poll <= kDialPolls; ++poll) {
        switch (VerdictOf(state.DialStatus())) {
            case DialVerdict::Connected:
                return DialResult::Connected;
            case DialVerdict::Failed:
                return DialResult::Failed;
            case DialVerdict::Pending:
                break;
        }
        pause(kDialPollMs);
    }
    return DialResult::TimedOut;
}

}  // namespace

DialResult Dial(platform::RemoteAccess& remoteAccess, DialerState& state,
                const DialRequest& request, platform::DialProgressCallback onProgress,
                const Pause& pause) {
    // Dialing from the first call on: every call to the dialer may wait (for
    // polkit, say) while events come in.
    DialingMark mark(state);
    const std::string entryName = request.entryName.empty() ? kDefaultEntryName : request.entryName;
    state.lastEntryName = entryName;
    HangUp(remoteAccess, state, entryName);

    state.phonebookPath = remoteAccess.PhonebookFolder() + entryName + ".pbk";
    // The first dial of each run starts from a fresh phonebook; later dials only
    // rewrite the entry.
    if (state.phonebookResetFor != entryName) {
        remoteAccess.DeletePhonebook(state.phonebookPath);
        state.phonebookResetFor = entryName;
    }
    platform::VpnEntry entry = MakeVpnEntry(request.serverAddress, request.vpnStrategy);
    entry.blockIpv6Leak = request.blockIpv6Leak;
    if (const uint32_t written = remoteAccess.WriteEntry(state.phonebookPath, entryName, entry);
        written != 0) {
        // Kept for the window: without it a dialer that is missing or refuses us
        // would leave the user looking at "连接中..." with no word of why.
        state.SetDialStatus(SystemErrorText(remoteAccess, written));
        return DialResult::EntryNotWritten;
    }

    // The handle of the previous dial may be stale; hanging it up is harmless.
    if (state.dialHandle != 0) {
        remoteAccess.HangUp(state.dialHandle);
    }
    state.dialHandle = 0;

    state.SetDialStatus({});
    const platform::DialParams params{entryName, {}, request.userName, request.password, {}};
    const uint32_t started =
        remoteAccess.Dial(state.phonebookPath, params, std::move(onProgress), state.dialHandle);
    if (started != 0) {
        HangUp(remoteAccess, state, entryName);
        state.SetDialStatus(SystemErrorText(remoteAccess, started));
        if (state.dialHandle != 0) {
            remoteAccess.HangUp(state.dialHandle);
        }
        return DialResult::StartRefused;
    }
    return WaitForOutcome(state, pause);
}

}  // namespace tamsor::vpn
