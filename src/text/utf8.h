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

// The unit that starts at p (avail >= 1 bytes there), and in codePoint its
// character when it is valid. The codec's encoder, the checks below and the
// UTF-8 guess all read UTF-8 here. The range of the second byte carries the
// rules against overlong forms, surrogates and code points past U+10FFFF;
// later bytes are any continuation. Forced inline, as the encoder reads every
// character of a text through it.
template <class Byte>
[[gnu::always_inline]] constexpr Sequence readSequence(const Byte* p, std::size_t avail, char32_t& codePoint)
{
    const auto at = [p](std::size_t i) -> unsigned { return static_cast<unsigned char>(p[i]); };
    const unsigned b0 = at(0);
    codePoint = b0;
    if (b0 < 0x80)
        return {Form::Valid, 1};
    // Written out for each length, three bytes first (every kana and kanji takes
    // them): a loop over the bytes made the encoder a tenth slower.
    const auto second = [&](unsigned lo, unsigned hi) { return avail >= 2 && at(1) >= lo && at(1) <= hi; };
    const auto cut = [avail](std::size_t i, Form otherwise) {
        return Sequence{i == avail ? Form::CutOff : otherwise, i};
    };
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!second(b0 == 0xE0 ? 0xA0 : 0x80, b0 == 0xED ? 0x9F : 0xBF))
            return cut(1, Form::Malformed);
        if (avail < 3 || !isContinuation(p[2]))
            return cut(2, Form::Malformed);
        codePoint = (b0 & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
        return {Form::Valid, 3};
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!second(0x80, 0xBF))
            return cut(1, Form::Malformed);
        codePoint = (b0 & 0x1F) << 6 | (at(1) & 0x3F);
        return {Form::Valid, 2};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!second(b0 == 0xF0 ? 0x90 : 0x80, b0 == 0xF4 ? 0x8F : 0xBF))
            return cut(1, Form::Malformed);
        if (avail < 3 || !isContinuation(p[2]))
            return cut(2, Form::Malformed);
        if (avail < 4 || !isContinuation(p[3]))
            return cut(3, Form::Malformed);
        codePoint = (b0 & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
        return {Form::Valid, 4};
    }
    return {Form::Malformed, 1};  // a continuation byte, C0, C1 or F5-FF
}

// The unit that starts at pos (pos < bytes.size()).
inline Sequence sequenceAt(std::string_view bytes, std::size_t pos)
{
    char32_t codePoint;
    return readSequence(bytes.data() + pos, bytes.size() - pos, codePoint);
}

// A byte that leads a valid sequence of three bytes (U+0800-U+FFFF) leads
// no other kind: a valid text holds one when it holds such a byte.
inline constexpr bool leadsThreeBytes(unsigned char b) { return (b & 0xF0) == 0xE0; }

// True when offset is where a unit starts (or the end of bytes), as a scan
// from the start of bytes finds it; false past the end.
bool isCharBoundary(std::string_view bytes, std::size_t offset);

// The offset of the first unit that is not a valid character, or npos when
// every one is.
std::size_t firstInvalid(std::string_view bytes);

// The characters of valid UTF-8 (as before firstInvalid): every byte but a
// continuation byte starts one. For messages that name a character by its place.
std::size_t characterCount(std::string_view valid);

}  // namespace hemlet::utf8
