// Files on this platform, in plain C++ over native path bytes (the encoded
// name of the path the user sees; never code page 932): whole reads, the
// permission bits, and writes that go through every interruption.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace hemlet::files {

// The whole content of a regular file (links followed). Nothing when it cannot be
// opened or read: missing, no access, a folder, a device or a pipe. Then *error
// (if given) holds the errno value. *status (if given) is the file's status
// once it has been read, from the descriptor that read it.
std::optional<std::string> readWhole(const std::string& path, int* error = nullptr, struct stat* status = nullptr);

// Opens the regular file at path to read it (links followed, never waiting on
// a pipe), its status in st; -1 with error set (the errno value) when it is
// missing, unreadable, a folder, a device or a pipe.
int openRegular(const std::string& path, struct stat& st, int& error);

// Hands what is left to read of fd to take a piece at a time (each valid
// during the call); 0 or the errno value.
int readPieces(int fd, const std::function<void(std::string_view piece)>& take);
// Appends what is left to read of fd to bytes; 0 or the errno value.
int readRest(int fd, std::string& bytes);

// The size in bytes of the regular file at path (links followed); nothing
// when it is missing or not a regular file.
std::optional<std::uint64_t> sizeOf(const std::string& path);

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

// Writes all of bytes to fd, going on after interruptions; 0 or the errno value.
int writeAll(int fd, std::string_view bytes);

// Makes the folder and those above it that are missing, private to the user
// (0700, the user's own); 0 or the errno value (EACCES when it is not the
// user's folder).
int makeFolders(const std::string& folder);

// $HOME when it is an absolute path, else the user's home from the password
// database, else "/".
std::string homeFolder();

}  // namespace hemlet::files
