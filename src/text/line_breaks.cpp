#include "text/line_breaks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hemlet {

void breakLoneCarriageReturns(std::string& bytes)
{
    const auto lone = [&bytes](std::size_t from) {
        for (std::size_t i = bytes.find('\r', from); i != std::string::npos; i = bytes.find('\r', i + 1))
            if (i + 1 == bytes.size() || bytes[i + 1] != '\n')
                return i;
        return std::string::npos;
    };
    std::size_t at = lone(0);
    if (at == std::string::npos)
        return;
    std::string fixed;
    fixed.reserve(bytes.size() + bytes.size() / 16);
    std::size_t copied = 0;
    // Each round copies through the lone CR and adds its LF; the append after the loop brings the
    // rest. "a\rb" gives "a\r\n", then "b".
    for (; at != std::string::npos; at = lone(at + 1)) {
        fixed.append(bytes, copied, at + 1 - copied);
        fixed += '\n';
        copied = at + 1;
    }
    fixed.append(bytes, copied);
    bytes = std::move(fixed);
}

void useCrLfBreaks(std::string& bytes)
{
    const std::size_t size = bytes.size();
    std::size_t lone = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r' && (i + 1 == size || bytes[i + 1] != '\n'))
            ++lone;
        else if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            ++lone;
    }
    if (lone == 0)
        return;
    bytes.resize(size + lone);
    // From the back, each lone break widening to two bytes; the byte after the
    // current one is kept aside, as its place may be written already.
    std::size_t to = size + lone;
    char next = '\0';
    // The gap between to and from equals the lone breaks still ahead, so writes never reach
    // bytes[from - 1], which is still original. "a\nb" grows to 4: b goes to 3, LF to 2, CR to 1,
    // a to 0.
    for (std::size_t from = size; from-- > 0;) {
        const char c = bytes[from];
        const bool loneCr = c == '\r' && (from + 1 == size || next != '\n');
        const bool loneLf = c == '\n' && (from == 0 || bytes[from - 1] != '\r');
        if (loneCr || loneLf) {
            bytes[--to] = '\n';
            bytes[--to] = '\r';
        } else {
            bytes[--to] = c;
        }
        next = c;
    }
}

void useLfBreaks(std::string& bytes)
{
    std::size_t to = bytes.find('\r');
    if (to == std::string::npos)
        return;
    // Narrowed in place from the first CR on: a CR becomes LF, and the LF of
    // a CR LF goes with it.
    const std::size_t size = bytes.size();
    for (std::size_t from = to; from < size; ++from) {
        const char c = bytes[from];
        if (c == '\r') {
            bytes[to++] = '\n';
            if (from + 1 < size && bytes[from + 1] == '\n')
                ++from;
        } else {
            bytes[to++] = c;
        }
    }
    bytes.resize(to);
}

LineFigures lineFigures(std::string_view bytes)
{
    const char* const text = bytes.data();
    const std::size_t size = bytes.size();
    LineFigures figures;
    std::size_t& longest = figures.longest;
    std::size_t start = 0;  // of the line being read
    const auto endLine = [&](std::size_t end) {
        const std::size_t crBefore = end > start && text[end - 1] == '\r' ? 1 : 0;
        longest = std::max(longest, end - start - crBefore);
        start = end + 1;
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Line feeds found 64 bytes at a time: on a text of short lines, a search
    // per line cost more in calls than in bytes.
    const __m128i feed = _mm_set1_epi8('\n');
    const auto feedsIn = [&](std::size_t from) {
        const auto bits = [&](std::size_t k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + k));
            return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))));
        };
        return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
    };
    int bare = 0;  // blocks in a row without a line feed
    while (size - at >= 64) {
        std::uint64_t feeds = feedsIn(at);
        if (feeds == 0) {
            // A long line: the library's search runs on to its end faster.
            if (++bare < 2) {
                at += 64;
                continue;
            }
            const void* found = std::memchr(text + at + 64, '\n', size - at - 64);
            at = found ? std::size_t(static_cast<const char*>(found) - text) : size;
            continue;
        }
        bare = 0;
        figures.feeds += std::size_t(__builtin_popcountll(feeds));
        for (; feeds; feeds &= feeds - 1)
            endLine(at + std::size_t(__builtin_ctzll(feeds)));
        at += 64;
    }
#endif
    for (; at < size; ++at) {
        const void* found = std::memchr(text + at, '\n', size - at);
        if (!found)
            break;
        at = std::size_t(static_cast<const char*>(found) - text);
        ++figures.feeds;
        endLine(at);
    }
    if (start < size)
        endLine(size);
    return figures;
}

}  // namespace hemlet
