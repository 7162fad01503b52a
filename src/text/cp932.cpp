#include "text/cp932.h"

#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hemlet::cp932 {
namespace {

#include "text/cp932_tables.inc"

using Byte = unsigned char;

constexpr char32_t kReplacement = 0xFFFD;

constexpr unsigned leadIndex(Byte lead) { return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 31u; }
constexpr bool isHalfWidthKatakana(unsigned b) { return b >= 0xA1 && b <= 0xDF; }

// Eight bytes at once: most lines are largely ASCII, and copying them word by word
// is what makes both directions fast.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline std::uint64_t load64(const void* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Copies the ASCII run at p (one code unit per byte, in either direction).
// Bytes go out eight at a time, even where the run ends inside them: the
// output has room for them there (a byte never makes fewer units than one
// in either direction), and what follows the run overwrites the rest.
template <class Unit>
inline void copyAscii(const Byte*& p, const Byte* limit, Unit*& out)
{
    if constexpr (sizeof(Unit) == 1) {
        while (limit - p >= 8) {
            const std::uint64_t w = load64(p);
            std::memcpy(out, &w, 8);
            if (const std::uint64_t high = w & kHighBits) {
                if constexpr (std::endian::native == std::endian::little) {
                    // A short run between characters, as Japanese text has them.
                    const auto run = static_cast<unsigned>(std::countr_zero(high)) / 8;
                    p += run;
                    out += run;
                    return;
                }
                break;
            }
            p += 8;
            out += 8;
        }
    }
    while (p < limit && *p < 0x80)
        *out++ = static_cast<Unit>(*p++);
}

// decodeAt, readUtf8 and encodeCodePoint are forced inline: left to itself, GCC calls
// them from the hot loops, which costs up to a fifth of the speed.
// The code point of the character at p (p < end, *p >= 0x80), and its length in bytes.
[[gnu::always_inline]] inline char32_t decodeAt(const Byte* p, const Byte* end, unsigned& length)
{
    const unsigned b = *p;
    if (isLeadByte(b) && end - p >= 2) {
        const std::uint16_t u = kPairToUnicode[leadIndex(b)][p[1]];
        if (u == kNonStandardMark) {
            length = 2;
            return kNonStandardPairBase + (b << 8 | p[1]);
        }
        if (u != 0) {
            length = 2;
            return u;
        }
    } else if (isHalfWidthKatakana(b)) {
        length = 1;
        return 0xFF61 + (b - 0xA1);
    }
    // Trail byte missing or refused, or a pair that maps to nothing: the lead
    // stands alone and decoding goes on at the next byte.
    length = 1;
    return kBrokenByteBase + b;
}

// The UTF-8 bytes of every mapped pair with their count in the last byte, so that the
// common case is one load and one four-byte store; count 0 where decodeAt must decide.
struct PairUtf8 {
    unsigned char bytes[4];
};
struct PairUtf8Table {
    PairUtf8 entry[60][256];
};
constexpr PairUtf8Table makePairUtf8Table()
{
    PairUtf8Table t{};
    for (unsigned lead = 0; lead < 60; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned c = kPairToUnicode[lead][trail];
            auto& b = t.entry[lead][trail].bytes;
            if (c == 0 || c == kNonStandardMark)
                continue;
            // Pairs decode below U+10000: at most 3 bytes, the length kept in the 4th.
            b[3] = static_cast<unsigned char>(utf8::encode(c, b));
        }
    }
    return t;
}
alignas(64) constexpr PairUtf8Table kPairUtf8 = makePairUtf8Table();

inline char* putUtf8(char32_t c, char* out) { return out + utf8::encode(c, out); }

inline char16_t* putUtf16(char32_t c, char16_t* out)
{
    if (c < 0x10000) {
        *out = static_cast<char16_t>(c);
        return out + 1;
    }
    c -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 | c >> 10);
    out[1] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    return out + 2;
}

