// Document files on this platform, in plain C++ over native path bytes
// (QFile::encodeName of the path the user sees; never code page 932).
//
// Reading takes a regular file whole. Writing never leaves a half-written file
// in place of the old one: the bytes go to a new file in the same folder, reach
// the disk, and only then replace the old name (see writeWhole).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hemlet::documentfile {

// The whole content of a regular file (links followed). Nothing when it cannot be
// opened or read: missing, no access, a folder, a device or a pipe. Then *error
// (if given) holds the errno value.
std::optional<std::string> readWhole(const std::string& path, int* error = nullptr);

// The permission bits (07777) of what stands at path, links followed, when it is
// there and is not a folder; nothing otherwise.
std::optional<unsigned> permissions(const std::string& path);
// Sets the permission bits (links followed); false when the system refuses.
bool setPermissions(const std::string& path, unsigned mode);

// The read-only attribute of this platform: the owner may not write.
constexpr unsigned kOwnerWrite = 0200;
constexpr bool isReadOnly(unsigned mode) { return (mode & kOwnerWrite) == 0; }

// True when something (not a folder) stands at path, links followed.
bool exists(const std::string& path);

// How writeWhole stored the bytes, for tests and diagnostics.
enum class WriteMethod { Replaced, InPlace };

struct WriteResult {
    int error = 0;  // errno value; 0 means written
    WriteMethod method = WriteMethod::Replaced;
    explicit operator bool() const { return error == 0; }
};

// Makes bytes the whole content of the file at path.
//
// A symbolic link is followed to the file it names, so the link stays a link.
// Normally a new file is written beside the target, flushed to the disk, given
// the old file's owner and permissions, and renamed over the target: a failure
// or a crash at any point leaves the old file whole. The old file is rewritten
// in place only where a replacement cannot stand in for it: the folder refuses
// new files, the owner cannot be kept, the file has other hard links, it is not
// a regular file (a device), or this user may not write it (the write then
// fails as it would have).
WriteResult writeWhole(const std::string& path, std::string_view bytes);

}  // namespace hemlet::documentfile
