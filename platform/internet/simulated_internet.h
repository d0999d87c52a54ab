#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/internet/internet.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::platform {

// Real HTTP through an inner internet layer, with a reachability probe that a
// test sets. Without an inner layer every request fails as if nothing answered.
class SimulatedInternet : public Internet {
public:
    explicit SimulatedInternet(std::unique_ptr<Internet> inner = nullptr)
        : inner_(std::move(inner)) {}

    void SetOnline(bool online) { online_ = online; }
    int ProbeCount() const { return probes_; }
    // While held, a probe waits (as against a silent host) until released or
    // until its worker is stopped.
    void HoldProbes(bool hold) {
        {
            std::lock_guard lock(holdMutex_);
            held_ = hold;
        }
        released_.notify_all();
    }

    std::unique_ptr<HttpRequestObject> CreateRequest() override {
        return inner_ ? inner_->CreateRequest() : nullptr;
    }
    std::string ReadUrl(const std::string& url) override {
        return inner_ ? inner_->ReadUrl(url) : std::string();
    }
    bool IsOnline() override {
        ++probes_;
        std::unique_lock lock(holdMutex_);
        released_.wait(lock, toolkit::CurrentStopToken(), [this] { return !held_; });
        return online_;
    }

private:
    std::unique_ptr<Internet> inner_;
    std::atomic<bool> online_{true};
    std::atomic<int> probes_{0};
    std::mutex holdMutex_;
    std::condition_variable_any released_;
    bool held_ = false;
};

}  // namespace tamsor::platform
