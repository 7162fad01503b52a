#include "text/text_tally.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/cp932.h"

namespace hemlet {

namespace {

bool isBreak(int byte) { return byte == '\r' || byte == '\n'; }

struct Breaks {
    std::int64_t returns = 0;
    std::int64_t feeds = 0;
    std::int64_t pairs = 0;  // CR directly followed by LF
};

// One pass over the text for its CR, LF and CR LF; sixteen bytes at a time
// where SSE2 is there (every x86-64), as a load counts megabytes of them.
Breaks countBreaks(std::string_view text)
{
    Breaks breaks;
    const char* const p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto total = [&zero](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return std::int64_t(_mm_cvtsi128_si64(sums)) + std::int64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    while (i + 16 <= n) {
        // Byte counters, summed before any of them can pass 255.
        __m128i returns = zero, feeds = zero, pairs = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i isCr = _mm_cmpeq_epi8(here, cr);
            const __m128i isLf = _mm_cmpeq_epi8(here, lf);
            returns = _mm_sub_epi8(returns, isCr);
            feeds = _mm_sub_epi8(feeds, isLf);
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isLf, _mm_cmpeq_epi8(before, cr)));
        }
        breaks.returns += total(returns);
        breaks.feeds += total(feeds);
        breaks.pairs += total(pairs);
    }
#endif
    if (n > 0) {
        breaks.returns += p[0] == '\r';
        breaks.feeds += p[0] == '\n';
    }
    for (; i < n; ++i) {
        breaks.returns += p[i] == '\r';
        if (p[i] == '\n') {
            ++breaks.feeds;
            breaks.pairs += p[i - 1] == '\r';
        }
    }
    return breaks;
}

}  // namespace

TextTally::Piece TextTally::pieceOfCp932(std::string_view bytes)
{
    Piece piece;
    if (bytes.empty())
        return piece;
    const Breaks breaks = countBreaks(bytes);
    piece.returns = breaks.returns;
    piece.feeds = breaks.feeds;
    piece.pairs = breaks.pairs;
    piece.content = static_cast<std::int64_t>(bytes.size()) - piece.returns - piece.feeds;
    piece.first = static_cast<unsigned char>(bytes.front());
    piece.last = static_cast<unsigned char>(bytes.back());
    return piece;
}

TextTally::Piece TextTally::pieceOfDecoded(std::string_view utf8)
{
    Piece piece;
    if (utf8.empty())
        return piece;
    // One pass for the breaks and the length, as cp932::byteLengthOfDecoded
    // counts it: every lead byte (C0 and up) 2, every ASCII byte 1, less one
    // for each half-width katakana (EF BD A1..EF BE 9F) and each byte that
    // forms no character (F4 8F BA..BB xx).
    const auto* const p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::int64_t length = 0;
    const auto countByte = [&](std::size_t i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++length;
            piece.returns += b == '\r';
            if (b == '\n') {
                ++piece.feeds;
                piece.pairs += i > 0 && p[i - 1] == '\r';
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
        piece.returns += total(returns);
        piece.feeds += total(feeds);
        piece.pairs += total(pairs);
    }
#endif
    for (; i < n; ++i)
        countByte(i);
    piece.content = length - piece.returns - piece.feeds;
    piece.first = static_cast<unsigned char>(utf8.front());
    piece.last = static_cast<unsigned char>(utf8.back());
    return piece;
}

TextTally::Piece TextTally::pieceOfUtf8(std::string_view utf8, std::optional<cp932::Unencodable>* unencodable)
{
    Piece piece;
    if (utf8.empty())
        return piece;
    const Breaks breaks = countBreaks(utf8);
    piece.returns = breaks.returns;
    piece.feeds = breaks.feeds;
    piece.pairs = breaks.pairs;
    piece.content = static_cast<std::int64_t>(cp932::byteLength(utf8, unencodable)) - piece.returns - piece.feeds;
    piece.first = static_cast<unsigned char>(utf8.front());
    piece.last = static_cast<unsigned char>(utf8.back());
    return piece;
}

TextTally TextTally::of(std::string_view utf8)
{
    TextTally tally;
    tally.inserted(kNoByte, utf8, kNoByte);
    return tally;
}

void TextTally::inserted(int before, std::string_view utf8, int after) { inserted(before, pieceOfUtf8(utf8), after); }

void TextTally::inserted(int before, const Piece& piece, int after)
{
    change(before, piece, after, +1);
    if (piece.last != kNoByte && after == kNoByte)
        openLastLine_ = !isBreak(piece.last);
}

void TextTally::deleted(int before, std::string_view utf8, int after) { deleted(before, pieceOfUtf8(utf8), after); }

void TextTally::deleted(int before, const Piece& piece, int after)
{
    change(before, piece, after, -1);
    if (piece.last != kNoByte && after == kNoByte)
        openLastLine_ = before != kNoByte && !isBreak(before);
}

void TextTally::change(int before, const Piece& piece, int after, int sign)
{
    if (piece.first == kNoByte)
        return;
    // A CR LF pair can form or break where the piece meets its neighbours.
    std::int64_t pairs = piece.pairs;
    if (before == '\r' && piece.first == '\n')
        ++pairs;
    if (piece.last == '\r' && after == '\n')
        ++pairs;
    if (before == '\r' && after == '\n')
        --pairs;

    content_ += sign * piece.content;
    returns_ += sign * piece.returns;
    feeds_ += sign * piece.feeds;
    pairs_ += sign * pairs;
}

}  // namespace hemlet