inline std::size_t utf8Size(char32_t c) { return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Runs convert(p, limit, end, out) over the input in chunks, growing out so that
// each chunk fits at its worst (maxOutPerIn units per input unit, plus one
// character running over the chunk's end). convert returns false to stop early.
// Large inputs start from a typical size (usualPercent of the input) rather than
// the worst, which would be several times the text. Out is cut to what was written.
// The size is reserved but made usable a chunk at a time: resizing fills with
// zeros, and filling all of it at once would bring in memory never written to.
template <class In, class Str, class Convert>
void convertChunked(const In* p, const In* end, Str& out, std::size_t maxOutPerIn, std::size_t usualPercent,
                    Convert convert)
{
    constexpr std::size_t kChunk = 1 << 16;
    constexpr std::size_t kSlack = 8;
    const auto total = static_cast<std::size_t>(end - p);
    std::size_t used = out.size();
    out.reserve(used + (total <= kChunk ? total * maxOutPerIn : total / 100 * usualPercent) + kSlack);
    while (p < end) {
        const std::size_t len = std::min(static_cast<std::size_t>(end - p), kChunk);
        const std::size_t need = used + len * maxOutPerIn + kSlack;
        if (out.capacity() < need)
            out.reserve(std::max(need, out.capacity() + out.capacity() / 2));
        if (out.size() < need)
            out.resize(need);
        auto* const base = out.data();
        auto* o = base + used;
        const bool go = convert(p, p + len, end, o);
        used = static_cast<std::size_t>(o - base);
        if (!go)
            break;
    }
    out.resize(used);
}

// The UTF-8 sequence at p (p < end): its code point, or U+FFFD for a malformed one,
// and the bytes it takes (a malformed one takes its longest valid beginning, at least 1).
[[gnu::always_inline]] inline char32_t readUtf8(const Byte* p, const Byte* end, unsigned& length)
{
    char32_t c;
    const utf8::Sequence s = utf8::readSequence(p, static_cast<std::size_t>(end - p), c);
    length = static_cast<unsigned>(s.length);
    return s.form == utf8::Form::Valid ? c : kReplacement;
}

// The UTF-16 character at p (p < end), or U+FFFD for a lone surrogate, and its units.
inline char32_t readUtf16(const char16_t* p, const char16_t* end, unsigned& length)
{
    const char32_t u = p[0];
    length = 1;
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    if (u <= 0xDBFF && end - p >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        length = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (p[1] - 0xDC00);
    }
    return kReplacement;
}

// The code of a non-ASCII code point: a single byte (below 0x100) or lead << 8 | trail; 0 when
// code page 932 cannot hold it. Reserved code points count only where decoding yields them.
[[gnu::always_inline]] inline unsigned encodeCodePoint(char32_t c)
{
    if (c < 0x10000)
        return kEncodeBlocks[kEncodeBlockOf[c >> 8]][c & 0xFF];
    if (isNonStandardPairCodePoint(c)) {
        const unsigned code = c - kNonStandardPairBase;
        const Byte lead = static_cast<Byte>(code >> 8);
        return isLeadByte(lead) && kPairToUnicode[leadIndex(lead)][code & 0xFF] == kNonStandardMark ? code : 0;
    }
    if (isBrokenByteCodePoint(c)) {
        const unsigned b = c - kBrokenByteBase;
        return isHalfWidthKatakana(b) ? 0 : b;
    }
    return 0;
}

inline char* putCode(unsigned code, char* out)
{
    if (code < 0x100) {
        *out = static_cast<char>(code);
        return out + 1;
    }
    out[0] = static_cast<char>(code >> 8);
    out[1] = static_cast<char>(code & 0xFF);
    return out + 2;
}

// Everything before the failing unit is well formed, so its characters are counted
// only when a failure is reported: every unit but a UTF-8 continuation byte or a
// low surrogate starts one.
std::size_t charactersBefore(std::string_view utf8, std::size_t index)
{
    return utf8::characterCount(utf8.substr(0, index));
}
std::size_t charactersBefore(std::u16string_view utf16, std::size_t index)
{
    return static_cast<std::size_t>(
        std::count_if(utf16.begin(), utf16.begin() + index, [](char16_t u) { return u < 0xDC00 || u > 0xDFFF; }));
}

template <class View, class Unit, class Read>
std::size_t byteLengthOf(View text, std::optional<Unencodable>* first, Read read)
{
    const Unit* const begin = text.data();
    const Unit* const end = begin + text.size();
    const Unit* p = begin;
    std::size_t total = 0;
    if (first)
        first->reset();
    while (p < end) {
        if (static_cast<std::make_unsigned_t<Unit>>(*p) < 0x80) {
            ++total;
            ++p;
            continue;
        }
        unsigned length;
        const char32_t c = read(p, end, length);
        const unsigned code = encodeCodePoint(c);
        if (code == 0 && first && !first->has_value()) {
            const auto index = static_cast<std::size_t>(p - begin);
            *first = Unencodable{index, charactersBefore(text, index), c};
        }
        total += code >= 0x100 ? 2 : 1;
        p += length;
    }
    return total;
}

// Decodes [p, limit) into o, reading up to end for a pair that starts before limit.
void decodeChunk(const Byte*& from, const Byte* limit, const Byte* end, char*& to)
{
    // Kept in locals: a store through o (a char pointer, which may alias
    // anything) would make the compiler load both again for every character.
    const Byte* p = from;
    char* o = to;
    while (p < limit) {
        if (*p < 0x80) {
            copyAscii(p, limit, o);
            continue;
        }
        if (isLeadByte(*p) && end - p >= 2) {
            const PairUtf8& utf8 = kPairUtf8.entry[leadIndex(*p)][p[1]];
            if (utf8.bytes[3] != 0) {
                // The count lands past the character's bytes, where the next one overwrites it.
                std::memcpy(o, utf8.bytes, 4);
                o += utf8.bytes[3];
                p += 2;
                continue;
            }
        }
        unsigned length;
        o = putUtf8(decodeAt(p, end, length), o);
        p += length;
    }
    from = p;
    to = o;
}

}  // namespace

