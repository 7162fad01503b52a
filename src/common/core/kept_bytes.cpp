#include "common/core/kept_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

#include "common/core/file_access.h"

namespace hemlet::files {

namespace {

// A file in folder that no name leads to, for this process only; -1 when
// none can be made.
int openUnnamed(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a name, removed at once.
    std::string name = folder + "/.kept-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

struct CopyOutcome {
    int readError = 0;   // of the file
    int writeError = 0;  // of the copy
};

// Copies the rest of in to out.
CopyOutcome copyRest(int in, int out)
{
    // In the kernel where it can: between file systems that share extents,
    // only a clone of them.
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;  // the end, or a refusal: the loop below says which side failed
    }
    constexpr std::size_t kBuffer = std::size_t(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), kBuffer);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {errno, 0};
        }
        if (const int e = writeAll(out, {buffer.get(), std::size_t(n)}))
            return {0, e};
    }
}

}  // namespace

std::string cacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string base = cache && *cache == '/' ? std::string(cache) : homeFolder() + "/.cache";
    return base + (base.back() == '/' ? "hemlet" : "/hemlet");
}

KeptBytes::KeptBytes(KeptBytes&& other) noexcept
    : memory_(std::move(other.memory_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mappedSize_(std::exchange(other.mappedSize_, 0))
{
}

KeptBytes& KeptBytes::operator=(KeptBytes&& other) noexcept
{
    if (this != &other) {
        if (mapped_)
            ::munmap(const_cast<char*>(mapped_), mappedSize_);
        memory_ = std::move(other.memory_);
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedSize_ = std::exchange(other.mappedSize_, 0);
    }
    return *this;
}

KeptBytes::~KeptBytes()
{
    if (mapped_)
        ::munmap(const_cast<char*>(mapped_), mappedSize_);
}

void KeptBytes::release(std::string_view part) const
{
    if (!mapped_ || part.empty())
        return;
    // The pages the part touches, within the mapping: dropping a page of the
    // copy loses nothing, it is read from the disk again.
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto first = std::max(std::uintptr_t(part.data()), std::uintptr_t(mapped_)) / page * page;
    const auto end = std::min(std::uintptr_t(part.data() + part.size()), std::uintptr_t(mapped_ + mappedSize_));
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

std::optional<KeptBytes> readToKeep(const std::string& path, const KeepPolicy& policy, int* error, struct stat* status)
{
    int e = 0;
    struct stat st {};
    const int in = openRegular(path, st, e);
    if (in < 0) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    std::optional<KeptBytes> kept;
    const int out = std::uint64_t(st.st_size) >= policy.diskFrom && makeFolders(policy.folder) == 0
                        ? openUnnamed(policy.folder)
                        : -1;
    if (out >= 0) {
        const CopyOutcome copied = copyRest(in, out);
        struct stat copy {};
        e = copied.readError;
        if (e == 0 && copied.writeError == 0 && ::fstat(out, &copy) == 0 && copy.st_size > 0) {
            void* map = ::mmap(nullptr, std::size_t(copy.st_size), PROT_READ, MAP_SHARED, out, 0);
            if (map != MAP_FAILED) {
                kept.emplace();
                kept->mapped_ = static_cast<const char*>(map);
                kept->mappedSize_ = std::size_t(copy.st_size);
            }
        }
        ::close(out);
    }
    // Small, or no copy on the disk to be had (a full disk among the reasons):
    // read into memory from the start.
    if (!kept && e == 0) {
        std::string bytes;
        bytes.reserve(std::size_t(st.st_size));
        e = ::lseek(in, 0, SEEK_SET) == 0 ? readRest(in, bytes) : errno;
        if (e == 0)
            kept.emplace(std::move(bytes));
    }
    if (kept && status && ::fstat(in, status) != 0)
        *status = st;
    ::close(in);
    if (e != 0) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    return kept;
}

}  // namespace hemlet::files
