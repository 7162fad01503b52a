#include "common/core/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::files {

std::optional<std::string> readWhole(const std::string& path, int* error, struct stat* status)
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
    if (status && ::fstat(fd, status) != 0)
        *status = st;
    ::close(fd);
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
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

}  // namespace hemlet::files
