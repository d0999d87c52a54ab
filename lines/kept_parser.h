#pragma once
// The JSON parser that catalogue downloads share. A parser's buffers grow to the
// largest reply it has read; a new parser per download pays for fresh memory
// (at 100,000 lines its page faults cost more than the parse). Downloads come in
// bursts (two when each window opens, one per line-mode switch), so one parser
// is kept between them, and released after a quiet spell so that a resting
// program does not hold buffers the size of its largest reply.
#include <simdjson.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tamsor::lines {

class KeptParser {
public:
    explicit KeptParser(std::chrono::milliseconds quietSpell);
    ~KeptParser();
    KeptParser(const KeptParser&) = delete;
    KeptParser& operator=(const KeptParser&) = delete;

    // The kept parser, or a new one while the kept one is lent out (two
    // downloads at once).
    std::unique_ptr<simdjson::dom::parser> Take();
    // Keeps `parser` (of two, the one with the larger buffers) until the quiet
    // spell after this call has passed without another Take.
    void Give(std::unique_ptr<simdjson::dom::parser> parser);

    // Whether a parser is kept now, or a released one is still handing its
    // memory back.
    bool Holding() const;

private:
    void ReleaseWhenQuiet(std::stop_token stop);

    const std::chrono::milliseconds quietSpell_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::unique_ptr<simdjson::dom::parser> kept_;
    std::chrono::steady_clock::time_point releaseAt_;
    bool releaserIdle_ = false;
    // Set while the releaser frees the parser it took from kept_.
    bool releasing_ = false;
    // Started at the first Give; waits only while a parser is kept.
    std::jthread releaser_;
};

// The parser of the process's catalogue downloads: kept for 5 s after each use.
KeptParser& CatalogueParser();

}  // namespace tamsor::lines
