#include "common/core/file_writer_copy.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::files {

int copyBytes(int from, int to, char* buffer, std::size_t size)
{
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0)
        return errno;
    for (;;) {
        const ssize_t n = ::read(from, buffer, size);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t m = ::write(to, buffer + done, std::size_t(n - done));
            if (m < 0 && errno != EINTR)
                return errno;
            done += m > 0 ? m : 0;
        }
    }
}

int putBack(int copy, int target, off_t oldSize, const struct timespec* times, char* buffer, std::size_t size)
{
    int error = copyBytes(copy, target, buffer, size);
    if (error == 0 && ::ftruncate(target, oldSize) != 0)
        error = errno;
    if (error == 0)
        ::futimens(target, times);  // the bytes are back; a time that stays new is no loss
    if (error == 0 && ::fsync(target) != 0)
        error = errno;
    return error;
}

}  // namespace hemlet::files
