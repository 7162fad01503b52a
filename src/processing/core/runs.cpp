#include "processing/core/runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Finds the line breaks of a buffer in order. On lines of a few dozen bytes
// a library call per line costs more than the search itself: this compares
// 64 bytes at once and keeps what it found for the lines that follow.
class BreakFinder {
public:
    explicit BreakFinder(const char* end) : end_(end) {}

    // The first LF in [p, end), or null. Each call's p is at or after the last one's.
    const char* next(const char* p)
    {
#if defined(__SSE2__)
        const char* block = p;
        if (block_ && p < block_ + 64) {
            const unsigned skip = static_cast<unsigned>(p - block_);
            if (const std::uint64_t left = breaks_ >> skip << skip)
                return block_ + __builtin_ctzll(left);
            block = block_ + 64;
        }
        for (; end_ - block >= 64; block += 64) {
            // A text in pages scattered over memory defeats the processor's own
            // look-ahead at every page boundary: ask a page ahead.
            if (end_ - block > 4096)
                __builtin_prefetch(block + 4096);
            if (const std::uint64_t found = lineFeeds(block)) {
                block_ = block;
                breaks_ = found;
                return block + __builtin_ctzll(found);
            }
        }
        block_ = nullptr;
        p = block;
#endif
        return static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end_ - p)));
    }

private:
#if defined(__SSE2__)
    // One bit for each byte of the 64 at p that is an LF.
    static std::uint64_t lineFeeds(const char* p)
    {
        const __m128i lf = _mm_set1_epi8('\n');
        const auto bits = [&](int at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
        };
        return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
    }

    const char* block_ = nullptr;  // 64 bytes whose LFs are in breaks_
    std::uint64_t breaks_ = 0;
#endif
    const char* end_;
};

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
// out has its true size again once finish() is called.
class Appender {
public:
    explicit Appender(std::string& out) : out_(out), used_(out.size()) {}

    // Makes room for n more bytes; put() then takes up to n of them.
    void room(std::size_t n)
    {
        if (out_.size() - used_ < n)
            out_.resize(used_ + std::max<std::size_t>(n, 64 << 10));
    }
    void put(const char* from, const char* to)
    {
        const std::size_t n = static_cast<std::size_t>(to - from);
        char* w = out_.data() + used_;
        if (n <= 8) {
            for (std::size_t i = 0; i < n; ++i)
                w[i] = from[i];
        } else {
            std::memcpy(w, from, n);
        }
        used_ += n;
    }
    void put(std::string_view s) { put(s.data(), s.data() + s.size()); }
    void add(const char* from, const char* to)
    {
        room(static_cast<std::size_t>(to - from));
        put(from, to);
    }
    void finish() { out_.resize(used_); }

private:
    std::string& out_;
    std::size_t used_;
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
    const std::string endCrLf = settings.end + "\r\n", endLf = settings.end + "\n";
    BreakFinder breaks(e);
    for (; index <= lastVisit && !range.empty(); ++index) {
        if (p < e) {
            const Line line = lineAt(breaks, p, e);
            p = line.next;
            if (p == e)
                lineCount = index + 1;
            if (settings.skipEmpty && line.empty())
                continue;
            const AddSides due = dueSides(line.bytes(), settings);
            outcome.touched |= due.head || due.end;
            const bool addsHead = due.head && !settings.head.empty();
            const bool addsEnd = due.end && !settings.end.empty();
            if (addsHead || addsEnd) {
                to.room(static_cast<std::size_t>(line.next - pending) + settings.head.size() + settings.end.size());
                to.put(pending, line.begin);
                if (addsHead)
                    to.put(settings.head);
                to.put(line.begin, line.end);
                pending = line.end;
                if (addsEnd) {
                    // The end and the line break after it go out as one piece.
                    const std::size_t breakSize = static_cast<std::size_t>(line.next - line.end);
                    to.put(breakSize == 2 ? endCrLf : breakSize == 1 ? endLf : std::string_view(settings.end));
                    pending = line.next;
                }
                outcome.changed = true;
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
                outcome.touched |= due.head || due.end;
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
                    outcome.changed = true;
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
    to.add(pending, e);
    to.finish();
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
        // Only the empty lines: straight from the text into out.
        const EmptyLineWalk walk = deleteEmptyLines(p, e, index, range.last, text, progress,
                                                    [&](const char* from, const char* to) { append(out, from, to); });
        append(out, walk.stop, e);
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
    append(out, p, e);
    return outcome;
}

}  // namespace hemlet
