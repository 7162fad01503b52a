#include "batch/input_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <mutex>

namespace hemlet::batch {

namespace {

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A file cut short while it is mapped makes a read of its lost pages raise
// SIGBUS. A thread reading a window marks the window: a lost page of it is
// replaced by a page of zeros, the read goes on, and the window's reader
// learns of it afterwards and drops what it made. No jump leaves C++ code
// halfway.
struct BusGuard {
    const char* from;
    const char* to;
    volatile sig_atomic_t hit;
};
thread_local BusGuard* busGuard = nullptr;
std::size_t busPageSize = 4096;

void onBus(int signal, siginfo_t* info, void*)
{
    BusGuard* const guard = busGuard;
    const auto* const address = static_cast<const char*>(info->si_addr);
    if (guard && address >= guard->from && address < guard->to) {
        const auto page = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(busPageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), busPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            guard->hit = 1;
            return;
        }
    }
    // Not a read of a window: the fault comes back with the default action.
    std::signal(signal, SIG_DFL);
}

void catchBus()
{
    static std::once_flag once;
    std::call_once(once, [] {
        busPageSize = pageSize();
        struct sigaction action {};
        action.sa_sigaction = onBus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
    });
}

}  // namespace

InputBytes::InputBytes(int fd, std::string head) : fd_(fd), head_(std::move(head))
{
    begin_ = end_ = head_.data();
    end_ += head_.size();
    struct stat st {};
    if (!head_.empty() || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at >= st.st_size)
        return;
    catchBus();
    mapping_ = true;
    mapAt_ = at;
    mapEnd_ = st.st_size;
    begin_ = end_ = nullptr;
}

InputBytes::~InputBytes() { unmap(); }

void InputBytes::unmap()
{
    if (map_)
        ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
}

ssize_t InputBytes::fill(std::size_t most)
{
    if (mapping_) {
        const std::size_t before = pending().size();
        if (!fillMapped(most))
            return -1;
        if (pending().size() != before)
            return static_cast<ssize_t>(pending().size() - before);
    }
    return fillRead(most);
}

// Shows up to most more bytes of the mapped part. Once it is all shown, or
// where the file cannot be mapped, the pending bytes move to the buffer and
// the rest of the file (with what was added to it since) is read.
bool InputBytes::fillMapped(std::size_t most)
{
    const off_t beginAt = map_ ? mapAt_ + (begin_ - map_) : mapAt_;
    const off_t endAt = map_ ? mapAt_ + (end_ - map_) : mapAt_;
    const off_t want = std::min<off_t>(mapEnd_, endAt + static_cast<off_t>(most));
    if (map_ && endAt < mapEnd_ && want <= mapAt_ + static_cast<off_t>(mapSize_)) {
        end_ = map_ + (want - mapAt_);
        return true;
    }
    void* map = MAP_FAILED;
    const off_t at = beginAt - beginAt % static_cast<off_t>(pageSize());
    // A window holds a few pieces: mapping then costs nothing next to the
    // bytes, and the pages it holds keep memory far below a file's size.
    const off_t window = static_cast<off_t>(std::max(4 * most, 16 * pageSize()));
    const std::size_t size = static_cast<std::size_t>(std::min(mapEnd_ - at, std::max(window, want - at)));
    // Populated at once: one call instead of a fault every few pages.
    if (endAt < mapEnd_)
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, at);
    if (map != MAP_FAILED) {
        unmap();
        map_ = static_cast<char*>(map);
        mapAt_ = at;
        mapSize_ = size;
        begin_ = map_ + (beginAt - at);
        end_ = map_ + (want - at);
        return true;
    }
    const std::size_t kept = static_cast<std::size_t>(end_ - begin_);
    capacity_ = std::max(kept, std::size_t(1) << 16);
    buffer_.reset(new char[capacity_]);
    if (kept > 0 && !guarded([&] { std::memcpy(buffer_.get(), begin_, kept); }))
        return false;
    unmap();
    mapping_ = false;
    begin_ = buffer_.get();
    end_ = begin_ + kept;
    return ::lseek(fd_, endAt, SEEK_SET) >= 0;
}

ssize_t InputBytes::fillRead(std::size_t most)
{
    const std::size_t kept = static_cast<std::size_t>(end_ - begin_);
    if (!buffer_ || kept + most > capacity_) {
        const std::size_t capacity = std::max(kept + most, capacity_ * 2);
        std::unique_ptr<char[]> buffer(new char[capacity]);
        std::memcpy(buffer.get(), begin_, kept);
        buffer_ = std::move(buffer);
        capacity_ = capacity;
        head_ = std::string();
    } else if (begin_ != buffer_.get()) {
        std::memmove(buffer_.get(), begin_, kept);
    }
    begin_ = buffer_.get();
    end_ = begin_ + kept;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get() + kept, most);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            end_ += n;
        return n;
    }
}

bool InputBytes::guard(void (*call)(void*), void* context)
{
    BusGuard guard{map_, map_ + mapSize_, 0};
    busGuard = &guard;
    call(context);
    busGuard = nullptr;
    if (guard.hit) {
        errno = EIO;
        return false;
    }
    return true;
}

}  // namespace hemlet::batch
