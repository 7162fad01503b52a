#include "processing/core/runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "processing/core/line_scan.h"

namespace hemlet {

namespace {

// One line of a buffer: its bytes [begin, end), its break [end, next).
struct Line {
    const char* begin;
    const char* end;
    const char* next;
    bool empty() const { return begin == end; }
    std::string_view bytes() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

using scan::BreakFinder;

inline Line lineAt(BreakFinder& breaks, const char* p, const char* e)
{
    const char* nl = breaks.next(p);
    if (!nl)
        return {p, e, e};
    return {p, (nl > p && nl[-1] == '\r') ? nl - 1 : nl, nl + 1};
}

inline void append(std::string& out, const char* from, const char* to)
{
    out.append(from, static_cast<std::size_t>(to - from));
}

// Appends to out through a pointer, into room made a block at a time: on short
// lines the bookkeeping of one append for each piece costs more than the bytes.
// The write position lives here, not in out, so that the bytes written through
// it need not make the compiler read out's fields again after every piece.
// out has its true size again once finish() is called.
class Appender {
public:
    // Room beyond what room() is asked for, so that put() may copy in whole blocks.
    static constexpr std::size_t kSlack = 32;

    explicit Appender(std::string& out) : out_(out), w_(out.data() + out.size()), end_(w_) {}

    // Makes room for n more bytes; put() then takes up to n of them.
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - w_) < n + kSlack)
            grow(n + kSlack);
    }
    // Copies [from, to). Where 32 bytes past `to` may be read (before
    // readable), a piece of up to 256 bytes goes in blocks of 32, without
    // the call and the branches on its length: the blocks' surplus lands in
    // the slack and is overwritten by what follows.
    void put(const char* from, const char* to, const char* readable) { w_ = copy(w_, from, to, readable); }
    void put(const char* from, const char* to) { put(from, to, to); }
    static char* copy(char* w, const char* from, const char* to, const char* readable)
    {
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (n <= 256 && readable - to >= 32) {
            for (std::size_t i = 0; i < n; i += 32)
                copy32(w + i, from + i);
        } else {
            std::memcpy(w, from, n);
        }
        return w + n;
    }

    // For a loop that keeps the write position itself: where the next byte
    // goes and the end of the room made (room() takes it back first).
    char* cursor() const { return w_; }
    const char* limit() const { return end_; }
    void moveTo(char* w) { w_ = w; }
    void add(const char* from, const char* to)
    {
        room(static_cast<std::size_t>(to - from));
        put(from, to);
    }
    void finish() { out_.resize(static_cast<std::size_t>(w_ - out_.data())); }

    static void copy32(char* to, const char* from)
    {
#if defined(__SSE2__)
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
#else
        std::memmove(to, from, 32);
#endif
    }
    static void copy16(char* to, const char* from)
    {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
        std::memmove(to, from, 16);
#endif
    }
    static void copy64(char* to, const char* from)
    {
        copy32(to, from);
        copy32(to + 32, from + 32);
    }

private:
    // Out of the loops that call room(): it is seldom needed.
    [[gnu::noinline]] void grow(std::size_t n)
    {
        const std::size_t used = static_cast<std::size_t>(w_ - out_.data());
        out_.resize(used + std::max<std::size_t>(n, 64 << 10));
        w_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    std::string& out_;
    char* w_;    // where the next byte goes
    char* end_;  // the end of the room made
};

// A string of the settings that may be read 32 bytes past its end, for Appender::put.
class PaddedString {
public:
    explicit PaddedString(std::string_view s) : bytes_(std::string(s) + std::string(32, '\0')), size_(s.size()) {}
    const char* begin() const { return bytes_.data(); }
    const char* end() const { return bytes_.data() + size_; }
    const char* readable() const { return bytes_.data() + bytes_.size(); }
    std::size_t size() const { return size_; }

private:
    std::string bytes_;
    std::size_t size_;
};

// The deletion loops below, a function each, where the batch program spends
// its time: a second copy of each for the x86-64 processors with AVX2, BMI2
// and POPCNT, picked when the program starts, takes a few per cent less time
// than the baseline's copy. (The addition's loop gained nothing so.)
#if defined(__x86_64__) && defined(__GNUC__)
#define HEMLET_CLONED_LOOP [[gnu::noinline, gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define HEMLET_CLONED_LOOP [[gnu::noinline]]
#endif

// Walks p over the lines before index `target`, counting them in index.
inline void skipTo(const char*& p, const char* e, long& index, long target)
{
    while (index < target && p < e) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        p = nl ? static_cast<const char*>(nl) + 1 : e;
        ++index;
    }
}

inline bool stepAndAsk(ProgressSink* progress, long index)
{
    progress->step(index);
    return progress->abortRequested();
}

struct EmptyLineWalk {
    const char* stop;        // where the walk ended; the bytes from here on are not handed to keep
    long nextOriginalIndex;  // the index, before the pass, of the line at stop
    long linesDeleted = 0;
    long deletedAboveCaret = 0;
    bool aborted = false;
    bool rangeDone = false;
};

