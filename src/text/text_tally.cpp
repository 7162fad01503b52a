/*
 * Keeps running counts of non-break bytes, CRs, LFs and CR LF pairs as pieces enter and leave a
 * text, so that its size and lines need no rescan. Each piece is first reduced to its counts and
 * its two end bytes; inserting and deleting then meet in change(), which adds or subtracts them
 * and corrects the pairs at the seams. A deletion cancels an insertion only if it gets the same
 * neighbours and a piece measured in the same encoding.
 */
#include "text/text_tally.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/cp932.h"
#include "text/utf8_document.h"

namespace hemlet {

namespace {

// Takes an int so that kNoByte can be passed too; it is no break.
bool isBreak(int byte) { return byte == '\r' || byte == '\n'; }

// returns and feeds include the halves of pairs, so "\r\n\n" gives 1, 2 and 1, and returns + feeds
// - pairs gives its 2 breaks.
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
    // Starts at 1 because each step also reads the byte before; byte 0 has none and is counted
    // apart below.
    std::size_t i = 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto total = [&zero](__m128i counts) {
        // Adds up each half's eight counters into a 64-bit sum; the two halves are then added.
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return std::int64_t(_mm_cvtsi128_si64(sums)) + std::int64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    while (i + 16 <= n) {
        // Byte counters, summed before any of them can pass 255.
        __m128i returns = zero, feeds = zero, pairs = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // Loaded one byte earlier, so each lane holds its predecessor and a pair split across
            // two blocks still counts.
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i isCr = _mm_cmpeq_epi8(here, cr);
            const __m128i isLf = _mm_cmpeq_epi8(here, lf);
            // A match is 0xFF, that is -1, so subtracting it adds one to the lane's counter.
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

namespace {

// A piece of `length` bytes of code page 932 with these breaks; its ends from the text itself.
TextTally::Piece pieceWith(std::string_view text, std::int64_t length, std::int64_t returns, std::int64_t feeds,
                           std::int64_t pairs)
{
    TextTally::Piece piece;
    if (text.empty())
        return piece;
    piece.returns = returns;
    piece.feeds = feeds;
    piece.pairs = pairs;
    // CR and LF take one byte each in both encodings. "あ\r\n" has length 4 in code page 932, so
    // content is 2.
    piece.content = length - returns - feeds;
    // Unsigned, so that a byte 0xFF cannot turn into -1, which is kNoByte.
    piece.first = static_cast<unsigned char>(text.front());
    piece.last = static_cast<unsigned char>(text.back());
    return piece;
}

}  // namespace

TextTally::Piece TextTally::pieceOfBytes(std::string_view bytes)
{
    const Breaks breaks = countBreaks(bytes);
    return pieceWith(bytes, std::int64_t(bytes.size()), breaks.returns, breaks.feeds, breaks.pairs);
}

TextTally::Piece TextTally::pieceOfDecoded(std::string_view utf8)
{
    const cp932::DecodedCount count = cp932::countDecoded(utf8);
    return pieceWith(utf8, count.length, count.returns, count.feeds, count.pairs);
}

TextTally::Piece TextTally::pieceOfUtf8(std::string_view utf8, std::optional<cp932::Unencodable>* unencodable)
{
    const Breaks breaks = countBreaks(utf8);
    const auto length = static_cast<std::int64_t>(cp932::byteLength(utf8, unencodable));
    return pieceWith(utf8, length, breaks.returns, breaks.feeds, breaks.pairs);
}

TextTally::Piece TextTally::pieceOfUtf8Document(std::string_view utf8)
{
    const Breaks breaks = countBreaks(utf8);
    return pieceWith(utf8, std::int64_t(utf8doc::byteLength(utf8)), breaks.returns, breaks.feeds, breaks.pairs);
}

TextTally::Piece TextTally::pieceOf(std::string_view utf8) const
{
    return measure_.encoding == TextEncoding::Utf8 ? pieceOfUtf8Document(utf8) : pieceOfUtf8(utf8);
}

TextTally TextTally::of(std::string_view utf8) { return of(utf8, Measure()); }

TextTally TextTally::of(std::string_view utf8, Measure measure)
{
    TextTally tally(measure);
    // A whole text is one insertion into an empty tally, with no neighbour on either side.
    tally.inserted(kNoByte, utf8, kNoByte);
    return tally;
}

void TextTally::inserted(int before, std::string_view utf8, int after) { inserted(before, pieceOf(utf8), after); }

void TextTally::inserted(int before, const Piece& piece, int after)
{
    change(before, piece, after, +1);
    // Only a piece that becomes the end of the text decides whether its last line is open.
    if (piece.last != kNoByte && after == kNoByte)
        openLastLine_ = !isBreak(piece.last);
}

void TextTally::deleted(int before, std::string_view utf8, int after) { deleted(before, pieceOf(utf8), after); }

void TextTally::deleted(int before, const Piece& piece, int after)
{
    change(before, piece, after, -1);
    // The byte before the piece becomes the last one; with none, the text is empty and has no open
    // line.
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
    // The neighbours touch only while the piece is absent. Inserting "x" between CR and LF gives
    // pairs -1, so one break becomes two; deleting it negates that and joins them again.
    if (before == '\r' && after == '\n')
        --pairs;

    content_ += sign * piece.content;
    returns_ += sign * piece.returns;
    feeds_ += sign * piece.feeds;
    pairs_ += sign * pairs;
}

}  // namespace hemlet
