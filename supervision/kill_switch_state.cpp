#include "supervision/kill_switch_state.h"

namespace tamsor::supervision {

KillSwitchState StateOf(const KillSwitchValues& values) {
    if (values.armed != "yes") {
        return KillSwitchState::Off;
    }
    return values.disabled == "yes" ? KillSwitchState::Fired : KillSwitchState::Armed;
}

bool ShouldWatch(const KillSwitchValues& values) {
    return StateOf(values) == KillSwitchState::Armed && !values.adapter.empty();
}

std::string FiredStatusText(const std::string& adapter) {
    return kFiredStatusHead + adapter + kFiredStatusTail;
}

std::vector<platform::AdapterInfo> EnumerateAdapters(platform::Adapters& adapters) {
    return adapters.List();
}

void SetAdapterAdmin(platform::Adapters& adapters, const std::string& name, bool enable) {
    adapters.SetEnabled(name, enable);
}

}  // namespace tamsor::supervision
