#include "common/core/file_identity.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <unistd.h>

#include "common/core/checksum.h"
#include "common/core/file_access.h"

namespace hemlet::files {

namespace {

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// File times come from a coarse clock, some file systems keep only every
// other second: a change this soon after another may leave the time as it was.
constexpr std::int64_t kTimeGrain = 2'000'000'000;

// The checksum of a regular file's bytes, summed as they are read: a copy of
// the whole file would be held only to be summed. status is the file's once
// read, from the descriptor that read it.
std::optional<std::uint64_t> checksumOfFile(const std::string& path, struct stat& status)
{
    int error = 0;
    struct stat opened {};
    const int fd = openRegular(path, opened, error);
    if (fd < 0)
        return std::nullopt;
    Checksum sum;
    const int failed = readPieces(fd, [&sum](std::string_view piece) { sum.add(piece); });
    if (failed == 0 && ::fstat(fd, &status) != 0)
        status = opened;
    ::close(fd);
    if (failed != 0)
        return std::nullopt;
    return sum.value();
}

}  // namespace

FileIdentity identityOf(const struct stat& st, std::string_view bytes) { return identityOf(st, checksumOf(bytes)); }

FileIdentity identityOf(const struct stat& st, std::uint64_t checksum)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {st.st_dev, st.st_ino, std::uint64_t(st.st_size), nanoseconds(st.st_mtim), checksum, nanoseconds(now), {}};
}

FileChange changeSince(const std::string& path, FileIdentity& known)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileChange::Gone : FileChange::Same;
    if (!S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != known.size)
        return FileChange::Changed;
    if (st.st_dev == known.device && st.st_ino == known.inode && nanoseconds(st.st_mtim) == known.modified &&
        known.modified + kTimeGrain < known.seenAt)
        return FileChange::Same;
    const auto& changed = known.changedAt;
    if (st.st_dev == changed.device && st.st_ino == changed.inode && nanoseconds(st.st_mtim) == changed.modified)
        return FileChange::Changed;
    struct stat read {};
    const std::optional<std::uint64_t> checksum = checksumOfFile(path, read);
    if (!checksum)
        return FileChange::Same;
    if (*checksum != known.checksum) {
        known.changedAt = {read.st_dev, read.st_ino, nanoseconds(read.st_mtim)};
        return FileChange::Changed;
    }
    known = identityOf(read, *checksum);
    return FileChange::Same;
}

}  // namespace hemlet::files
