// ReturnFreedMemory must really hand free heap pages back: a catalogue of
// 100,000 lines leaves tens of megabytes of them after each refill.
#include "platform/system/freed_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

[[maybe_unused]] long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

TEST(FreedMemoryTest, FreePagesInsideTheHeapGoBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    // Blocks below the size the C library maps on their own, so they come from
    // the heap; every 64th one stays, so that the free ones lie between live
    // ones and no free() trims them off the heap's end by itself.
    constexpr size_t kBlock = 16 * 1024;
    constexpr size_t kCount = 4096;  // 64 MiB
    std::vector<char*> blocks;
    blocks.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    for (size_t i = 0; i < kCount; ++i) {
        if (i % 64 != 63) {
            std::free(blocks[i]);
            blocks[i] = nullptr;
        }
    }
    const long long beforeReturn = ResidentBytes();

    tamsor::platform::ReturnFreedMemory();

    const long long returned = beforeReturn - ResidentBytes();
    for (char* block : blocks) {
        std::free(block);
    }
    // 63 of every 64 blocks are free: well over half of the 64 MiB goes back.
    EXPECT_GT(returned, 32LL * 1024 * 1024);
#endif
}

}  // namespace