void appendUtf8(std::string_view bytes, std::string& out)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    convertChunked(p, p + bytes.size(), out, kMostUtf8PerByte, 150,
                   [](const Byte*& p, const Byte* limit, const Byte* end, char*& o) {
                       decodeChunk(p, limit, end, o);
                       return true;
                   });
}

char* decodeInto(std::string_view bytes, char* out)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = p + bytes.size();
    decodeChunk(p, end, end, out);
    return out;
}

std::string toUtf8(std::string_view bytes)
{
    std::string out;
    appendUtf8(bytes, out);
    return out;
}

std::u16string toUtf16(std::string_view bytes)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    convertChunked(p, p + bytes.size(), out, 2, 100,
                   [](const Byte*& p, const Byte* limit, const Byte* end, char16_t*& o) {
                       while (p < limit) {
                           if (*p < 0x80) {
                               copyAscii(p, limit, o);
                               continue;
                           }
                           unsigned length;
                           o = putUtf16(decodeAt(p, end, length), o);
                           p += length;
                       }
                       return true;
                   });
    return out;
}

std::size_t utf8Length(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t total = 0;
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, p, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                total += 8;
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++total;
            ++p;
            continue;
        }
        // A mapped pair's UTF-8 length is in its table entry.
        if (isLeadByte(*p) && end - p >= 2) {
            const unsigned count = kPairUtf8.entry[leadIndex(*p)][p[1]].bytes[3];
            if (count != 0) {
                total += count;
                p += 2;
                continue;
            }
        }
        unsigned length;
        total += utf8Size(decodeAt(p, end, length));
        p += length;
    }
    return total;
}

