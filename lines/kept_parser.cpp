#include "lines/kept_parser.h"

#include "platform/system/freed_memory.h"

namespace tamsor::lines {

KeptParser::KeptParser(std::chrono::milliseconds quietSpell) : quietSpell_(quietSpell) {}

KeptParser::~KeptParser() {
    if (releaser_.joinable()) {
        releaser_.request_stop();
        releaser_.join();
    }
}

std::unique_ptr<simdjson::dom::parser> KeptParser::Take() {
    std::unique_lock lock(mutex_);
    if (kept_) {
        return std::move(kept_);
    }
    lock.unlock();
    return std::make_unique<simdjson::dom::parser>();
}

void KeptParser::Give(std::unique_ptr<simdjson::dom::parser> parser) {
    if (!parser) {
        return;
    }
    std::unique_ptr<simdjson::dom::parser> dropped;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (kept_ && kept_->capacity() > parser->capacity()) {
            dropped = std::move(parser);
        } else {
            dropped = std::move(kept_);
            kept_ = std::move(parser);
        }
        releaseAt_ = std::chrono::steady_clock::now() + quietSpell_;
        if (!releaser_.joinable()) {
            releaser_ = std::jthread([this](std::stop_token stop) { ReleaseWhenQuiet(stop); });
        }
        // A releaser waiting for a deadline wakes at the old one and waits again
        // for the new one: parses back to back do not wake it each time.
        wake = releaserIdle_;
    }
    if (wake) {
        changed_.notify_all();
    }
    // A parser's buffers are freed outside the lock.
}

bool KeptParser::Holding() const {
    std::lock_guard lock(mutex_);
    return kept_ != nullptr || releasing_;
}

void KeptParser::ReleaseWhenQuiet(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!kept_) {
            // Nothing to release: sleep until a parser is given back.
            releaserIdle_ = true;
            changed_.wait(lock, stop, [this] { return kept_ != nullptr; });
            releaserIdle_ = false;
            continue;
        }
        const auto releaseAt = releaseAt_;
        changed_.wait_until(lock, stop, releaseAt, [] { return false; });
        if (kept_ && releaseAt_ == releaseAt && !stop.stop_requested()) {
            // The spell passed with no Give: free the buffers (outside the lock).
            std::unique_ptr<simdjson::dom::parser> released = std::move(kept_);
            releasing_ = true;
            lock.unlock();
            released.reset();
            // Some of its buffers come from the heap rather than a mapping of
            // their own.
            platform::ReturnFreedMemory();
            lock.lock();
            releasing_ = false;
        }
    }
}

KeptParser& CatalogueParser() {
    static KeptParser parser(std::chrono::seconds(5));
    return parser;
}

}  // namespace tamsor::lines
