#include "platform/system/ini_profile_file.h"

#include <ctime>

#include "platform/system/gb18030.h"
#include "platform/system/ini_document.h"

namespace tamsor::platform {

namespace {

// A write beside ours that was begun this long ago and not finished will never be.
constexpr std::chrono::seconds kLeftoverAge{60};
// File times are kept in ticks of the clock (two seconds on some file systems):
// two versions written within one tick may look the same.
constexpr time_t kTimeResolution = 2;

// True when the file's times are past the tick it was read in, so a later
// change of the file will show in them.
bool Settled(const FileIdentity& identity) {
    return std::time(nullptr) - identity.modified.tv_sec > kTimeResolution;
}

ProfileWriteError ErrorOfState(FileState state) {
    switch (state) {
        case FileState::NotAFile:
            return ProfileWriteError::NotAFile;
        case FileState::TooLarge:
            return ProfileWriteError::TooLarge;
        case FileState::Unreadable:
            return ProfileWriteError::Unreadable;
        default:
            return ProfileWriteError::None;
    }
}

ProfileWriteError ErrorOfReplace(ReplaceError error) {
    switch (error) {
        case ReplaceError::None:
            return ProfileWriteError::None;
        case ReplaceError::FolderNotWritable:
            return ProfileWriteError::FolderNotWritable;
        case ReplaceError::NotReplaceable:
            return ProfileWriteError::OtherOwner;
        case ReplaceError::NoSpace:
            return ProfileWriteError::NoSpace;
        case ReplaceError::Failed:
            break;
    }
    return ProfileWriteError::Failed;
}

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

IniProfileFile::IniProfileFile() = default;
IniProfileFile::~IniProfileFile() = default;

size_t IniProfileFile::Parses() const {
    std::lock_guard lock(mutex_);
    return parses_;
}

void IniProfileFile::RemoveLeftoversOnce(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (sweptFolders_.insert(folder).second) {
        RemoveStaleReplacements(path, kLeftoverAge);
    }
}

IniDocument* IniProfileFile::Current(const std::string& path, FileState& state) {
    RemoveLeftoversOnce(path);
    const auto identity = IdentityAt(path);
    if (parsed_.document && parsed_.path == path && parsed_.settled && identity &&
        *identity == parsed_.identity) {
        state = FileState::Read;
        return parsed_.document.get();
    }
    parsed_ = {};
    FileContent file = ReadOwnFile(path, kMaxFileBytes);
    state = file.state;
    if (file.state != FileState::Read) {
        return nullptr;
    }
    ++parses_;
    parsed_.path = path;
    parsed_.identity = file.identity;
    parsed_.settled = Settled(file.identity);
    parsed_.document = std::make_unique<IniDocument>(file.bytes);
    return parsed_.document.get();
}

std::string IniProfileFile::Read(const std::string& path, const std::string& section,
                                 const std::string& key) {
    std::lock_guard lock(mutex_);
    FileState state = FileState::Absent;
    const IniDocument* document = Current(path, state);
    if (document == nullptr) {
        return std::string();
    }
    const auto raw = document->RawValue(section, key);
    if (!raw) {
        return std::string();
    }
    return Gb18030ToUtf8(CutAtCharBoundary(*raw, kMaxValueBytes)).value_or(std::string());
}

ProfileWriteResult IniProfileFile::Write(const std::string& path, const std::string& section,
                                         const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    FileState state = FileState::Absent;
    IniDocument* current = Current(path, state);
    if (const ProfileWriteError error = ErrorOfState(state); error != ProfileWriteError::None) {
        return {error};
    }
    // A link or another user's file at the path is replaced by a file of ours,
    // starting empty, rather than written through or copied from.
    std::unique_ptr<IniDocument> fresh;
    if (current == nullptr) {
        fresh = std::make_unique<IniDocument>(std::string());
        current = fresh.get();
    }
    const std::string before = fresh ? std::string() : current->Bytes();
    if (!current->Set(section, key, value)) {
        return {ProfileWriteError::Refused};
    }
    // The file already holds these very bytes (a value written back as it was
    // read, as the sign-in window's restore does): replacing it would cost a
    // sync of the disk, before the window shows, for nothing.
    if (!fresh && current->Bytes() == before) {
        return {};
    }
    ReplaceDetails details;
    if (!ReplaceFileAtomically(path, current->Bytes(), kFileMode, &details)) {
        parsed_ = {};  // the kept document now differs from the file
        return {ErrorOfReplace(details.error)};
    }
    if (fresh) {
        parsed_.path = path;
        parsed_.document = std::move(fresh);
    }
    // What is on disk now is the kept document, byte for byte.
    parsed_.identity = details.written;
    parsed_.settled = true;
    return {};
}

}  // namespace tamsor::platform