namespace {

// Encodes [p, limit) of utf8 into o, reading up to end for a sequence that
// starts before limit; false, with the failure, at a character code page 932
// cannot hold.
bool encodeChunk(std::string_view utf8, const Byte*& from, const Byte* limit, const Byte* end, char*& to,
                 std::optional<Unencodable>& failure)
{
    // In locals, as decodeChunk keeps them.
    const Byte* p = from;
    char* o = to;
    while (p < limit) {
        if (*p < 0x80) {
            copyAscii(p, limit, o);
            continue;
        }
        // Most of a Japanese text is three-byte sequences (kana, kanji,
        // full-width forms): a well-formed one goes straight to the table;
        // anything else, or a character with no bytes, takes the full reading.
        if ((*p & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const unsigned c = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                if (const unsigned code = encodeCodePoint(c); code != 0) {
                    // Two bytes stored either way (a single one, half-width
                    // katakana, first), the second overwritten next if unused:
                    // three bytes read leave room for them.
                    const bool pair = code >= 0x100;
                    o[0] = static_cast<char>(pair ? code >> 8 : code);
                    o[1] = static_cast<char>(code & 0xFF);
                    o += 1 + pair;
                    p += 3;
                    continue;
                }
            }
        }
        unsigned length;
        const char32_t c = readUtf8(p, end, length);
        const unsigned code = encodeCodePoint(c);
        if (code == 0) {
            const auto index = static_cast<std::size_t>(p - reinterpret_cast<const Byte*>(utf8.data()));
            failure = Unencodable{index, charactersBefore(utf8, index), c};
            from = p;
            to = o;
            return false;
        }
        o = putCode(code, o);
        p += length;
    }
    from = p;
    to = o;
    return true;
}

}  // namespace

std::optional<Unencodable> fromUtf8(std::string_view utf8, std::string& out)
{
    out.clear();
    std::optional<Unencodable> failure;
    const auto* const begin = reinterpret_cast<const Byte*>(utf8.data());
    convertChunked(begin, begin + utf8.size(), out, 1, 100,
                   [&](const Byte*& p, const Byte* limit, const Byte* end, char*& o) {
                       return encodeChunk(utf8, p, limit, end, o, failure);
                   });
    return failure;
}

char* encodeInto(std::string_view utf8, char* out, std::optional<Unencodable>& failure)
{
    failure.reset();
    const auto* p = reinterpret_cast<const Byte*>(utf8.data());
    const auto* const end = p + utf8.size();
    encodeChunk(utf8, p, end, end, out, failure);
    return out;
}

std::optional<Unencodable> fromUtf16(std::u16string_view utf16, std::string& out)
{
    out.clear();
    std::optional<Unencodable> failure;
    const char16_t* const begin = utf16.data();
    convertChunked(begin, begin + utf16.size(), out, 2, 150,
                   [&](const char16_t*& p, const char16_t* limit, const char16_t* end, char*& o) {
                       while (p < limit) {
                           if (*p < 0x80) {
                               *o++ = static_cast<char>(*p++);
                               continue;
                           }
                           unsigned length;
                           const char32_t c = readUtf16(p, end, length);
                           const unsigned code = encodeCodePoint(c);
                           if (code == 0) {
                               const auto index = static_cast<std::size_t>(p - begin);
                               failure = Unencodable{index, charactersBefore(utf16, index), c};
                               return false;
                           }
                           o = putCode(code, o);
                           p += length;
                       }
                       return true;
                   });
    return failure;
}

std::size_t byteLength(std::string_view utf8, std::optional<Unencodable>* first)
{
    return byteLengthOf<std::string_view, char>(utf8, first, [](const char* p, const char* end, unsigned& length) {
        return readUtf8(reinterpret_cast<const Byte*>(p), reinterpret_cast<const Byte*>(end), length);
    });
}

std::size_t byteLength(std::u16string_view utf16, std::optional<Unencodable>* first)
{
    return byteLengthOf<std::u16string_view, char16_t>(utf16, first, readUtf16);
}

bool isDecodedForm(std::string_view utf8)
{
    std::string bytes;
    if (fromUtf8(utf8, bytes))
        return false;
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = p + bytes.size();
    const char* u = utf8.data();
    const char* const uEnd = u + utf8.size();
    // Decoded character by character against the text, without building the decoding.
    char one[8];
    while (p < end) {
        if (*p < 0x80) {
            if (u == uEnd || static_cast<Byte>(*u) != *p)
                return false;
            ++u;
            ++p;
            continue;
        }
        unsigned length;
        const std::size_t n = utf8::encode(decodeAt(p, end, length), one);
        if (std::size_t(uEnd - u) < n || std::memcmp(u, one, n) != 0)
            return false;
        u += n;
        p += length;
    }
    return u == uEnd;
}

