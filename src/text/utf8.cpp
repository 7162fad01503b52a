#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

std::size_t firstInvalid(std::string_view bytes)
{
    std::size_t pos = 0;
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

std::size_t characterCount(std::string_view valid)
{
    return static_cast<std::size_t>(std::count_if(
        valid.begin(), valid.end(), [](char b) { return !isContinuation(static_cast<unsigned char>(b)); }));
}

}  // namespace hemlet::utf8