// The empty-line pass over the lines [q, qe), the first of them at index i,
// the range ending at line number end. Kept bytes go to keep(from, to) in
// order; a deleted line takes its break with it. The index stepped back to
// after a deletion is what the progress step gets, -1 included.
template <class Keep>
EmptyLineWalk deleteEmptyLines(const char* q, const char* qe, long i, long end, const LineSlice& text,
                               ProgressSink* progress, Keep&& keep)
{
    EmptyLineWalk walk{q, i};
    // A first pass may have asked nothing (only empty lines, or none at all),
    // yet the person may have stopped the run already: ask before deleting.
    if (progress && progress->abortRequested()) {
        walk.aborted = walk.rangeDone = true;
        return walk;  // the caller keeps everything from walk.stop, the walk's start
    }
    const char* keepFrom = q;
    long originalIndex = i;
#if defined(__SSE2__)
    if (!progress) {
        // Without steps to give, a block of 64 bytes with no empty line in it
        // is passed over whole; the bytes before the first block count as line
        // feeds and CRs, so that it is walked.
        const char* const first = q;
        std::uint64_t lfBefore = ~std::uint64_t(0);
        for (const char* block = q; i <= end - 1 && qe - block >= 64; block += 64) {
            if (qe - block > 4096)
                __builtin_prefetch(block + 4096);
            const std::uint64_t feeds = scan::bytesEqual(block, '\n');
            // A line feed right after one, or after a CR right after one. The
            // CRs are looked for only where a line feed is two bytes after
            // another: most blocks have none.
            std::uint64_t empties = feeds & scan::shiftedIn(feeds, lfBefore, 1);
            if (const std::uint64_t twoOn = feeds & scan::shiftedIn(feeds, lfBefore, 2)) {
                const std::uint64_t crBefore = block == first || block[-1] == '\r' ? ~std::uint64_t(0) : 0;
                empties |= twoOn & scan::shiftedIn(scan::bytesEqual(block, '\r'), crBefore, 1);
            }
            lfBefore = feeds;
            const long lines = scan::countBits(feeds);
            if (!empties && i + lines <= end) {
                if (feeds) {
                    i += lines;
                    originalIndex += lines;
                    q = block + 64 - __builtin_clzll(feeds);
                }
                continue;
            }
            for (std::uint64_t left = feeds; left && i <= end - 1; left &= left - 1) {
                const char* const nl = block + __builtin_ctzll(left);
                if (nl == q || (nl == q + 1 && *q == '\r')) {
                    if (keepFrom != q)
                        keep(keepFrom, q);
                    keepFrom = nl + 1;
                    ++walk.linesDeleted;
                    if (originalIndex < text.caretIndex)
                        ++walk.deletedAboveCaret;
                    --end;
                } else {
                    ++i;
                }
                q = nl + 1;
                ++originalIndex;
            }
        }
    }
#endif
    BreakFinder breaks(qe);
    while (i <= end - 1) {
        if (q < qe) {
            const Line line = lineAt(breaks, q, qe);
            if (line.empty()) {
                if (keepFrom != q)
                    keep(keepFrom, q);
                keepFrom = line.next;
                if (progress)
                    progress->lineDeleted(originalIndex);
                ++walk.linesDeleted;
                if (originalIndex < text.caretIndex)
                    ++walk.deletedAboveCaret;
                --end;
                --i;
            }
            q = line.next;
            ++originalIndex;
        } else if (!text.atTextEnd || !progress) {
            break;
        } else {
            // Past the last line: the read is empty and the deletion changes nothing.
            --end;
            --i;
        }
        if (progress && stepAndAsk(progress, i)) {
            walk.aborted = true;
            break;
        }
        ++i;
    }
    walk.rangeDone = i > end - 1;
    if (keepFrom != q)
        keep(keepFrom, q);
    walk.stop = q;
    walk.nextOriginalIndex = originalIndex;
    return walk;
}

#if defined(__SSE2__)
// Where the block loops below stop: after the last line feed before e's last
// 64 bytes, looked for in the last few kilobytes only (null when there is none
// there: lines that long are for the line-by-line loops).
const char* lastBlockStop(const char* p, const char* e)
{
    if (e - p <= 64)
        return nullptr;
    const char* const from = std::max(p, e - 64 - 4096);
    const void* const last = ::memrchr(from, '\n', static_cast<std::size_t>(e - 64 - from));
    return last ? static_cast<const char*>(last) + 1 : nullptr;
}

// For addToBlocks, at a block without a line feed: the bytes from src
// to the block that holds the next one go out in one copy, as a line of
// kilobytes is best copied. Returns the block before that block, for the
// loop's step to reach it, or null when there is no line feed before stop.
[[gnu::noinline]] const char* passLongLine(const char* block, const char* stop, const char*& src, char*& w,
                                           const char*& limit, Appender& to)
{
    // stop follows a line feed, and a block without one ends before it; but
    // a mapped input another program rewrites or cuts short may have lost
    // that line feed since it was seen: the caller's loop then takes over.
    if (stop - block <= 64)
        return nullptr;
    const auto* const nl = static_cast<const char*>(std::memchr(block + 64, '\n', std::size_t(stop - block - 64)));
    if (!nl)
        return nullptr;
    const char* const target = block + (nl - block) / 64 * 64;
    const std::size_t n = static_cast<std::size_t>(std::max<std::ptrdiff_t>(target - src, 0));
    to.moveTo(w);
    to.room(n + 4096);
    w = to.cursor();
    limit = to.limit();
    std::memcpy(w, src, n);
    w += n;
    src = std::max(src, target);
    return target - 64;
}

