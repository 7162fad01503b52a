#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace hemlet::utf8 {

bool isCharBoundary(std::string_view bytes, std::size_t offset)
{
    if (offset == 0 || offset == bytes.size())
        return true;
    if (offset > bytes.size())
        return false;
    if (!isContinuation(static_cast<unsigned char>(bytes[offset])))
        return true;
    // A continuation byte belongs to the unit of the nearest byte before it that
    // is none, if that unit reaches it; a unit takes at most four bytes.
    for (std::size_t k = 1; k <= 3 && k <= offset; ++k) {
        const std::size_t start = offset - k;
        if (!isContinuation(static_cast<unsigned char>(bytes[start])))
            return start + sequenceAt(bytes, start).length <= offset;
    }
    return true;  // stray continuation bytes, each a unit of its own
}

namespace {

// The first unit at or after from (a unit's start) that is not valid.
std::size_t firstInvalidFrom(std::string_view bytes, std::size_t pos)
{
    while (pos < bytes.size()) {
        // Most texts are largely ASCII: skip it eight bytes at a time.
        while (bytes.size() - pos >= 8) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + pos, 8);
            if (w & 0x8080808080808080ull)
                break;
            pos += 8;
        }
        if (pos == bytes.size())
            break;
        const Sequence s = sequenceAt(bytes, pos);
        if (s.form != Form::Valid)
            return pos;
        pos += s.length;
    }
    return std::string_view::npos;
}

// Where a walk unit by unit can start again at a block's first byte at, all
// before it known valid: at the last lead byte of the three bytes before it,
// whose sequence may reach into the block, or else at the block itself.
std::size_t restartBefore(std::string_view bytes, std::size_t at)
{
    for (std::size_t k = 1; k <= 3 && k <= at; ++k) {
        const auto b = static_cast<unsigned char>(bytes[at - k]);
        if (!isContinuation(b))
            return b >= 0xC0 ? at - k : at;
    }
    return at;
}

#if defined(__x86_64__) && defined(__GNUC__)

// A table of 16 bytes in both halves of a vector, for _mm256_shuffle_epi8.
[[gnu::target("avx2")]] inline __m256i table(std::array<std::uint8_t, 16> t)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The validation of 32 bytes at a time by three table lookups per byte (after
// Keiser and Lemire, "Validating UTF-8 in less than one instruction per byte"):
// each byte is checked against the one, two and three bytes before it. Returns
// where the vectors stopped, all before it valid: the end of the last whole
// block, or the restart point of a block with an error (the walk finds it).
[[gnu::target("avx2")]] std::size_t validBlocksAvx2(std::string_view bytes)
{
    // Error bits: each names a pair of the first two bytes' nibbles it covers.
    constexpr std::uint8_t tooShort = 1 << 0;      // a lead, then no continuation
    constexpr std::uint8_t tooLong = 1 << 1;       // ASCII, then a continuation
    constexpr std::uint8_t overlong3 = 1 << 2;     // E0 80-9F
    constexpr std::uint8_t tooLarge = 1 << 3;      // F4 90-BF, F5-FF
    constexpr std::uint8_t surrogate = 1 << 4;     // ED A0-BF
    constexpr std::uint8_t overlong2 = 1 << 5;     // C0, C1
    constexpr std::uint8_t tooLarge1000 = 1 << 6;  // F5-FF 80-8F
    constexpr std::uint8_t overlong4 = 1 << 6;     // F0 80-8F
    constexpr std::uint8_t twoConts = 1 << 7;      // two continuations: wrong unless a third or fourth byte
    constexpr std::uint8_t carry = tooShort | tooLong | twoConts;
    const __m256i firstHigh = table({tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoConts,
                                     twoConts, twoConts, twoConts, tooShort | overlong2, tooShort,
                                     tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4});
    constexpr std::uint8_t big = carry | tooLarge | tooLarge1000;
    const __m256i firstLow =
        table({carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge, big, big,
               big, big, big, big, big, big, big | surrogate, big, big});
    constexpr std::uint8_t cont = tooLong | overlong2 | twoConts;
    const __m256i secondHigh =
        table({tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
               cont | overlong3 | tooLarge1000 | overlong4, cont | overlong3 | tooLarge, cont | surrogate | tooLarge,
               cont | surrogate | tooLarge, tooShort, tooShort, tooShort, tooShort});
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // The bytes that a block's end leaves waiting for continuations.
    const __m256i incompleteAbove = _mm256_setr_epi8(
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xEF), char(0xDF), char(0xBF));

    __m256i previous = _mm256_setzero_si256();
    bool pending = false;  // the block before ends inside a sequence
    std::size_t pos = 0;
    for (; bytes.size() - pos >= 32; pos += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + pos));
        if (_mm256_movemask_epi8(input) == 0 && !pending) {
            previous = input;
            continue;
        }
        // The bytes one, two and three places before each byte.
        const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
        const __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
        const __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
        // A third byte (after E0-FF two back) or fourth (after F0-FF three back)
        // must be a continuation after a continuation: its twoConts bit is no error.
        const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i expected = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        const __m256i error = _mm256_xor_si256(expected, special);
        if (!_mm256_testz_si256(error, error))
            return restartBefore(bytes, pos);
        pending =
            !_mm256_testz_si256(_mm256_subs_epu8(input, incompleteAbove), _mm256_subs_epu8(input, incompleteAbove));
        previous = input;
    }
    return restartBefore(bytes, pos);
}

#endif

}  // namespace

std::size_t firstInvalid(std::string_view bytes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return firstInvalidFrom(bytes, validBlocksAvx2(bytes));
#endif
    return firstInvalidFrom(bytes, 0);
}

std::size_t characterCount(std::string_view valid)
{
    return static_cast<std::size_t>(std::count_if(
        valid.begin(), valid.end(), [](char b) { return !isContinuation(static_cast<unsigned char>(b)); }));
}

}  // namespace hemlet::utf8