bool joinsIntoPair(std::string_view before, std::string_view after)
{
    // A byte that forms no character is a code point of plane 16, four bytes of UTF-8.
    if (before.size() < 4 || after.empty())
        return false;
    char32_t last;
    const utf8::Sequence s = utf8::readSequence(before.data() + before.size() - 4, 4, last);
    if (s.form != utf8::Form::Valid || s.length != 4 || !isBrokenByteCodePoint(last))
        return false;
    const auto lead = static_cast<Byte>(last - kBrokenByteBase);
    if (!isLeadByte(lead))
        return false;
    const auto* const p = reinterpret_cast<const Byte*>(after.data());
    unsigned code = *p;
    if (code >= 0x80) {
        unsigned length;
        code = encodeCodePoint(readUtf8(p, p + after.size(), length));
    }
    const unsigned first = code >= 0x100 ? code >> 8 : code;
    return code != 0 && kPairToUnicode[leadIndex(lead)][first] != 0;
}

DecodedCount countDecoded(std::string_view utf8)
{
    DecodedCount count;
    if (utf8.empty())
        return count;
    // Counted byte by byte rather than character by character: every lead
    // byte (C0 and up) starts a character of 2 bytes, every ASCII byte is one
    // of 1, continuation bytes add nothing, and the 1-byte characters that
    // take more UTF-8 are found by their first three bytes: half-width
    // katakana EF BD A1..EF BE 9F, bytes that form no character F4 8F BA..BB
    // xx. Sixteen bytes at a time where SSE2 is there (every x86-64).
    const auto* const p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::int64_t length = 0;
    const auto countByte = [&](std::size_t i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++length;
            count.returns += b == '\r';
            if (b == '\n') {
                ++count.feeds;
                count.pairs += i > 0 && p[i - 1] == '\r';
            }
        } else if (b >= 0xC0) {
            length += 2;
            const unsigned char b1 = i + 1 < n ? p[i + 1] : 0;
            const unsigned char b2 = i + 2 < n ? p[i + 2] : 0;
            if ((b == 0xEF && ((b1 == 0xBD && b2 >= 0xA1) || (b1 == 0xBE && b2 <= 0x9F))) ||
                (b == 0xF4 && b1 == 0x8F && (b2 == 0xBA || b2 == 0xBB)))
                --length;
        }
    };
    // The first byte alone, so that every block has the byte before it (for CR LF).
    countByte(0);
    std::size_t i = 1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto total = [&zero](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return std::int64_t(_mm_cvtsi128_si64(sums)) + std::int64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    const auto is = [](__m128i v, int b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b))); };
    const auto atLeast = [](__m128i v, int b) {
        const __m128i bound = _mm_set1_epi8(static_cast<char>(b));
        return _mm_cmpeq_epi8(_mm_max_epu8(v, bound), v);
    };
    const auto atMost = [](__m128i v, int b) {
        const __m128i bound = _mm_set1_epi8(static_cast<char>(b));
        return _mm_cmpeq_epi8(_mm_min_epu8(v, bound), v);
    };
    const __m128i belowLead = _mm_set1_epi8(-65);  // 0xBF as a signed byte
    const __m128i minusOne = _mm_set1_epi8(-1);
    while (i + 18 <= n) {
        // Byte counters, summed before any of them can pass 255.
        __m128i starts = zero, ascii = zero, shorter = zero, returns = zero, feeds = zero, pairs = zero;
        for (int round = 0; round < 127 && i + 18 <= n; ++round, i += 16) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
            starts = _mm_sub_epi8(starts, _mm_cmpgt_epi8(b0, belowLead));
            ascii = _mm_sub_epi8(ascii, _mm_cmpgt_epi8(b0, minusOne));
            const __m128i katakana =
                _mm_and_si128(is(b0, 0xEF), _mm_or_si128(_mm_and_si128(is(b1, 0xBD), atLeast(b2, 0xA1)),
                                                         _mm_and_si128(is(b1, 0xBE), atMost(b2, 0x9F))));
            const __m128i broken =
                _mm_and_si128(_mm_and_si128(is(b0, 0xF4), is(b1, 0x8F)), _mm_or_si128(is(b2, 0xBA), is(b2, 0xBB)));
            shorter = _mm_sub_epi8(shorter, _mm_or_si128(katakana, broken));
            const __m128i isLf = is(b0, '\n');
            returns = _mm_sub_epi8(returns, is(b0, '\r'));
            feeds = _mm_sub_epi8(feeds, isLf);
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isLf, is(before, '\r')));
        }
        // Each start counts 2, an ASCII byte (also a start) 1, a short one 1.
        length += 2 * total(starts) - total(ascii) - total(shorter);
        count.returns += total(returns);
        count.feeds += total(feeds);
        count.pairs += total(pairs);
    }
