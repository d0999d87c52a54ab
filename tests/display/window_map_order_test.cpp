// A hidden window that was once minimised is shown normal: its initial-state
// hint says "normal" before the window is mapped. Seen from a second X
// connection on a display without a window manager, where a map is carried out
// at once: a change of the hint must come before the map. (Under a window
// manager the map waits for it, and the order cannot be seen from outside.)
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/toolkit/window.h"
#include "tests/support/wait.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;

// What happened to one window, in the X server's order, as another client sees it.
class MapObserver {
public:
    enum class Seen { Mapped, HintsChanged };

    explicit MapObserver(xcb_window_t window)
        : connection_(xcb_connect(nullptr, nullptr)), window_(window) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        // Only what comes after the selection counts.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~MapObserver() { xcb_disconnect(connection_); }
    MapObserver(const MapObserver&) = delete;
    MapObserver& operator=(const MapObserver&) = delete;

    bool Ok() const { return xcb_connection_has_error(connection_) == 0; }

    // Sets WM_STATE as a window manager does when it iconifies or restores.
    void SetWmState(uint32_t state) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, 8, "WM_STATE");
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        ASSERT_NE(reply, nullptr);
        const uint32_t value[] = {state, XCB_NONE};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, reply->atom, reply->atom,
                            32, 2, value);
        xcb_flush(connection_);
        free(reply);
    }

    // The initial state the window's hint gives now (1 normal, 3 iconic), 0 for none.
    uint32_t InitialState() {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 0, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        uint32_t state = 0;
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
            const auto* fields = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            state = (fields[0] & 2u) != 0 ? fields[2] : 0;
        }
        free(reply);
        return state;
    }

    const std::vector<Seen>& Read() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
                case XCB_MAP_NOTIFY:
                    seen_.push_back(Seen::Mapped);
                    break;
                case XCB_PROPERTY_NOTIFY:
                    if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                        XCB_ATOM_WM_HINTS) {
                        seen_.push_back(Seen::HintsChanged);
                    }
                    break;
                default:
                    break;
            }
            free(event);
        }
        return seen_;
    }
    // Drops what was seen so far.
    void Forget() {
        Read();
        seen_.clear();
    }
    bool Mapped() {
        for (Seen seen : Read()) {
            if (seen == Seen::Mapped) {
                return true;
            }
        }
        return false;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::vector<Seen> seen_;
};

constexpr uint32_t kNormal = 1;
constexpr uint32_t kIconic = 3;

// Two ways a hidden window comes to a show with its hint still iconic after a
// minimise: Qt keeps the minimised mark, or a window manager restored it behind
// Qt's back (Qt drops the mark and leaves the hint).
enum class SinceTheMinimise { NothingElse, RestoredByTheWindowManager };

class WindowMapOrder : public ::testing::TestWithParam<SinceTheMinimise> {};

TEST_P(WindowMapOrder, AHiddenWindowOnceMinimisedIsHintedNormalBeforeItIsMapped) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs an X display";
    }
    Window window("MapOrderWindow", QSize(200, 120));
    window.Load();
    ASSERT_TRUE(WaitUntil([&] { return window.windowHandle()->isExposed(); }));
    MapObserver observer(static_cast<xcb_window_t>(window.winId()));
    ASSERT_TRUE(observer.Ok());
    // No window manager takes the window away here: only Qt's state and the
    // hint say minimised.
    window.SetMinimised(true);
    ASSERT_TRUE(WaitUntil([&] { return observer.InitialState() == kIconic; }));
    if (GetParam() == SinceTheMinimise::RestoredByTheWindowManager) {
        observer.SetWmState(kIconic);
        observer.SetWmState(kNormal);
        ASSERT_TRUE(WaitUntil([&] { return !window.IsMinimised(); }));
        ASSERT_EQ(observer.InitialState(), kIconic);
    }
    window.SetVisible(false);
    observer.Forget();

    window.Load();
    ASSERT_TRUE(WaitUntil([&] { return observer.Mapped(); }));
    const std::vector<MapObserver::Seen> seen = observer.Read();
    const auto mapped = std::find(seen.begin(), seen.end(), MapObserver::Seen::Mapped);
    EXPECT_NE(std::find(seen.begin(), mapped, MapObserver::Seen::HintsChanged), mapped)
        << "the window was mapped while its hint still said iconic";
    EXPECT_EQ(observer.InitialState(), kNormal);
    EXPECT_FALSE(window.IsMinimised());
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowMapOrder,
                         ::testing::Values(SinceTheMinimise::NothingElse,
                                           SinceTheMinimise::RestoredByTheWindowManager),
                         [](const auto& test) {
                             return test.param == SinceTheMinimise::NothingElse
                                        ? std::string("MarkKept")
                                        : std::string("RestoredByTheWindowManager");
                         });

}  // namespace
}  // namespace tamsor::toolkit
