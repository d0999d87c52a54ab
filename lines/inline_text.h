#pragma once
// A text of one record alone (a line's domain), held inside the record when it
// is short, as a server's host name is: no allocation of its own, and 40 bytes
// where a string and its heap block together take 80.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lines/text_operators.h"

namespace tamsor::lines {

class InlineText : public TextOperators<InlineText> {
public:
    // The longest text held inside.
    static constexpr size_t kInlineCapacity = 39;

    InlineText() = default;
    // Implicit, so that a record is filled from plain texts as before.
    InlineText(std::string_view text) { Assign(text); }
    InlineText(const std::string& text) : InlineText(std::string_view(text)) {}
    InlineText(const char* text) : InlineText(text ? std::string_view(text) : std::string_view()) {}
    InlineText(const InlineText& other) : InlineText(other.view()) {}
    InlineText(InlineText&& other) noexcept;
    InlineText& operator=(const InlineText& other);
    InlineText& operator=(InlineText&& other) noexcept;
    ~InlineText() { Free(); }

    std::string_view view() const {
        if (size_ == kOnHeap) {
            const Heap heap = HeapPart();
            return std::string_view(heap.characters, heap.size);
        }
        return std::string_view(bytes_, size_);
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    bool empty() const { return view().empty(); }
    size_t size() const { return view().size(); }
    // Whether the text lies outside the record.
    bool OnHeap() const { return size_ == kOnHeap; }

    // Replaces the text with `text` turned to ASCII lower case on the way in;
    // `text` must not view this text.
    void AssignLowerCaseAscii(std::string_view text);

    friend bool operator==(const InlineText& a, const InlineText& b) {
        return a.view() == b.view();
    }

private:
    static constexpr std::uint8_t kOnHeap = 0xFF;
    struct Heap {
        char* characters;
        size_t size;
    };

    Heap HeapPart() const {
        Heap heap;
        std::memcpy(&heap, bytes_, sizeof heap);
        return heap;
    }
    // Room for `size` characters, inside or on the heap; the old text is gone.
    char* Reserve(size_t size);
    void Assign(std::string_view text);
    void Free() noexcept;

    // The characters, or where on the heap they are (a Heap, copied in and out).
    alignas(8) char bytes_[kInlineCapacity] = {};
    std::uint8_t size_ = 0;  // kOnHeap when the characters are on the heap
};

}  // namespace tamsor::lines