// A side of a deletion that cutByBlocks takes: one that does not look at the line's bytes for a string.
enum class BlockCut { Off, Blanks, Bytes };

// The first pass of a deletion whose sides are blanks or counts of bytes (at
// least one of them on), without progress steps, on lines of a few dozen bytes:
// the input goes out a block of 64 bytes at a time and each line's cuts are
// taken where its break is seen, so that every copy is of one length whatever
// the lines' (a copy of a line's own length costs a mispredicted branch on most
// lines). The bytes of a line that went out with a block and turn out to be
// its end's cut are taken back: they are the last ones out. The head's blanks
// are looked for in the blanks' bits. Stops before the last 64 bytes, so that a
// copy of 64 never reads past e, before the last 64 lines of the range, and at
// a long line. Returns where it stopped, a line's start, all before it out;
// index is that line's.
template <BlockCut Head, BlockCut End>
HEMLET_CLONED_LOOP const char* cutByBlocks(const char* p, const char* const e, long& index, const long lastVisit,
                                           const std::size_t headCount, const std::size_t endCount, char*& cursor,
                                           const char*& end, Appender& to, bool& touched, bool& changed)
{
    // In locals: a byte stored through a char pointer may alias what a reference points to.
    char* w = cursor;
    const char* limit = end;
    const char* const stop = lastBlockStop(p, e);
    if (!stop)
        return p;
    // What one block may write: no more than its bytes, and a copy's surplus.
    constexpr std::size_t kBlockRoom = 4 * 64;
    long i = index;
    const char* lineStart = p;
    const char* kept = Head == BlockCut::Bytes ? p + headCount : p;  // where the line's kept bytes begin
    const char* src = kept;                    // the input before src is done; of the current line, [kept, src) is out
    bool headOpen = Head == BlockCut::Blanks;  // the head's blanks may run on into the block
    int bare = 0;                              // blocks in a row without a line feed
    bool anyTouched = false, anyChanged = false;
    for (const char* block = p; block < stop && lastVisit - i >= 64; block += 64) {
        if (static_cast<std::size_t>(limit - w) < kBlockRoom) {
            to.moveTo(w);
            to.room(kBlockRoom);
            w = to.cursor();
            limit = to.limit();
        }
        if (e - block > 4096)
            __builtin_prefetch(block + 4096);
        const std::uint64_t all = scan::bytesEqual(block, '\n');
        std::uint64_t blanks = 0;
        if constexpr (Head == BlockCut::Blanks || End == BlockCut::Blanks)
            blanks = scan::bytesAtMost(block, ' ');
        // A line made of blanks keeps its break: the head's cut stops at the line feed.
        const std::uint64_t headStops = ~blanks | all;
        if (Head == BlockCut::Blanks && headOpen) {
            headOpen = headStops == 0;
            kept = src = headOpen ? block + 64 : block + __builtin_ctzll(headStops);
        }
        // Long lines are left to the caller's loop, which copies only the lines it changes.
        bare = all ? 0 : bare + 1;
        if (bare == 4)
            break;
        std::uint64_t feeds = all;
        if (stop - block < 64)
            feeds &= (std::uint64_t(1) << (stop - block)) - 1;
        for (; feeds; feeds &= feeds - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctzll(feeds));
            const char* const nl = block + at;
            const char* const lineEnd = nl - (nl > lineStart && nl[-1] == '\r');
            // A head cut past the line's end took all of it, and nothing of it is out.
            if (kept > lineEnd)
                kept = src = lineEnd;
            const char* en = lineEnd;
            if constexpr (End == BlockCut::Bytes) {
                en = static_cast<std::size_t>(lineEnd - kept) > endCount ? lineEnd - endCount : kept;
            } else if constexpr (End == BlockCut::Blanks) {
                const std::uint64_t before =
                    lineEnd > block ? ~blanks & ((std::uint64_t(1) << (lineEnd - block)) - 1) : 0;
                if (before) {
                    en = std::max(kept, block + 64 - __builtin_clzll(before));
                } else if (kept >= block) {
                    en = kept;
                } else {
                    // The blanks at the end reach back past the block: rare, but for long lines.
                    en = std::min(block, lineEnd);
                    while (en > kept && isBlank(static_cast<unsigned char>(en[-1])))
                        --en;
                }
            }
            // From src to en is less than 64 bytes; when en is before src, what went out after en comes back.
            Appender::copy64(w, src);
            w += en - src;
            Appender::copy16(w, lineEnd);
            w += nl + 1 - lineEnd;
            anyTouched |= lineEnd != lineStart;
            anyChanged |= (kept != lineStart) | (en != lineEnd);
            ++i;
            lineStart = nl + 1;
            if constexpr (Head == BlockCut::Bytes) {
                kept = lineStart + headCount;
            } else if constexpr (Head == BlockCut::Blanks) {
                const std::uint64_t ahead = at < 63 ? headStops >> (at + 1) << (at + 1) : 0;
                headOpen = ahead == 0;
                kept = headOpen ? block + 64 : block + __builtin_ctzll(ahead);
            } else {
                kept = lineStart;
            }
            src = kept;
        }
        if (block + 64 < stop && src < block + 64) {
            Appender::copy64(w, src);
            w += block + 64 - src;
            src = block + 64;
        }
    }
    // The line stopped at goes on in the caller's loop: what went out of it comes back.
    cursor = w - (src - kept);
    end = limit;
    index = i;
    touched |= anyTouched;
    changed |= anyChanged;
    return lineStart;
}

