#include "app/DocumentFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::documentfile {

namespace {

// Follows a chain of symbolic links to the name that is no link (or does not
// exist yet: a dangling link is saved by creating what it names).
std::string resolveLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(st.st_size > 0 ? std::size_t(st.st_size) + 1 : 256, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0)
            return path;
        target.resize(std::size_t(n));
        if (target.front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos)
                target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    return path;  // a loop of links: opening it fails with ELOOP
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

// The folder entry itself must reach the disk too, or a crash may lose the rename.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new, hidden file beside the target; -1 with errno set when the folder refuses.
int createTemporary(const std::string& folder, unsigned mode, std::string& name)
{
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "/.hemlet-%012llx.tmp",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        name = folder + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

WriteResult writeInPlace(const std::string& target, bool regular, std::string_view bytes)
{
    // Non-blocking only for the opening, so that a pipe without a reader fails at once.
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno, WriteMethod::InPlace};
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = writeAll(fd, bytes);
    if (error == 0 && regular && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return {error, WriteMethod::InPlace};
}

// Gives the new file the old one's owner and permissions. Returns EPERM when
// the owner cannot be kept (the caller then writes in place), errno otherwise.
int adopt(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return EPERM;
    // After the owner: changing it may clear the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    return 0;
}

}  // namespace

std::optional<std::string> readWhole(const std::string& path, int* error)
{
    const auto fail = [error](int e) -> std::optional<std::string> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    // Non-blocking, so that a pipe cannot hold the program; such things are refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    const int statError = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(statError != 0 ? statError : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    std::string bytes;
    bytes.reserve(std::size_t(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<unsigned> permissions(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

bool setPermissions(const std::string& path, unsigned mode)
{
    return ::chmod(path.c_str(), mode_t(mode)) == 0;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

WriteResult writeWhole(const std::string& path, std::string_view bytes)
{
    const std::string target = resolveLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (!existed && errno != ENOENT)
        return {errno};
    if (existed && S_ISDIR(old.st_mode))
        return {EISDIR};
    if (existed) {
        const bool regular = S_ISREG(old.st_mode);
        // A replacement would lose the other names of the file, or would let
        // this user replace a file the user may not write.
        if (!regular || old.st_nlink > 1 || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return writeInPlace(target, regular, bytes);
    }

    const std::string folder = folderOf(target);
    std::string temporary;
    // Private until it has the old file's permissions.
    const int fd = createTemporary(folder, existed ? 0600 : 0666, temporary);
    if (fd < 0) {
        const int e = errno;
        if (existed && (e == EACCES || e == EPERM))
            return writeInPlace(target, true, bytes);  // the folder takes no new file
        return {e};
    }
    int error = existed ? adopt(fd, old) : 0;
    if (error == EPERM) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return writeInPlace(target, true, bytes);
    }
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return {error};
    }
    syncFolder(folder);
    return {0, WriteMethod::Replaced};
}

}  // namespace hemlet::documentfile
