// The bytes of a file as they were read, kept for as long as the window may
// put them back. A large file's bytes go to a private copy on the disk that
// no name leads to (the owner's only, gone with the program), mapped to be
// read: a loaded file then costs no resident memory of its own beside the
// editor's text, and the copy cannot change whatever happens to the file.
// Where no such copy can be made, and for small files, they stay in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace hemlet::files {

// Where and from what size bytes are kept on the disk.
struct KeepPolicy {
    std::string folder;                                // made private when missing
    std::uint64_t diskFrom = std::uint64_t(16) << 20;  // bytes
};

// $XDG_CACHE_HOME/hemlet when that is an absolute path, otherwise ~/.cache/hemlet.
std::string cacheFolder();

class KeptBytes {
public:
    KeptBytes() = default;
    explicit KeptBytes(std::string bytes) : memory_(std::move(bytes)) {}
    KeptBytes(KeptBytes&& other) noexcept;
    KeptBytes& operator=(KeptBytes&& other) noexcept;
    KeptBytes(const KeptBytes&) = delete;
    KeptBytes& operator=(const KeptBytes&) = delete;
    ~KeptBytes();

    std::string_view view() const { return mapped_ ? std::string_view(mapped_, mappedSize_) : memory_; }
    bool empty() const { return view().empty(); }
    bool onDisk() const { return mapped_ != nullptr; }

    // Done reading part (of view()) for now: its pages of the copy on the
    // disk leave this process's memory, to be read again when next needed.
    // Bytes in memory stay as they are.
    void release(std::string_view part) const;
    void release() const { release(view()); }

private:
    friend std::optional<KeptBytes> readToKeep(const std::string&, const KeepPolicy&, int*, struct stat*);
    std::string memory_;
    const char* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
};

// The whole content of the regular file at path (links followed), kept as
// policy says. Nothing when it cannot be opened or read, as readWhole: then
// *error (if given) holds the errno value. *status (if given) is the file's
// status once it has been read.
std::optional<KeptBytes> readToKeep(const std::string& path, const KeepPolicy& policy, int* error = nullptr,
                                    struct stat* status = nullptr);

}  // namespace hemlet::files
