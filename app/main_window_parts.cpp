/*
 * Builds the main window's modules in the order Parts declares them. Each module gets its window
 * controls and process services, often as lambdas that capture the window, the process or this
 * Parts and read their values only when called. Later modules receive the connection panel and
 * kill-switch built before them. After that, the body wires the protocol marks and labels, the
 * change announcements and the two image buttons' clicks to those modules.
 */
#include "app/main_window_parts.h"

#include "app/tunnel_notices.h"
#include "platform/remote_access/simulated_remote_access.h"
#include "service/service_client.h"

namespace tamsor::app {

namespace {

// This is true only when the remote-access service is the simulated one; a null service pointer
// also gives false.
bool IsSimulatedDialer(Process& process) {
    return dynamic_cast<platform::SimulatedRemoteAccess*>(process.platform.remoteAccess.get()) !=
           nullptr;
}

// A new client is built on each call from the platform's internet service, OS version and
// configuration.
service::ServiceClient ClientOf(Process& process) {
    return service::ServiceClient(*process.platform.internet, *process.platform.osVersion,
                                  process.platform.config);
}

toolkit::ImageButton::Pictures ButtonPictures(const std::string& name, QSize size) {
    // For example, "button_connect" loads button_connect_normal, button_connect_hot and
    // button_connect_disabled; the fourth picture is left empty.
    return {toolkit::LoadPicture(name + "_normal", size),
            toolkit::LoadPicture(name + "_hot", size),
            toolkit::LoadPicture(name + "_disabled", size),
            {}};
}

}  // namespace

// Members are initialised in declaration order, so connection gets the connectFaces already built.
// Its callbacks into newIp reach a member constructed later, so they must not run while connection
// is being constructed.
MainWindow::Parts::Parts(MainWindow& window, Process& process)
    : protocol(process.windowValues, [&process] { return SettingsOf(process); },
               {window.图片框_PPTP, window.图片框_L2TP, window.图片框_SSTP,
                toolkit::LoadPicture("radio_selected", {15, 15}),
                toolkit::LoadPicture("radio_unselected", {15, 15})}),
      connectFaces{ButtonPictures("button_disconnect", {140, 34}),
                   ButtonPictures("button_connect", {140, 34})},
      connection({window.超级按钮_连接, window.透明标签_连接状态, window.透明标签_当前IP,
                  window.透明标签_归属地},
                 {*process.platform.remoteAccess,
                  *process.platform.internet,
                  ClientOf(process),
                  process.workers,
                  process.dialer,
                  process.windowValues,
                  [&process] {
                      // The credentials are taken from the sign-in snapshot at dial time, so a
                      // later sign-in's account and password are used.
                      const SignInValues::Snapshot signIn = process.signIn.Get();
                      return vpn::Credentials{signIn.account, signIn.password};
                  },
                  [&window] {
                      // The box is read when the connect succeeds, not when the window opens.
                      if (window.minimiseAfterConnectBox.IsTicked()) {
                          window.HideAfterConnect();
                      }
                  },
                  connectFaces,
                  {[this] { newIp.AddressEnded(); },
                   [this](const vpn::ShownAddress& shown) { return newIp.AddressShown(shown); }},
                  [&process](const std::string& text) { TunnelNotices(process).Notify(text); },
                  [&process] { return SettingsOf(process); }}),
      unknownTunnel(connection.Tunnel(), window.透明标签_连接状态, process.clock),
      lineView({window.超级列表框_节点列表, window.超级列表框_省份, window.透明标签_省份已选,
                window.透明标签_省份下拉按钮, window.编辑框_搜索, window.透明标签_搜索,
                window.透明标签_动态线路, window.图片框_动态线路, window.透明标签_静态线路,
                window.图片框_静态线路, window.透明标签_当前线路, window.透明标签_已选线路,
                window.透明标签_连接状态, window.透明标签_省份, window.透明标签_城市,
                window.透明标签_运营商, window.透明标签_延迟, window.透明标签_状态,
                window.透明标签_测延迟},
               {process.catalogues, process.windowValues, process.workers,
                [&process] { return SettingsOf(process); },
                [&process](lines::LineKind kind) {
                    service::ServiceClient client = ClientOf(process);
                    // Any kind other than Dynamic fetches the static lines.
                    return kind == lines::LineKind::Dynamic ? client.FetchDynamicLines()
                                                            : client.FetchStaticLines();
                },
                [&process](const std::string& ip) {
                    // The binding uses the account of the current sign-in.
                    return ClientOf(process).BindStaticIp(process.signIn.Get().account, ip);
                },
                [this](const std::string& text) { protocol.SetProtocol(text); },
                toolkit::LoadPicture("radio_selected", {15, 15}),
                toolkit::LoadPicture("radio_unselected", {15, 15}), &process.clock,
                // Runs with the simulated dialer (tests, make run) knock on no line's
                // host: their hosts are not on this machine.
                !IsSimulatedDialer(process)}),
      killSwitch(KillSwitchControls(window), KillSwitchServices(window, process, connection)),
      reconnect(ReconnectControls(window), ReconnectServices(process, connection)),
      newIp(NewIpControls(window), NewIpServices(process, connection)),
      dropWatch({*process.platform.remoteAccess, connection, killSwitch, process.killSwitch,
                 reconnect, process.clock}) {
    // Both the mark and its label of each protocol select that protocol.
    for (auto [mark, label, text] :
         {std::tuple{window.图片框_PPTP, window.透明标签_PPTP, "PPTP"},
          std::tuple{window.图片框_L2TP, window.透明标签_L2TP, "L2TP"},
          std::tuple{window.图片框_SSTP, window.透明标签_SSTP, "SSTP"}}) {
        // Copies the text into a string owned by the lambdas.
        const std::string protocolText = text;
        QObject::connect(mark, &toolkit::PictureBox::pressed, &window,
                         [this, protocolText] { protocol.SetProtocol(protocolText); });
        QObject::connect(label, &toolkit::TransparentLabel::pressed, &window,
                         [this, protocolText] { protocol.SetProtocol(protocolText); });
    }
    // What scripts read of the next dial (line, protocol) is announced as it changes.
    protocol.OnChanged([this] { connection.TellChanged(); });
    // A new line choice is announced the same way as a protocol change.
    lineView.OnChosen([this] { connection.TellChanged(); });
    // Only the switch-IP button gets its pictures here; the connect button's faces go through
    // connectFaces.
    window.超级按钮_切换IP->SetPictures(ButtonPictures("button_switch_ip", {140, 34}));
    QObject::connect(window.超级按钮_连接, &QAbstractButton::clicked, &window,
                     [this] { connection.ConnectButtonClicked(); });
    QObject::connect(window.超级按钮_切换IP, &QAbstractButton::clicked, &window,
                     [this] { connection.SwitchIpClicked(); });
}

}  // namespace tamsor::app