// Takes cutByBlocks where both sides are blanks, counts or off, one of them on;
// returns where it stopped (p where it does not fit).
const char* cutByBlocksWhereTheyFit(const char* p, const char* e, long& index, long lastVisit,
                                    const DeletionSettings& settings, char*& w, const char*& limit, Appender& to,
                                    bool& touched, bool& changed)
{
    const auto sideOf = [](const std::optional<CutRule>& rule) {
        return !rule                           ? BlockCut::Off
               : rule->mode == CutMode::Blanks ? BlockCut::Blanks
               : rule->mode == CutMode::Bytes  ? BlockCut::Bytes
                                               : std::optional<BlockCut>();
    };
    const std::optional<BlockCut> head = sideOf(settings.head), end = sideOf(settings.end);
    if (!head || !end)
        return p;
    const std::size_t headCount = settings.head ? static_cast<std::size_t>(std::max(settings.head->count, 0)) : 0;
    const std::size_t endCount = settings.end ? static_cast<std::size_t>(std::max(settings.end->count, 0)) : 0;
    const auto run = [&](auto cut) {
        return cut(p, e, index, lastVisit, headCount, endCount, w, limit, to, touched, changed);
    };
    using enum BlockCut;
    const auto byEnd = [&]<BlockCut Head>() -> const char* {
        switch (*end) {
        case Off:
            if constexpr (Head == Off)
                return p;
            else
                return run(cutByBlocks<Head, Off>);
        case Blanks: return run(cutByBlocks<Head, Blanks>);
        case Bytes: return run(cutByBlocks<Head, Bytes>);
        }
        return p;
    };
    switch (*head) {
    case Off: return byEnd.template operator()<Off>();
    case Blanks: return byEnd.template operator()<Blanks>();
    case Bytes: return byEnd.template operator()<Bytes>();
    }
    return p;
}
#endif

