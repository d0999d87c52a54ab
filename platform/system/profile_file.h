#pragma once
// A profile (INI) file: sections in brackets, "key=value" lines.
#include <string>

namespace tamsor::platform {

// Why a write did not happen.
enum class ProfileWriteError {
    None,
    Refused,            // the name or value cannot stand in a line; the file is fine
    NotAFile,           // a directory, device or pipe at the path
    TooLarge,           // a file larger than the reader takes
    Unreadable,         // a file of this user that cannot be read
    OtherOwner,         // another user's file, which may not be replaced
    FolderNotWritable,  // no file can be made in the folder
    NoSpace,            // the disk or the quota is full
    Failed,             // any other failure of the disk
};

struct ProfileWriteResult {
    ProfileWriteError error = ProfileWriteError::None;
    explicit operator bool() const { return error == ProfileWriteError::None; }
};

class ProfileFile {
public:
    virtual ~ProfileFile() = default;
    // The value, empty when the file, the section or the key is absent.
    virtual std::string Read(const std::string& path, const std::string& section,
                             const std::string& key) = 0;
    // Writes the value at once; false, with the reason, when it could not be written.
    virtual ProfileWriteResult Write(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& value) = 0;
};

}  // namespace tamsor::platform
