#pragma once
#include <atomic>

#include "platform/internet/internet.h"

namespace tamsor::platform {

// Real HTTP through an inner internet layer, with a reachability probe that a
// test sets. Without an inner layer every request fails as if nothing answered.
class SimulatedInternet : public Internet {
public:
    explicit SimulatedInternet(std::unique_ptr<Internet> inner = nullptr)
        : inner_(std::move(inner)) {}

    void SetOnline(bool online) { online_ = online; }
    int ProbeCount() const { return probes_; }

    std::unique_ptr<HttpRequestObject> CreateRequest() override {
        return inner_ ? inner_->CreateRequest() : nullptr;
    }
    std::string ReadUrl(const std::string& url) override {
        return inner_ ? inner_->ReadUrl(url) : std::string();
    }
    bool IsOnline() override {
        ++probes_;
        return online_;
    }

private:
    std::unique_ptr<Internet> inner_;
    std::atomic<bool> online_{true};
    std::atomic<int> probes_{0};
};

}  // namespace tamsor::platform
