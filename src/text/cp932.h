// Code page 932 (Shift-JIS as Windows maps it) at every boundary of the program.
//
// Everything Hemlet measures is in bytes of code page 932; the editor and the
// fields hold Unicode. The conversion is lossless: any byte sequence decodes to
// text that encodes back to exactly the same bytes. Bytes that form no
// character, and pairs that Windows writes with other bytes, decode to code
// points reserved for them (below), which encode back to those bytes.
//
// Nine look-alikes that decoding never yields are written one way, as glibc's
// CP932 converter writes them, because input methods and other programs on Linux
// give them and no one can tell them apart on screen: U+301C, U+2016, U+2212,
// U+00A2, U+00A3, U+00AC and U+2014 as 81 60, 81 61, 81 7C, 81 91, 81 92, 81 CA
// and 81 5C (the bytes of U+FF5E, U+2225, U+FF0D, U+FFE0, U+FFE1, U+FFE2 and
// U+2015), U+00A5 and U+203E as 5C and 7E.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hemlet::cp932 {

// A byte that forms no character decodes to kBrokenByteBase + its value.
inline constexpr char32_t kBrokenByteBase = 0x10FE00;
// A pair that maps to a character Windows writes with other bytes decodes to
// kNonStandardPairBase + (lead << 8 | trail), so it keeps its own bytes.
inline constexpr char32_t kNonStandardPairBase = 0x100000;

inline constexpr bool isBrokenByteCodePoint(char32_t c)
{
    return c >= kBrokenByteBase + 0x80 && c <= kBrokenByteBase + 0xFF;
}
inline constexpr bool isNonStandardPairCodePoint(char32_t c)
{
    return c >= kNonStandardPairBase + 0x8140 && c <= kNonStandardPairBase + 0xFCFC;
}

inline constexpr bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline constexpr bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// A character that code page 932 cannot hold, found while encoding.
struct Unencodable {
    std::size_t index;      // offset in the input, in its own code units (UTF-8 bytes or UTF-16 units)
    std::size_t character;  // 0-based character count before it, for messages ("column")
    char32_t codePoint;     // U+FFFD for malformed input
};

// Decoding never fails.
std::string toUtf8(std::string_view bytes);
std::u16string toUtf16(std::string_view bytes);
// Appends to out (no clearing), for callers that build one buffer from pieces.
void appendUtf8(std::string_view bytes, std::string& out);
// The most UTF-8 decoding makes of one byte: a byte that forms no character.
inline constexpr std::size_t kMostUtf8PerByte = 4;
// Decodes into memory the caller holds, kMostUtf8PerByte for each byte (some
// of it written past what is decoded); returns the end of what is decoded.
// A buffer used again and again need not be cleared for each piece.
char* decodeInto(std::string_view bytes, char* out);
// The length toUtf8(bytes) would have, without building it: maps a byte offset of
// a line to the editor's UTF-8 position (decode the bytes before the offset).
std::size_t utf8Length(std::string_view bytes);

// Encoding stops at the first character code page 932 cannot hold and reports
// it; out (replaced, not appended to) then holds the bytes of everything before it.
// A reserved code point is encodable only when decoding can produce it: a broken
// byte that is no half-width katakana, a pair that Windows writes otherwise.
std::optional<Unencodable> fromUtf8(std::string_view utf8, std::string& out);
std::optional<Unencodable> fromUtf16(std::u16string_view utf16, std::string& out);
// The same into memory the caller holds, at least as many bytes as utf8 has
// (a character never takes more bytes in code page 932 than in UTF-8); returns
// the end of what is encoded, which ends before a failure.
char* encodeInto(std::string_view utf8, char* out, std::optional<Unencodable>& failure);

// The byte length the text would have in code page 932, without building it;
// a character it cannot hold counts as one byte and is reported in *first.
std::size_t byteLength(std::string_view utf8, std::optional<Unencodable>* first = nullptr);
std::size_t byteLength(std::u16string_view utf16, std::optional<Unencodable>* first = nullptr);

// Whether UTF-8 is exactly what decoding some code page 932 bytes gives: it
// encodes, and decodes back to itself (no look-alike, nothing malformed).
bool isDecodedForm(std::string_view utf8);
// Whether two texts in decoded form, `before` then `after`, stop being so
// where they meet: before ends with a lead byte that formed no character
// (decoded alone for want of a byte to pair with) and after begins with a
// character whose first byte pairs with it once encoded, as typing "@" after
// a lone 81 makes 81 40, the full-width space. Only the last character of
// before and the first of after are read.
bool joinsIntoPair(std::string_view before, std::string_view after);
// What UTF-8 in decoded form counts, from its UTF-8 alone: its code page 932
// length (in that form every character of 2 or more bytes of UTF-8 has 2
// bytes, but half-width katakana and bytes that form no character, 1 each),
// and its CR, LF and CR LF, in one pass.
struct DecodedCount {
    std::int64_t length = 0;
    std::int64_t returns = 0;
    std::int64_t feeds = 0;
    std::int64_t pairs = 0;  // CR directly followed by LF
};
DecodedCount countDecoded(std::string_view utf8);

// Character boundaries of code page 932 bytes: a lead byte followed by a valid
// trail byte is one character of two bytes; every other byte stands alone.
// charLengthAt gives 0 at or past the end.
std::size_t charLengthAt(std::string_view bytes, std::size_t pos);
// Whether the last byte of bytes is a lead byte that starts a character, so
// that the byte after it, when it can trail, makes the two one character.
// Read from the end: a byte that cannot lead ends the character it belongs
// to, and every lead byte can also trail, so the lead bytes after it pair up
// in order and an odd run of them leaves the last one open. openBefore says
// the same of the bytes just before these, for a text that comes in pieces.
bool endsWithOpenLead(std::string_view bytes, bool openBefore = false);
// The same as decoding reads bytes that start where a character starts: it
// takes a lead byte and the next one as one character only when the pair maps
// to one. True when the last byte is a lead byte standing alone for want of a
// byte after it; otherwise the bytes decode the same whatever follows them.
// The place to cut a text that is decoded in pieces.
bool decodingEndsOpen(std::string_view bytes);
// True when offset is where a character starts (or the end of bytes), as a scan
// from the start of bytes finds it; false past the end.
bool isCharBoundary(std::string_view bytes, std::size_t offset);

// "U+XXXX" (at least four hex digits), or "0xXX" / "0xXXXX" for the bytes a
// reserved code point stands for, for messages.
std::string describeCodePoint(char32_t c);

// The non-standard pairs: each pair's reserved code point and the character it
// stands for (the one Windows writes with other bytes), for showing it in a box.
struct NonStandardPair {
    char32_t reserved;
    char32_t character;
};
std::vector<NonStandardPair> nonStandardPairs();

// The text with the reserved code point of each non-standard pair replaced by
// the character it stands for: the text as it reads once it leaves code page
// 932 (saved as UTF-8). Broken bytes keep their code points.
std::string withPairsAsCharacters(std::string_view utf8);

}  // namespace hemlet::cp932