// The first pass of a deletion without progress steps, over the lines from p
// that have a break, up to line index lastVisit: each side tested on the
// line's first or last bytes in the loop itself, and only the lines it
// changes copied (with the unchanged ones before them) to out, through the
// appender's cursor. Returns where it stopped; index is the line there,
// pending the first byte not yet copied. A function of its own, so that the
// loop's state stays in registers.
HEMLET_CLONED_LOOP const char* cutEveryLine(const char* p, const char* const e, long& index, const long lastVisit,
                                            const DeletionSettings& settings, Appender& to, const char*& pending,
                                            RunOutcome& outcome)
{
    // A side that is off works as a string side with no string: it takes nothing.
    const CutMode headMode = settings.head ? settings.head->mode : CutMode::String;
    const std::string_view headText = settings.head ? std::string_view(settings.head->text) : std::string_view();
    const std::size_t headCount = settings.head ? static_cast<std::size_t>(std::max(settings.head->count, 0)) : 0;
    const CutMode endMode = settings.end ? settings.end->mode : CutMode::String;
    const std::string_view endText = settings.end ? std::string_view(settings.end->text) : std::string_view();
    const std::size_t endCount = settings.end ? static_cast<std::size_t>(std::max(settings.end->count, 0)) : 0;
    const TextEncoding encoding = settings.encoding;
    // Blanks and counts touch every line that is not empty, strings only the lines they come off.
    const bool touchesEvery =
        (settings.head && headMode != CutMode::String) || (settings.end && endMode != CutMode::String);
    char* w = to.cursor();
    const char* limit = to.limit();
    const char* from = pending;
    long i = index;
    bool touched = false, changed = false;
#if defined(__SSE2__)
    if (from == p)
        from = p = cutByBlocksWhereTheyFit(p, e, i, lastVisit, settings, w, limit, to, touched, changed);
#endif
    const auto cut = [&](const char* nl) __attribute__((always_inline))
    {
        const char* const lineEnd = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
        if (lineEnd != p) {
            touched |= touchesEvery;
            const char* b = p;
            const char* en = lineEnd;
            switch (headMode) {
            case CutMode::Blanks:
                while (b < en && isBlank(static_cast<unsigned char>(*b)))
                    ++b;
                break;
            case CutMode::Bytes: b += std::min(headCount, static_cast<std::size_t>(en - b)); break;
            case CutMode::String:
                if (!headText.empty() && *b == headText[0] && beginsWith({b, std::size_t(en - b)}, headText)) {
                    b += headText.size();
                    touched = true;
                }
                break;
            }
            switch (endMode) {
            case CutMode::Blanks:
                while (en > b && isBlank(static_cast<unsigned char>(en[-1])))
                    --en;
                break;
            case CutMode::Bytes: en -= std::min(endCount, static_cast<std::size_t>(en - b)); break;
            case CutMode::String:
                if (!endText.empty() && en > b && en[-1] == endText.back() &&
                    endsWith({b, std::size_t(en - b)}, endText, encoding)) {
                    en -= endText.size();
                    touched = true;
                }
                break;
            }
            if (b != p || en != lineEnd) {
                // Room made as it is needed, so that a piece the strings leave as it
                // is costs none: what goes out is at most what was read since from.
                if (static_cast<std::size_t>(limit - w) < static_cast<std::size_t>(lineEnd - from) + Appender::kSlack) {
                    to.moveTo(w);
                    to.room(static_cast<std::size_t>(lineEnd - from));
                    w = to.cursor();
                    limit = to.limit();
                }
                // What is kept of the line goes out with the unchanged bytes before it where it touches them.
                if (b == p) {
                    w = Appender::copy(w, from, en, e);
                    from = lineEnd;
                } else if (en == lineEnd) {
                    w = Appender::copy(w, from, p, e);
                    from = b;
                } else {
                    w = Appender::copy(w, from, p, e);
                    w = Appender::copy(w, b, en, e);
                    from = lineEnd;
                }
                changed = true;
            }
        }
        p = nl + 1;
        ++i;
    };
#if defined(__SSE2__)
    // With strings alone, a line changes only where its first or last byte is
    // the string's: a block without such a line is passed over whole. The
    // bytes before the first block count as such bytes, so that it is walked.
    const bool byMarks =
        headMode == CutMode::String && endMode == CutMode::String && (!headText.empty() || !endText.empty());
    const char headFirst = headText.empty() ? '\0' : headText.front();
    const char endLast = endText.empty() ? '\0' : endText.back();
    std::uint64_t crBefore = ~std::uint64_t(0), lastBefore = ~std::uint64_t(0);
    for (const char* block = p; i <= lastVisit && e - block >= 64; block += 64) {
        if (e - block > 4096)
            __builtin_prefetch(block + 4096);
        const std::uint64_t feeds = scan::bytesEqual(block, '\n');
        if (byMarks) {
            // The line open at p, and the lines that begin after a line feed of the block.
            bool marked = !headText.empty() && (*p == headFirst || ((feeds << 1) & scan::bytesEqual(block, headFirst)));
            if (!endText.empty()) {
                // The byte before each line feed, or before its CR.
                const std::uint64_t last = scan::bytesEqual(block, endLast), cr = scan::bytesEqual(block, '\r');
                marked =
                    marked || (feeds & (scan::shiftedIn(last, lastBefore, 1) |
                                        (scan::shiftedIn(cr, crBefore, 1) & scan::shiftedIn(last, lastBefore, 2))));
                lastBefore = last;
                crBefore = cr;
            }
            const long lines = scan::countBits(feeds);
            if (!marked && i + lines <= lastVisit + 1) {
                if (feeds) {
                    i += lines;
                    p = block + 64 - __builtin_clzll(feeds);
                }
                continue;
            }
        }
        for (std::uint64_t left = feeds; left && i <= lastVisit; left &= left - 1)
            cut(block + __builtin_ctzll(left));
    }
#endif
    for (const char* nl; i <= lastVisit && (nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p))));)
        cut(nl);
    to.moveTo(w);
    pending = from;
    index = i;
    outcome.touched |= touched;
    outcome.changed |= changed;
    return p;
}