#endif
    for (; i < n; ++i)
        countByte(i);
    count.length = length;
    return count;
}

std::size_t charLengthAt(std::string_view bytes, std::size_t pos)
{
    if (pos >= bytes.size())
        return 0;
    const bool pair = isLeadByte(static_cast<Byte>(bytes[pos])) && pos + 1 < bytes.size() &&
                      isTrailByte(static_cast<Byte>(bytes[pos + 1]));
    return pair ? 2 : 1;
}

bool endsWithOpenLead(std::string_view bytes, bool openBefore)
{
    std::size_t leads = 0;
    while (leads < bytes.size() && isLeadByte(static_cast<Byte>(bytes[bytes.size() - 1 - leads])))
        ++leads;
    const bool odd = leads % 2 == 1;
    return leads == bytes.size() ? openBefore != odd : odd;
}

bool decodingEndsOpen(std::string_view bytes)
{
    // A byte that cannot lead ends a character in decoding too: only the run of
    // lead bytes after the last one is read again, pair by pair.
    const auto* const begin = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const Byte* p = end;
    while (p > begin && isLeadByte(p[-1]))
        --p;
    while (end - p >= 2) {
        unsigned length;
        decodeAt(p, end, length);
        p += length;
    }
    return end - p == 1;
}

bool isCharBoundary(std::string_view bytes, std::size_t offset)
{
    if (offset == 0 || offset == bytes.size())
        return true;
    if (offset > bytes.size())
        return false;
    return !endsWithOpenLead(bytes.substr(0, offset)) || !isTrailByte(static_cast<Byte>(bytes[offset]));
}

std::string describeCodePoint(char32_t c)
{
    char text[16];
    const unsigned code = c >= 0x10000 ? encodeCodePoint(c) : 0;
    if (code >= 0x100)
        std::snprintf(text, sizeof text, "0x%04X", code);
    else if (code != 0)
        std::snprintf(text, sizeof text, "0x%02X", code);
    else
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::vector<NonStandardPair> nonStandardPairs()
{
    std::vector<NonStandardPair> list;
    list.reserve(std::size(kNonStandardPairs));
    for (const auto& pair : kNonStandardPairs)
        list.push_back({kNonStandardPairBase + pair[0], pair[1]});
    return list;
}

std::string withPairsAsCharacters(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t copied = 0;
    // Every reserved code point lies in plane 16, whose UTF-8 begins with F4.
    for (std::size_t at = utf8.find('\xF4'); at != std::string_view::npos; at = utf8.find('\xF4', at + 1)) {
        char32_t c;
        const utf8::Sequence s = utf8::readSequence(utf8.data() + at, utf8.size() - at, c);
        if (s.form != utf8::Form::Valid || encodeCodePoint(c) < 0x100)
            continue;
        const auto code = static_cast<std::uint16_t>(c - kNonStandardPairBase);
        const auto* pair = std::lower_bound(std::begin(kNonStandardPairs), std::end(kNonStandardPairs), code,
                                            [](const auto& entry, std::uint16_t key) { return entry[0] < key; });
        out.append(utf8, copied, at - copied);
        char bytes[4];
        out.append(bytes, utf8::encode((*pair)[1], bytes));
        copied = at + s.length;
    }
    out.append(utf8, copied);
    return out;
}

}  // namespace hemlet::cp932
