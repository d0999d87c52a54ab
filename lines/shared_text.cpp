#include "lines/shared_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tamsor::lines {

SharedText::SharedText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // A catalogue is far below 4 GiB; a longer text is cut rather than wrapped.
    const size_t size = std::min<size_t>(text.size(), std::numeric_limits<std::uint32_t>::max());
    void* memory = ::operator new(sizeof(Block) + size + 1);
    block_ = new (memory) Block{{1}, static_cast<std::uint32_t>(size)};
    char* characters = reinterpret_cast<char*>(block_ + 1);
    std::memcpy(characters, text.data(), size);
    characters[size] = '\0';
}

SharedText::SharedText(const SharedText& other) noexcept : block_(other.block_) {
    if (block_) {
        block_->references.fetch_add(1, std::memory_order_relaxed);
    }
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
    if (block_ != other.block_) {
        SharedText copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        Drop();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

void SharedText::Release(Block* block) noexcept {
    // A holder that sees itself as the only one is: nobody else could add a
    // holder. That spares the atomic step for every text that is a line's own.
    if (block->references.load(std::memory_order_acquire) == 1 ||
        block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}

}  // namespace tamsor::lines