#if defined(__SSE2__)
// addToEveryLine's loop when no line is passed over: the input goes out a
// block of 64 bytes at a time, the strings put in where the lines end, so that
// every copy is of one length whatever the lines' (a line's copy of its own
// length costs a mispredicted branch on most lines). The head of the line
// after each break goes out with the break; the line the loop stops at takes
// its head back. Stops before the last 64 bytes, so that a copy of 64 never
// reads past e, and before the last 64 lines of the range. Returns where it
// stopped, a line's start; index is that line's.
[[gnu::always_inline]] inline const char* addToBlocks(const char* p, const char* const e, long& index,
                                                      const long lastVisit, const PaddedString& head,
                                                      const PaddedString& endLf, char*& w, const char*& limit,
                                                      Appender& to)
{
    const char* const stop = lastBlockStop(p, e);
    if (!stop)
        return p;
    const char* const headBytes = head.begin();
    const std::size_t headSize = head.size();
    const char* const endBytes = endLf.begin();  // the end, then a byte the break overwrites
    const std::size_t endSize = endLf.size() - 1;
    // What one block may write: every byte of it a break with both strings, and a copy's surplus.
    constexpr std::size_t kBlockRoom = 64 * (30 + 30 + 2) + 2 * 64;
    long i = index;
    const char* lineStart = p;
    const char* src = p;  // the input before src is out
    const auto makeRoom = [&] {
        if (static_cast<std::size_t>(limit - w) < kBlockRoom) {
            to.moveTo(w);
            to.room(kBlockRoom);
            w = to.cursor();
            limit = to.limit();
        }
    };
    makeRoom();
    Appender::copy16(w, headBytes);
    w += headSize;
    for (const char* block = p; block < stop && lastVisit - i >= 64; block += 64) {
        makeRoom();
        if (e - block > 4096)
            __builtin_prefetch(block + 4096);
        std::uint64_t feeds = scan::bytesEqual(block, '\n');
        if (!feeds) {
            block = passLongLine(block, stop, src, w, limit, to);
            if (!block)
                break;
            continue;
        }
        if (stop - block < 64)
            feeds &= (std::uint64_t(1) << (stop - block)) - 1;
        for (; feeds; feeds &= feeds - 1) {
            const char* const nl = block + __builtin_ctzll(feeds);
            const char* const lineEnd = nl - (nl > lineStart && nl[-1] == '\r');
            // From src (in this block) to the line's end: less than 64 bytes.
            Appender::copy64(w, src);
            w += lineEnd - src;
            Appender::copy16(w, endBytes);
            w += endSize;
            Appender::copy16(w, lineEnd);
            w += nl + 1 - lineEnd;
            Appender::copy16(w, headBytes);
            w += headSize;
            src = lineStart = nl + 1;
            ++i;
        }
        if (block + 64 < stop) {
            Appender::copy64(w, src);
            w += block + 64 - src;
            src = block + 64;
        }
    }
    // The line stopped at goes on in the caller's loop: its head and what went out of it come back.
    w -= headSize + static_cast<std::size_t>(src - lineStart);
    index = i;
    return lineStart;
}
#endif

// The addition without progress steps and without present strings to leave
// out, over the lines from p that have a break, up to line index lastVisit,
// for strings of up to 30 bytes: every line gets both sides (an empty one is
// passed over when skipEmpty), so nothing is decided line by line but where it
// ends, and each side goes out as one block of 32 bytes. Returns where it
// stopped; index is the line there. A function of its own, with the write
// position and the strings in locals, so that the loop's state stays in
// registers: every byte written through a char pointer may alias memory.
[[gnu::noinline]] const char* addToEveryLine(const char* p, const char* const e, long& index, const long lastVisit,
                                             const bool skipEmpty, const PaddedString& head,
                                             const PaddedString& endCrLf, const PaddedString& endLf, Appender& to,
                                             bool& touched)
{
    const char* const headBytes = head.begin();
    const std::size_t headSize = head.size();
    const char* const crLfBytes = endCrLf.begin();
    const std::size_t crLfSize = endCrLf.size();
    const char* const lfBytes = endLf.begin();
    const std::size_t lfSize = endLf.size();
    const std::size_t most = headSize + crLfSize + Appender::kSlack;
    char* w = to.cursor();
    const char* limit = to.limit();
    long i = index;
    bool any = false;
#if defined(__SSE2__)
    if (!skipEmpty && headSize < 16 && lfSize <= 16) {
        const char* const from = p;
        p = addToBlocks(p, e, i, lastVisit, head, endLf, w, limit, to);
        any = p != from;
    }
#endif
    // The line that ends at nl, its break included; inlined at both calls, so
    // that what it changes can stay in registers.
    const auto addTo = [&](const char* nl) __attribute__((always_inline))
    {
        const bool crLf = nl > p && nl[-1] == '\r';
        const char* const lineEnd = crLf ? nl - 1 : nl;
        if (static_cast<std::size_t>(limit - w) < static_cast<std::size_t>(nl - p) + most) {
            to.moveTo(w);
            to.room(static_cast<std::size_t>(nl - p) + most);
            w = to.cursor();
            limit = to.limit();
        }
        if (skipEmpty && lineEnd == p) {
            w = Appender::copy(w, p, nl + 1, e);
        } else {
            Appender::copy32(w, headBytes);
            w += headSize;
            w = Appender::copy(w, p, lineEnd, e);
            Appender::copy32(w, crLf ? crLfBytes : lfBytes);
            w += crLf ? crLfSize : lfSize;
            any = true;
        }
        p = nl + 1;
        ++i;
    };
#if defined(__SSE2__)
    // The line feeds of each block of 64 bytes in turn, then of what is left.
    const char* block = p;
    for (; i <= lastVisit && e - block >= 64; block += 64) {
        if (e - block > 4096)
            __builtin_prefetch(block + 4096);
        for (std::uint64_t feeds = scan::bytesEqual(block, '\n'); feeds && i <= lastVisit; feeds &= feeds - 1)
            addTo(block + __builtin_ctzll(feeds));
    }
#endif
    for (const char* nl; i <= lastVisit && (nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p))));)
        addTo(nl);
    to.moveTo(w);
    index = i;
    touched = touched || any;
    return p;
}

}  // namespace

