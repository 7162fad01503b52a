/*
 * Wraps the system's file calls so that failures come back as errno values, empty optionals or
 * false, not as exceptions of its own. readWhole opens through openRegular and reads through
 * readRest, which appends the pieces readPieces hands out. Reads and writes interrupted by a
 * signal are tried again. A descriptor from openRegular belongs to the caller, who must close it.
 */
#include "common/core/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::files {

int readPieces(int fd, const std::function<void(std::string_view piece)>& take)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // The piece points into buffer, which the next read overwrites.
        take({buffer, std::size_t(n)});
    }
}

int readRest(int fd, std::string& bytes)
{
    return readPieces(fd, [&bytes](std::string_view piece) { bytes.append(piece); });
}

int openRegular(const std::string& path, struct stat& st, int& error)
{
    // Non-blocking, so that a pipe cannot hold the program; such things are refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The errno value is saved here because the close below may change it.
    const int statError = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder gives EISDIR; a pipe or device gives EINVAL.
        error = statError != 0 ? statError : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

std::optional<std::string> readWhole(const std::string& path, int* error, struct stat* status)
{
    int e = 0;
    struct stat st {};
    const int fd = openRegular(path, st, e);
    std::string bytes;
    if (fd >= 0) {
        // The size only saves reallocations: a file that has grown since is still read to its end.
        bytes.reserve(std::size_t(st.st_size));
        e = readRest(fd, bytes);
        // If the second look fails, the status from opening stands in.
        if (e == 0 && status && ::fstat(fd, status) != 0)
            *status = st;
        ::close(fd);
    }
    // Bytes read before a failure are dropped, so a partial content is not returned.
    if (e != 0) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::uint64_t> sizeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return std::uint64_t(st.st_size);
}

std::optional<unsigned> permissions(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

bool setPermissions(const std::string& path, unsigned mode) { return ::chmod(path.c_str(), mode_t(mode)) == 0; }

bool exists(const std::string& path)
{
    struct stat st {};
    // A link whose target is missing counts as nothing there, since stat follows it.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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
        // A write may take fewer bytes than offered: if 4 of 10 go out, the next call offers the
        // other 6.
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

int makeFolders(const std::string& folder)
{
    // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // EEXIST also covers a file of that name; for the last part, the check below refuses it.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    // lstat does not follow a link in the last place, so a link there is refused even when it
    // leads to a folder.
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    // Bytes of the user's files are kept there: nobody else may look.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return EACCES;
    // Only the last folder is narrowed, for example from 0755 to 0700; those above that already
    // existed keep their bits.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    return 0;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    // Several of hemlet-batch's jobs may ask at once: the reentrant look-up.
    passwd entry{};
    passwd* user = nullptr;
    char buffer[4096];
    // The call returns 0 with user null when there is no entry. pw_dir points into buffer, so it
    // is copied into the returned string before buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &user) == 0 && user && user->pw_dir)
        return user->pw_dir;
    return "/";
}

}  // namespace hemlet::files
