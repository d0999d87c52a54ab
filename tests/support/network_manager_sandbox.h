#pragma once
// The real NetworkManager daemon for a test: started by networkmanager/nm-sandbox
// in a network and mount namespace of its own, on a private system bus, with the
// test VPN plug-in (networkmanager/test_vpn_plugin.py) in place of the PPTP, L2TP
// and SSTP plug-ins and one veth device as the connection VPNs start from.
// Everything ends with the object.
#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace tamsor::testing {

class NetworkManagerSandbox {
public:
    // Why this machine cannot run the sandbox (not root, no namespaces, no
    // NetworkManager), or empty when it can. Tests skip with this text.
    static std::string Unavailable();

    explicit NetworkManagerSandbox(std::vector<std::string> protocols = {"pptp", "l2tp", "sstp"});
    ~NetworkManagerSandbox();
    NetworkManagerSandbox(const NetworkManagerSandbox&) = delete;
    NetworkManagerSandbox& operator=(const NetworkManagerSandbox&) = delete;

    // Before Start: the daemon refuses every client but root, as polkit does
    // with a user it does not authorise.
    void RefuseNonRootClients() { refuseNonRoot_ = true; }
    // Before Start: the daemon manages DNS as on a desktop without a local
    // resolver (dns=default, rc-manager=file), writing the namespace's own
    // /etc/resolv.conf, which is the file at ResolvConfPath. The base
    // connection brings a LAN name server, 10.99.0.1.
    void WriteResolvConf() { writeResolvConf_ = true; }
    // Before Start: the far end of the veth pair is a network namespace of its
    // own, "internet", as the network beyond the machine, and both ends speak
    // IPv6 too: the base connection brings fd00:99::2/64 with an IPv6 default
    // route and name server at fd00:99::1 (nm-sandbox tells the whole layout).
    void SeparateInternet() { separateInternet_ = true; }
    // Before Start: the daemon asks a real polkitd (started on the sandbox's bus
    // first) whether an ordinary user may act. polkitd reads no rules of the
    // system's, only `rulesFile` when one is named.
    void RunPolkitd(const std::string& rulesFile = {}) {
        polkitd_ = true;
        polkitRules_ = rulesFile;
    }
    // Before Start: an ordinary user that exists inside the namespaces only, with
    // a group of its own and, when named, membership of `group`.
    void AddUser(const std::string& name, const std::string& group = {}) {
        users_.push_back(group.empty() ? name : name + ":" + group);
    }

    // Starts everything and waits until the base connection is up; on failure
    // `error` says what went wrong (with the daemon's log).
    bool Start(std::string& error);

    const std::string& BusAddress() const { return busAddress_; }
    // A connection to the sandbox's bus, for the test's own calls.
    QDBusConnection& Bus() { return bus_; }
    // The daemon's /etc/NetworkManager and /run/NetworkManager.
    std::string EtcDir() const;
    std::string RunDir() const;
    std::string ResolvConfPath() const;
    std::string Log() const;
    std::string PolkitLog() const;

    // The user id of a user added with AddUser, or -1.
    long UserId(const std::string& name) const;
    // Starts `program` inside the namespaces, where the users added with AddUser
    // have names and groups, ended with the test: as root, or as the user `name`.
    // A program started as a user must be reachable by that user (a checkout
    // under /root is not); one that can, starts as root and changes user itself.
    void StartInside(QProcess& process, const QString& program, const QStringList& arguments,
                     const std::string& name = {}) const;

    // Stops the daemon, or starts it again and waits until it is ready.
    bool StopNetworkManager();
    bool StartNetworkManager();
    // Stops the daemon where it stands (SIGSTOP), or lets it run on: a daemon that
    // hangs keeps its name on the bus and answers nothing.
    bool PauseNetworkManager();
    bool ResumeNetworkManager();
    // Ends the bus daemon and starts a new one at the same address, with a new
    // NetworkManager on it; the test's own connection (Bus()) follows.
    bool RestartBus();
    // Runs a shell command inside the namespaces (for example to take veth0
    // down); returns its exit status, and its standard output in `output`.
    int RunInside(const std::string& command, std::string* output = nullptr);
    // The process whose namespaces are the sandbox's (for nsenter -t).
    const std::string& InsidePid() const { return insidePid_; }

private:
    bool Command(const std::string& command);
    bool ReadLine(std::string& line, int timeoutMs);
    bool WaitReady();

    std::vector<std::string> protocols_;
    bool refuseNonRoot_ = false;
    bool writeResolvConf_ = false;
    bool separateInternet_ = false;
    bool polkitd_ = false;
    std::string polkitRules_;
    std::vector<std::string> users_;
    std::map<std::string, long> userIds_;
    QTemporaryDir work_;
    QProcess process_;
    std::string busAddress_;
    std::string insidePid_;
    QDBusConnection bus_{QString()};
    int busGeneration_ = 0;
};

}  // namespace tamsor::testing
