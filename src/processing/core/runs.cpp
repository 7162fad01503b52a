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
        std::uint64_t lfBefore = ~std::uint64_t(0), crBefore = ~std::uint64_t(0);
        for (const char* block = q; i <= end - 1 && qe - block >= 64; block += 64) {
            if (qe - block > 4096)
                __builtin_prefetch(block + 4096);
            const std::uint64_t feeds = scan::bytesEqual(block, '\n'), cr = scan::bytesEqual(block, '\r');
            // A line feed right after one, or after a CR right after one.
            const std::uint64_t empties =
                feeds & (scan::shiftedIn(feeds, lfBefore, 1) |
                         (scan::shiftedIn(cr, crBefore, 1) & scan::shiftedIn(feeds, lfBefore, 2)));
            lfBefore = feeds;
            crBefore = cr;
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

// The first pass of a deletion without progress steps, over the lines from p
// that have a break, up to line index lastVisit: each side tested on the
// line's first or last bytes in the loop itself, and only the lines it
// changes copied (with the unchanged ones before them) to out, through the
// appender's cursor. Returns where it stopped; index is the line there,
// pending the first byte not yet copied. A function of its own, so that the
// loop's state stays in registers.
[[gnu::noinline]] const char* cutEveryLine(const char* p, const char* const e, long& index, const long lastVisit,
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
