// A 64-bit checksum of bytes: XXH64 with seed 0, a published algorithm with
// published values, fast enough to run over every byte a journal keeps and
// over a whole loaded document.
#pragma once

#include <cstdint>
#include <string_view>

namespace hemlet::files {

// The checksum of bytes fed in pieces; any cut into pieces gives the same value.
class Checksum {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ull + 0xC2B2AE3D27D4EB4Full, 0xC2B2AE3D27D4EB4Full, 0,
                               0 - 0x9E3779B185EBCA87ull};
    unsigned char pending_[32] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

std::uint64_t checksumOf(std::string_view bytes);

}  // namespace hemlet::files