RunOutcome runAddition(const LineSlice& text, LineRange range, const AdditionSettings& settings, std::string& out,
                       ProgressSink* progress)
{
    RunOutcome outcome;
    outcome.caretIndexAfter = text.caretIndex;
    const std::string_view bytes = text.bytes;
    const char* p = bytes.data();
    const char* const e = p + bytes.size();
    out.reserve(out.size() + bytes.size() + bytes.size() / 4 + settings.head.size() + settings.end.size() + 16);

    long index = text.firstIndex;
    const long firstVisit = range.first - 1;
    const long lastVisit = range.last - 1;
    if (!range.empty())
        skipTo(p, e, index, firstVisit);
    // The one place past the last line that can take a new line: right after a
    // text that is empty or ends with a line break.
    bool canAppend = text.atTextEnd && (bytes.empty() ? text.openBefore : bytes.back() == '\n');
    long lineCount = p == e ? index : -1;  // known once the walk reaches the text's end
    if (p == e && text.atTextEnd && index < firstVisit)
        index = firstVisit;  // a range that starts past the end

    const char* pending = bytes.data();  // bytes read but not yet copied to out
    Appender to(out);
    const PaddedString head(settings.head), end(settings.end), endCrLf(settings.end + "\r\n"),
        endLf(settings.end + "\n");
    // Kept here rather than in outcome, where every byte written would make them be stored again.
    bool touched = false, changed = false;
    BreakFinder breaks(e);
    if (!progress && !settings.skipPresent && !range.empty() && head.size() <= 30 && end.size() <= 30) {
        to.add(pending, p);
        const char* const from = p;
        p = addToEveryLine(p, e, index, lastVisit, settings.skipEmpty, head, endCrLf, endLf, to, touched);
        pending = p;
        changed = touched && (head.size() > 0 || end.size() > 0);
        if (p != from && p == e)
            lineCount = index;  // the last line had a break
    }
    for (; index <= lastVisit && !range.empty(); ++index) {
        if (p < e) {
            const Line line = lineAt(breaks, p, e);
            p = line.next;
            if (p == e)
                lineCount = index + 1;
            if (settings.skipEmpty && line.empty())
                continue;
            const AddSides due = dueSides(line.bytes(), settings);
            touched |= due.head || due.end;
            const bool addsHead = due.head && !settings.head.empty();
            const bool addsEnd = due.end && !settings.end.empty();
            if (addsHead || addsEnd) {
                to.room(static_cast<std::size_t>(line.next - pending) + head.size() + endCrLf.size());
                to.put(pending, line.begin, e);
                if (addsHead)
                    to.put(head.begin(), head.end(), head.readable());
                to.put(line.begin, line.end, e);
                pending = line.end;
                if (addsEnd) {
                    // The end and the line break after it go out as one piece.
                    const std::size_t breakSize = static_cast<std::size_t>(line.next - line.end);
                    const PaddedString& piece = breakSize == 2 ? endCrLf : breakSize == 1 ? endLf : end;
                    to.put(piece.begin(), piece.end(), piece.readable());
                    pending = line.next;
                }
                changed = true;
            }
        } else if (!text.atTextEnd) {
            break;  // the caller has more lines
        } else {
            // Past the last line every read is empty.
            if (settings.skipEmpty) {
                index = lastVisit + 1;
                break;
            }
            if (index == lineCount && canAppend) {
                const AddSides due = dueSides({}, settings);
                touched |= due.head || due.end;
                std::size_t added = 0;
                if (due.head)
                    added += settings.head.size();
                if (due.end)
                    added += settings.end.size();
                if (added > 0) {
                    to.add(pending, e);
                    pending = e;
                    if (due.head)
                        to.add(settings.head.data(), settings.head.data() + settings.head.size());
                    if (due.end)
                        to.add(settings.end.data(), settings.end.data() + settings.end.size());
                    outcome.linesAppended = 1;
                    changed = true;
                    canAppend = false;  // the new last line has no break after it
                }
            } else if (!progress) {
                index = lastVisit + 1;  // nothing further can change
                break;
            }
        }
        if (progress && stepAndAsk(progress, index)) {
            outcome.aborted = true;
            break;
        }
    }
    if (text.leaveTail)
        outcome.tailLeft = static_cast<std::size_t>(e - pending);
    else
        to.add(pending, e);
    to.finish();
    outcome.touched = touched;
    outcome.changed = changed;
    outcome.rangeDone = outcome.aborted || range.empty() || index > lastVisit;
    outcome.nextIndex = index;
    return outcome;
}

