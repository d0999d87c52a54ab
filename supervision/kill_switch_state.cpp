#include "supervision/kill_switch_state.h"

namespace tamsor::supervision {

KillSwitchState StateOf(const KillSwitchValues& values) {
    if (values.armed != "yes") {
        return KillSwitchState::Off;
    }
    return values.disabled == "yes" ? KillSwitchState::Fired : KillSwitchState::Armed;
}

bool ShouldWatch(const KillSwitchValues& values) {
    return StateOf(values) == KillSwitchState::Armed &&
           (values.blockAll == "yes" || !values.adapter.empty());
}

std::string FiredStatusText(const std::string& adapter) {
    return kFiredStatusHead + adapter + kFiredStatusTail;
}

std::string CutFailedStatusText(const std::string& adapter, const std::string& why) {
    return kCutFailedHead + adapter + "（" + why + "）";
}

std::string RestoreStatusText(const std::string& adapter, const AdapterAdminResult& result) {
    const std::string head = (result.done ? kRestoredHead : kRestoreFailedHead) + adapter;
    return result.why.empty() ? head : head + "（" + result.why + "）";
}

std::string BlockStatusText(bool blocked, const std::string& why) {
    return blocked ? kBlockFiredStatus : kBlockFailedHead + why;
}

std::string LiftStatusText(const platform::BlockResult& result) {
    return result.done ? kBlockLifted : kBlockLiftFailedHead + result.why;
}

std::vector<platform::AdapterInfo> EnumerateAdapters(platform::Adapters& adapters) {
    return adapters.List();
}

AdapterAdminResult SetAdapterAdmin(platform::Adapters& adapters, const std::string& name,
                                   bool enable) {
    const bool accepted = adapters.SetEnabled(name, enable);
    // Read back, never taken from the call: a back end may accept and not act.
    const platform::AdapterLink wanted =
        enable ? platform::AdapterLink::Up : platform::AdapterLink::Down;
    switch (const platform::AdapterLink link = adapters.LinkOf(name); link) {
        case platform::AdapterLink::Absent:
            return {false, kAdapterMissing};
        case platform::AdapterLink::Unknown:
            return {false, kAdapterUnknown};
        default:
            if (link != wanted) {
                return {false, accepted ? kAdapterUnchanged : kAdapterRefused};
            }
            // Down is all a cut needs, even when it was down before and the back end
            // said so; an enabled adapter whose routes did not all come back says it.
            return {true, accepted || !enable ? "" : kAdapterPartlyRestored};
    }
}

}  // namespace tamsor::supervision
