#include "text/line_breaks.h"

#include <algorithm>
#include <cstring>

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

std::size_t longestLine(std::string_view bytes)
{
    std::size_t longest = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const void* feed = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
        const std::size_t end = feed ? std::size_t(static_cast<const char*>(feed) - bytes.data()) : bytes.size();
        const std::size_t crBefore = end > start && bytes[end - 1] == '\r' ? 1 : 0;
        longest = std::max(longest, end - start - crBefore);
        start = end + 1;
    }
    return longest;
}

}  // namespace hemlet
