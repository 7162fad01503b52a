// The run loops' way through a buffer of lines: the line feeds of 64 bytes at
// once, and each line break in turn (BreakFinder).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hemlet::scan {

#if defined(__SSE2__)
// One bit for each of the 64 bytes at p that equals c.
inline std::uint64_t bytesEqual(const char* p, char c)
{
    const __m128i want = _mm_set1_epi8(c);
    const auto bits = [&](int at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, want))));
    };
    return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
}

// One bit for each of the 64 bytes at p that is at most c, unsigned.
inline std::uint64_t bytesAtMost(const char* p, char c)
{
    const __m128i most = _mm_set1_epi8(c);
    const auto bits = [&](int at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, most), bytes))));
    };
    return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
}
#endif

// The bits of a block moved up by n (1 or 2), the last n bits of the block
// before coming in at the bottom: what the byte n places back was.
inline std::uint64_t shiftedIn(std::uint64_t bits, std::uint64_t before, unsigned n)
{
    return bits << n | before >> (64 - n);
}

// How many bits are set. The x86-64 baseline has no instruction for it, and
// the compiler's builtin would call a library function.
inline long countBits(std::uint64_t x)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(x);
#else
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<long>((x * 0x0101010101010101ull) >> 56);
#endif
}

// Finds the line breaks of a buffer in order. On lines of a few dozen bytes
// a library call per line costs more than the search itself: this compares
// 64 bytes at once and keeps what it found for the lines that follow.
class BreakFinder {
public:
    explicit BreakFinder(const char* end) : end_(end) {}

    // The first LF in [p, end), or null. Each call's p is at or after the last one's.
    const char* next(const char* p)
    {
#if defined(__SSE2__)
        const char* block = p;
        if (block_ && p < block_ + 64) {
            const unsigned skip = static_cast<unsigned>(p - block_);
            if (const std::uint64_t left = breaks_ >> skip << skip)
                return block_ + __builtin_ctzll(left);
            block = block_ + 64;
        }
        for (; end_ - block >= 64; block += 64) {
            // A text in pages scattered over memory defeats the processor's own
            // look-ahead at every page boundary: ask a page ahead.
            if (end_ - block > 4096)
                __builtin_prefetch(block + 4096);
            if (const std::uint64_t found = bytesEqual(block, '\n')) {
                block_ = block;
                breaks_ = found;
                return block + __builtin_ctzll(found);
            }
        }
        block_ = nullptr;
        p = block;
#endif
        return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end_ - p)));
    }

private:
#if defined(__SSE2__)
    const char* block_ = nullptr;  // 64 bytes whose LFs are in breaks_
    std::uint64_t breaks_ = 0;
#endif
    const char* end_;
};

}  // namespace hemlet::scan
