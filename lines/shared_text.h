#pragma once
// An immutable text shared by every copy of it. A catalogue repeats a few texts
// (provinces, cities, carriers) over many lines: the lines that carry the same
// text hold one copy of it, reached through a pointer, instead of one each.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "lines/text_operators.h"

namespace tamsor::lines {

class SharedText : public TextOperators<SharedText> {
public:
    SharedText() = default;
    // Implicit, so that a record is filled from plain texts as before.
    SharedText(std::string_view text);
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(text ? std::string_view(text) : std::string_view()) {}
    SharedText(const SharedText& other) noexcept;
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText() { Drop(); }

    // Another holder of this copy, counted without an atomic step: only for a
    // copy that no other thread can reach yet (the texts of a parse before its
    // result is handed over).
    SharedText ShareUnpublished() const noexcept {
        SharedText copy;
        if (block_) {
            block_->references.store(block_->references.load(std::memory_order_relaxed) + 1,
                                     std::memory_order_relaxed);
            copy.block_ = block_;
        }
        return copy;
    }

    std::string_view view() const {
        return block_ ? std::string_view(Characters(block_), block_->size) : std::string_view();
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    bool empty() const { return block_ == nullptr; }
    size_t size() const { return block_ ? block_->size : 0; }
    void clear() { Drop(); }
    // Whether both hold the very same copy (equal texts may still be copies of
    // their own when they were not shared).
    bool SameCopy(const SharedText& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.block_ == b.block_ || a.view() == b.view();
    }

private:
    // The text follows the header in the same allocation, with a 0 after it.
    struct Block {
        std::atomic<std::uint32_t> references;
        std::uint32_t size;
    };
    static const char* Characters(const Block* block) {
        return reinterpret_cast<const char*>(block + 1);
    }

    void Drop() noexcept {
        if (block_) {
            Release(block_);
            block_ = nullptr;
        }
    }
    // Gives up one holder of `block`, freeing it with the last.
    static void Release(Block* block) noexcept;

    Block* block_ = nullptr;
};

}  // namespace tamsor::lines
