#include "platform/system/ini_profile_file.h"

#include "platform/system/gb18030.h"
#include "platform/system/ini_document.h"
#include "platform/system/safe_file.h"

namespace tamsor::platform {

namespace {

constexpr mode_t kFileMode = 0600;

// Length of the GB18030 character that starts at `bytes[i]`: one byte for
// ASCII (and for bytes that start nothing valid), four for a lead byte followed
// by a digit, two otherwise.
size_t Gb18030CharLength(const std::string& bytes, size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || lead == 0xFF) {
        return 1;
    }
    if (i + 1 < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if (next >= 0x30 && next <= 0x39) {
            return 4;
        }
    }
    return 2;
}

std::string CutAtCharBoundary(const std::string& bytes, size_t maxBytes) {
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    size_t end = 0;
    while (end < bytes.size()) {
        const size_t next = end + Gb18030CharLength(bytes, end);
        if (next > maxBytes) {
            break;
        }
        end = next;
    }
    return bytes.substr(0, end);
}

}  // namespace

std::string IniProfileFile::Read(const std::string& path, const std::string& section,
                                 const std::string& key) {
    const FileContent file = ReadOwnFile(path, kMaxFileBytes);
    if (file.state != FileState::Read) {
        return std::string();
    }
    const auto raw = IniDocument(file.bytes).RawValue(section, key);
    if (!raw) {
        return std::string();
    }
    return Gb18030ToUtf8(CutAtCharBoundary(*raw, kMaxValueBytes)).value_or(std::string());
}

bool IniProfileFile::Write(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) {
    const FileContent file = ReadOwnFile(path, kMaxFileBytes);
    if (file.state == FileState::Unusable) {
        return false;
    }
    // A link or another user's file at the path is replaced by a file of ours,
    // starting empty, rather than written through or copied from.
    IniDocument document(file.state == FileState::Read ? file.bytes : std::string());
    if (!document.Set(section, key, value)) {
        return false;
    }
    return ReplaceFileAtomically(path, document.Bytes(), kFileMode);
}

}  // namespace tamsor::platform
