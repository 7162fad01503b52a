/*
 * Copies in pieces of up to 1 MiB until pread returns 0; done counts the finished pieces and so
 * places both the next read and the next write.
 */
#include "common/core/file_writer_copy.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/core/checksum.h"

namespace hemlet::files {

int copyFrom(int from, off_t fromAt, int to, off_t toAt, Checksum* sum, std::uint64_t* copied)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    std::uint64_t done = 0;
    int error = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), fromAt + off_t(done));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A short write goes on where it stopped: with 600 of 1000 bytes written, the next call
        // writes the other 400. An interrupted call adds 0 and is repeated.
        for (ssize_t put = 0; to >= 0 && put < n;) {
            const ssize_t m = ::pwrite(to, buffer.data() + put, std::size_t(n - put), toAt + off_t(done) + put);
            if (m < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            put += m > 0 ? m : 0;
        }
        if (error != 0)
            break;
        // Only a piece written whole reaches the sum and the count.
        if (sum)
            sum->add({buffer.data(), std::size_t(n)});
        done += std::uint64_t(n);
    }
    if (copied)
        *copied = done;
    return error;
}

}  // namespace hemlet::files
