#pragma once
// Blocking routes that keep everything but the tunnel from leaving the machine:
// held while a tunnel is up, they take over the moment it falls, so nothing goes
// out beside it until they are lifted. Held by the system, not by the program, so
// they outlive a program that dies; never stored, so a reboot clears them.
#include <functional>
#include <string>

namespace tamsor::platform {

enum class BlockState {
    Lifted,   // nothing of the block is in place
    Held,     // in effect: only the tunnel and the tunnel's server are reachable
    Unknown,  // the back end could not be asked
};

struct BlockResult {
    bool done = false;  // the block is now as asked, read back from the system
    std::string why;    // why not; empty when done
};

class NetworkBlock {
public:
    virtual ~NetworkBlock() = default;
    // Whether this system can hold a block at all; when not, the mode is offered
    // as unavailable.
    virtual bool Available() = 0;
    // Places the block around the tunnel that is up now, with a way out to the
    // tunnel's server through the connection the tunnel runs over, so that a
    // redial can reach it. Holding again around the same tunnel changes nothing.
    virtual BlockResult Hold() = 0;
    // Lifts the block, also one left by an earlier run.
    virtual BlockResult Lift() = 0;
    // Read from the system afresh.
    virtual BlockState State() = 0;
    // Before a dial to `gateway` (a host; SSTP's may carry ":port"); answers what
    // to dial. While a block holds, the server's way out is opened through it
    // first, and a name the block's DNS would not answer is dialled as the
    // address it was learnt to have. Without a block the server's address is
    // learnt for a later hold (off the calling thread) and `gateway` is dialled
    // as it is. Never waits for a name server.
    virtual std::string BeforeDial(const std::string& gateway) = 0;
    // `changed` runs on the thread that set it whenever the block may have
    // changed under the program (another program lifted it, or placed it).
    virtual void SetChanged(std::function<void()> changed) = 0;
};

}  // namespace tamsor::platform

namespace tamsor::platform {

// Why a block is not as asked.
inline constexpr const char* kBlockNoService = "NetworkManager未运行";
inline constexpr const char* kBlockNoTunnel = "未找到已连接的隧道";
inline constexpr const char* kBlockNoServer = "无法解析服务器地址";
inline constexpr const char* kBlockRefused = "系统拒绝";
inline constexpr const char* kBlockNotInEffect = "阻断未生效";
inline constexpr const char* kBlockNoWayOut = "未找到通往服务器的网络";

}  // namespace tamsor::platform
