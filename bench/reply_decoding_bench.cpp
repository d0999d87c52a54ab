// Decoding a sign-in reply, from the bytes that came over the wire to the three
// values read by their markers, as SignIn does it. The hostile reply is made of
// what each decoding step rewrites (apostrophes, "\u" escapes, CR LF pairs and
// "%XX"), up to the 32 MiB that a reply may have; the plain one is a normal
// refusal padded with text that no step touches.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "service/text_encodings.h"

namespace {

using namespace tamsor::service;

constexpr const char* kRefusal =
    R"({"status": "error", "msg": "\u8d26\u53f7\u88ab\u51bb\u7ed3", "code": 103, "data": ""})";

std::string Filled(const std::string& piece, size_t bytes) {
    std::string text = kRefusal;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

void Decode(benchmark::State& state, const std::string& piece) {
    const std::string wire = Filled(piece, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The reply arrives as a string of its own, which the decoding takes over.
        state.PauseTiming();
        std::string arrived = wire;
        state.ResumeTiming();
        const std::string text = UnescapeReply(ReplyBytesToLocalText(std::move(arrived)));
        benchmark::DoNotOptimize(TextBetween(text, R"(code": )", R"(, "data)"));
        benchmark::DoNotOptimize(
            TextBetween(text, R"({"status": "error", "msg": ")", R"(", "code")"));
        benchmark::DoNotOptimize(TextBetween(text, R"(expiretime": ")", R"("})"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(wire.size()));
}

void BM_DecodeHostileReply(benchmark::State& state) {
    Decode(state, "''\\u4e2d\r\n%41'");
}

void BM_DecodePlainReply(benchmark::State& state) {
    Decode(state, "abcdefghijklmnop");
}

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

}  // namespace

BENCHMARK(BM_DecodeHostileReply)
    ->Arg(64 * kKiB)
    ->Arg(256 * kKiB)
    ->Arg(1 * kMiB)
    ->Arg(32 * kMiB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePlainReply)->Arg(1 * kMiB)->Arg(32 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
