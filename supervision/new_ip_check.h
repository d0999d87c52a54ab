#pragma once
// The IP history and the new-IP check on the main window. Every address the
// public-IP report shows goes into the history. With "切换后确保新IP" ticked, an
// address that a redial (switch IP, the scheduled or the automatic reconnect)
// brought and that was used within the compare window is dialled again, up to
// three times in a row; then the status label says that no new address came.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "history/ip_history_store.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/transparent_label.h"
#include "service/settings.h"
#include "vpn/address_events.h"
#include "vpn/connection_panel.h"

namespace tamsor::supervision {

class NewIpCheck : public QObject {
    Q_OBJECT
public:
    struct Controls {
        toolkit::PictureBox* box;              // 图片框_切换后确保新IP
        toolkit::TransparentLabel* label;      // 透明标签_切换后确保新IP
        std::function<void(bool)> setTicked;   // its tag and picture together
        toolkit::TransparentLabel* status;     // 透明标签_连接状态
        toolkit::TransparentLabel* currentIp;  // 透明标签_当前IP
        toolkit::TransparentLabel* location;   // 透明标签_归属地
    };
    struct Place {
        std::string province;
        std::string city;
    };
    struct Services {
        vpn::ConnectionPanel& connection;
        history::IpHistoryStore& history;
        std::function<service::Settings()> settings;
        // Unix seconds.
        std::function<std::int64_t()> now;
        // The province and city of the line with this server host.
        std::function<Place(const std::string& host)> placeOf;
    };

    NewIpCheck(Controls controls, Services services);

    // The option's click label.
    void EnsureNewIpToggled();
    // The opening of the main window: the saved tick.
    void Restore();

    void AddressEnded();
    // Whether the address stands: an address the option rejects (a repeat it
    // redials away from) is neither kept in the history nor told to others.
    bool AddressShown(const vpn::ShownAddress& shown);

private:
    Controls controls_;
    Services services_;
    // The check's own redials since the last switch that was not one of them.
    int redials_ = 0;
    bool inOwnRedial_ = false;
    // The dial now running (or last run) is one of the check's redials.
    bool ownDial_ = false;
};

}  // namespace tamsor::supervision
