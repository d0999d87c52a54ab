#include "lines/inline_text.h"

#include <cstring>

#include "platform/system/ascii_case.h"

namespace tamsor::lines {

static_assert(sizeof(InlineText) == 40);

InlineText::InlineText(InlineText&& other) noexcept : size_(other.size_) {
    // The bytes are the text or where it lies: taken over whole either way.
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.size_ = 0;
}

InlineText& InlineText::operator=(const InlineText& other) {
    if (this != &other) {
        Assign(other.view());
    }
    return *this;
}

InlineText& InlineText::operator=(InlineText&& other) noexcept {
    if (this != &other) {
        Free();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

char* InlineText::Reserve(size_t size) {
    Free();
    if (size <= kInlineCapacity) {
        size_ = static_cast<std::uint8_t>(size);
        return bytes_;
    }
    const Heap heap{new char[size], size};
    std::memcpy(bytes_, &heap, sizeof heap);
    size_ = kOnHeap;
    return heap.characters;
}

void InlineText::Assign(std::string_view text) {
    // Only constructors and the assignment from another text call this: `text`
    // never views this text.
    std::memcpy(Reserve(text.size()), text.data(), text.size());
}

void InlineText::AssignLowerCaseAscii(std::string_view text) {
    char* characters = Reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        characters[i] = platform::AsciiLower(text[i]);
    }
}

void InlineText::Free() noexcept {
    if (size_ == kOnHeap) {
        delete[] HeapPart().characters;
    }
    size_ = 0;
}

}  // namespace tamsor::lines
