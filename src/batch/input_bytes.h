// The bytes of one input as hemlet-batch takes them in: a window that the
// caller consumes from the front while more is added at the back.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace hemlet::batch {

class InputBytes {
public:
    // Reads fd from where it stands, starting with head (what was read of it
    // before). A regular file is mapped window by window rather than read:
    // its bytes are then never copied on their way to the run.
    InputBytes(int fd, std::string head);
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // The bytes added and not yet consumed.
    std::string_view pending() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
    // Adds up to most bytes after pending(), keeping it; returns how many
    // were added (0 at the end of the input), or -1 with errno set.
    ssize_t fill(std::size_t most);
    // Drops the first n bytes of pending().
    void consume(std::size_t n) { begin_ += n; }

    // Runs body, a read of the window that may touch a mapped byte; returns
    // false when the file was cut short under the mapping (errno is EIO then)
    // instead of letting the process die of it.
    template <class Body>
    bool guarded(Body&& body);

private:
    bool fillMapped(std::size_t most);
    ssize_t fillRead(std::size_t most);
    void unmap();
    bool guard(void (*call)(void*), void* context);

    int fd_;
    // Reading: the buffer, pending() within it.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::string head_;
    // Mapping: [mapAt_, mapAt_ + mapSize_) of the file at map_; mapEnd_ is
    // where the file ended when it was opened, the rest is read.
    char* map_ = nullptr;
    off_t mapAt_ = 0;
    std::size_t mapSize_ = 0;
    off_t mapEnd_ = 0;
    bool mapping_ = false;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
};

template <class Body>
bool InputBytes::guarded(Body&& body)
{
    if (!mapping_ && !map_) {
        body();
        return true;
    }
    return guard([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace hemlet::batch
