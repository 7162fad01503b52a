/*
 * Computes the checksum in 32-byte stripes, each spread over four lanes of 8 bytes. Bytes that do
 * not fill a stripe wait in pending_ until a later add completes it, so the cuts between calls do
 * not matter. value folds the lanes and the waiting bytes into a local result and leaves the state
 * alone, so more bytes may be added afterwards.
 */
#include "common/core/checksum.h"

#include <bit>
#include <cstring>

namespace hemlet::files {

namespace {

constexpr std::uint64_t P1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t P3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t P4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t P5 = 0x27D4EB2F165667C5ull;

// r must stay within 1 to 63: 0 would shift right by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Little-endian whatever the machine, so that a journal reads the same
// everywhere; one load where the machine is little-endian (the loop of byte
// loads made the checksum of a loaded or saved text a tenth of its time).
std::uint64_t read64(const unsigned char* p)
{
    // Copied because p may be unaligned.
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

std::uint32_t read32(const unsigned char* p)
{
    // The top byte is made unsigned before the shift, which could otherwise reach an int's sign
    // bit: 01 02 03 80 gives 0x80030201.
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24);
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) { return rotl(acc + input * P2, 31) * P1; }

std::uint64_t merge(std::uint64_t acc, std::uint64_t lane) { return (acc ^ round(0, lane)) * P1 + P4; }

}  // namespace

void Checksum::add(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    total_ += n;
    // With 20 bytes waiting and 50 added, 12 complete the stripe, the loop below takes 32 and 6
    // wait.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(n, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        n -= take;
        // Without this return, the copy at the end would reset pendingSize_ to 0 and lose the
        // waiting bytes.
        if (pendingSize_ < sizeof pending_)
            return;
        for (int i = 0; i < 4; ++i)
            lanes_[i] = round(lanes_[i], read64(pending_ + 8 * i));
        pendingSize_ = 0;
    }
    for (; n >= 32; p += 32, n -= 32)
        for (int i = 0; i < 4; ++i)
            lanes_[i] = round(lanes_[i], read64(p + 8 * i));
    std::memcpy(pending_, p, n);
    pendingSize_ = n;
}

std::uint64_t Checksum::value() const
{
    std::uint64_t h;
    // Below 32 bytes no stripe has reached the lanes, which still hold their starting values.
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (const std::uint64_t lane : lanes_)
            h = merge(h, lane);
    } else {
        h = P5;  // the seed, 0, plus P5
    }
    h += total_;
    const unsigned char* p = pending_;
    std::size_t n = pendingSize_;
    // At most 31 bytes wait: these go as three eights, one four and three single bytes.
    for (; n >= 8; p += 8, n -= 8)
        h = rotl(h ^ round(0, read64(p)), 27) * P1 + P4;
    if (n >= 4) {
        h = rotl(h ^ std::uint64_t(read32(p)) * P1, 23) * P2 + P3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n)
        h = rotl(h ^ *p * P5, 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

std::uint64_t checksumOf(std::string_view bytes)
{
    Checksum sum;
    sum.add(bytes);
    return sum.value();
}

}  // namespace hemlet::files
