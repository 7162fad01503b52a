// UTF-8 character boundaries and validity, for texts that are not code page 932.
//
// A sequence is read as the rest of the program reads UTF-8 (and as Unicode
// recommends): no overlong forms, no surrogates, nothing past U+10FFFF; a
// malformed sequence is its longest valid beginning (at least one byte), which
// stands alone as one unit, so that decoding goes on right after it.
#pragma once

#include <cstddef>
#include <string_view>

namespace hemlet::utf8 {

inline constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes the UTF-8 form of the code point c (at most U+10FFFF, not a
// surrogate) to out; returns how many bytes it took (1 to 4). The one encoder
// of the program: the codec's tables are built with it at compile time.
template <class Byte>
constexpr std::size_t encode(char32_t c, Byte* out)
{
    if (c < 0x80) {
        out[0] = static_cast<Byte>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<Byte>(0xC0 | c >> 6);
        out[1] = static_cast<Byte>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<Byte>(0xE0 | c >> 12);
        out[1] = static_cast<Byte>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<Byte>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<Byte>(0xF0 | c >> 18);
    out[1] = static_cast<Byte>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<Byte>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<Byte>(0x80 | (c & 0x3F));
    return 4;
}

enum class Form {
    Valid,      // a whole character
    Malformed,  // its beginning, then a byte that cannot follow (or none that can start it)
    CutOff,     // a valid beginning that the end of the bytes cuts off
};

struct Sequence {
    Form form;
    std::size_t length;  // bytes the unit takes, at least 1
};

// The unit that starts at pos (pos < bytes.size()).
Sequence sequenceAt(std::string_view bytes, std::size_t pos);

// True when offset is where a unit starts (or the end of bytes), as a scan
// from the start of bytes finds it; false past the end.
bool isCharBoundary(std::string_view bytes, std::size_t offset);

// The offset of the first unit that is not a valid character, or npos when
// every one is.
std::size_t firstInvalid(std::string_view bytes);

}  // namespace hemlet::utf8
