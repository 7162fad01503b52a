#include "common/core/file_identity.h"

#include <cerrno>
#include <ctime>
#include <optional>

#include "common/core/checksum.h"
#include "common/core/file_access.h"

namespace hemlet::files {

namespace {

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// File times come from a coarse clock, some file systems keep only every
// other second: a change this soon after another may leave the time as it was.
constexpr std::int64_t kTimeGrain = 2'000'000'000;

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
    const std::optional<std::string> bytes = readWhole(path, nullptr, &read);
    if (!bytes)
        return FileChange::Same;
    if (checksumOf(*bytes) != known.checksum) {
        known.changedAt = {read.st_dev, read.st_ino, nanoseconds(read.st_mtim)};
        return FileChange::Changed;
    }
    known = identityOf(read, *bytes);
    return FileChange::Same;
}

}  // namespace hemlet::files
