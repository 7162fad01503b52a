#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace hemlet::utf8 {

Sequence sequenceAt(std::string_view bytes, std::size_t pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
    const std::size_t avail = bytes.size() - pos;
    const unsigned b0 = p[0];
    if (b0 < 0x80)
        return {Form::Valid, 1};
    // The range of the second byte, which carries the rules against overlong
    // forms, surrogates and code points past U+10FFFF; later bytes are any continuation.
    std::size_t need;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return {Form::Malformed, 1};  // a continuation byte, C0, C1 or F5-FF
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i == avail)
            return {Form::CutOff, i};
        const unsigned b = p[i];
        if (i == 1 ? b < lo || b > hi : !isContinuation(static_cast<unsigned char>(b)))
            return {Form::Malformed, i};
    }
    return {Form::Valid, need};
}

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

}  // namespace hemlet::utf8