RunOutcome runDeletion(const LineSlice& text, LineRange range, const DeletionSettings& settings, std::string& out,
                       ProgressSink* progress)
{
    RunOutcome outcome;
    outcome.caretIndexAfter = text.caretIndex;
    const std::string_view bytes = text.bytes;
    const char* p = bytes.data();
    const char* const e = p + bytes.size();
    out.reserve(out.size() + bytes.size() + 16);

    long index = text.firstIndex;
    const long firstVisit = range.first - 1;
    const long lastVisit = range.last - 1;
    // The sides, looked into once: the first pass asks them for every line.
    const CutRule* const headRule = settings.head ? &*settings.head : nullptr;
    const CutRule* const endRule = settings.end ? &*settings.end : nullptr;
    const bool firstPass = headRule || endRule;
    if (range.empty() || (!firstPass && !settings.emptyLines)) {
        if (text.leaveTail)
            outcome.tailLeft = bytes.size();
        else
            append(out, p, e);
        outcome.rangeDone = true;
        outcome.nextIndex = index;
        return outcome;
    }
    skipTo(p, e, index, firstVisit);
    if (p == e && text.atTextEnd && index < firstVisit)
        index = firstVisit;  // a range that starts past the end
    append(out, bytes.data(), p);

    if (!firstPass) {
        // Only the empty lines: straight from the text into out, each run of
        // kept lines held until the next one, so that the last can be left.
        const char *runFrom = p, *runTo = p;
        const auto keep = [&](const char* from, const char* to) {
            if (from != runTo) {
                append(out, runFrom, runTo);
                runFrom = from;
            }
            runTo = to;
        };
        const EmptyLineWalk walk = deleteEmptyLines(p, e, index, range.last, text, progress, keep);
        keep(walk.stop, e);
        if (text.leaveTail)
            outcome.tailLeft = static_cast<std::size_t>(runTo - runFrom);
        else
            append(out, runFrom, runTo);
        outcome.linesDeleted = walk.linesDeleted;
        outcome.touched = outcome.changed = walk.linesDeleted > 0;
        outcome.aborted = walk.aborted;
        if (text.caretIndex >= 0)
            outcome.caretIndexAfter = text.caretIndex - walk.deletedAboveCaret;
        outcome.nextIndex = walk.nextOriginalIndex;
        outcome.rangeDone = walk.aborted || walk.rangeDone || (walk.stop >= e && text.atTextEnd);
        return outcome;
    }

    // First pass: the head and end of every line of the range, into out.
    const std::size_t regionBegin = out.size();
    const long regionFirstIndex = index;
    const char* pending = p;
    BreakFinder breaks(e);
    if (!progress) {
        Appender to(out);
        p = cutEveryLine(p, e, index, lastVisit, settings, to, pending, outcome);
        to.finish();
    }
    for (; index <= lastVisit; ++index) {
        if (p >= e)
            break;  // past the last line reads are empty: passed over without a step
        const Line line = lineAt(breaks, p, e);
        p = line.next;
        if (line.empty())
            continue;
        std::string_view kept = line.bytes();
        if (headRule) {
            const std::string_view cut = cutHead(kept, *headRule);
            outcome.touched |= headRule->mode != CutMode::String || cut.size() != kept.size();
            kept = cut;
        }
        if (endRule) {
            const std::string_view cut = cutTail(kept, *endRule, settings.encoding);
            outcome.touched |= endRule->mode != CutMode::String || cut.size() != kept.size();
            kept = cut;
        }
        if (kept.size() != line.bytes().size()) {
            // The kept bytes are a part of the line: where they touch the bytes
            // before or after it, they go out with those in one piece.
            const char* const keptEnd = kept.data() + kept.size();
            if (kept.data() == line.begin) {
                append(out, pending, keptEnd);
                pending = line.end;
            } else if (keptEnd == line.end) {
                append(out, pending, line.begin);
                pending = kept.data();
            } else {
                append(out, pending, line.begin);
                out.append(kept);
                pending = line.end;
            }
            outcome.changed = true;
        }
        if (progress && stepAndAsk(progress, index)) {
            outcome.aborted = true;
            ++index;
            break;
        }
    }
    // Left to the caller with what follows it, unless the empty lines are still to go.
    const bool leavesPending = text.leaveTail && !(settings.emptyLines && !outcome.aborted);
    if (!leavesPending)
        append(out, pending, p);
    outcome.rangeDone = outcome.aborted || index > lastVisit || (p >= e && text.atTextEnd);
    outcome.nextIndex = index;

    // Second pass over what the first left: the empty lines squeezed out of out in place.
    if (settings.emptyLines && !outcome.aborted) {
        char* const base = out.data();
        const char* const regionEnd = base + out.size();
        char* w = base + regionBegin;
        const auto keep = [&](const char* from, const char* to) {
            const std::size_t n = static_cast<std::size_t>(to - from);
            if (w != from)
                std::memmove(w, from, n);
            w += n;
        };
        const EmptyLineWalk walk =
            deleteEmptyLines(base + regionBegin, regionEnd, regionFirstIndex, range.last, text, progress, keep);
        keep(walk.stop, regionEnd);
        out.resize(static_cast<std::size_t>(w - base));
        outcome.linesDeleted = walk.linesDeleted;
        if (walk.linesDeleted > 0)
            outcome.touched = outcome.changed = true;
        outcome.aborted = walk.aborted;
        if (text.caretIndex >= 0)
            outcome.caretIndexAfter = text.caretIndex - walk.deletedAboveCaret;
    }
    if (leavesPending)
        outcome.tailLeft = static_cast<std::size_t>(e - pending);
    else if (text.leaveTail)
        outcome.tailLeft = static_cast<std::size_t>(e - p);
    else
        append(out, p, e);
    return outcome;
}

}  // namespace hemlet
