/*
 * Applies an addition or a deletion to a text that arrives in pieces. Whole lines pass through
 * run() to the shared engines, while a line arriving in parts is worked on by openLine, takePart,
 * holdEnd and release, which hold back the bytes a rule may still take. The next feed or finish
 * first ends such a line through closeLine, then gives the remaining whole lines to run(). Both
 * paths share the line index, the range and the changed flag, so numbering carries on from one to
 * the other.
 */
#include "processing/core/stream_run.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "text/cp932.h"

namespace hemlet {

StreamRun::StreamRun(AdditionSettings settings, RangeKind kind, long caretLine)
    : settings_(std::move(settings)), kind_(kind), caretLine_(caretLine)
{
}

StreamRun::StreamRun(DeletionSettings settings, RangeKind kind, long caretLine)
    : settings_(std::move(settings)), kind_(kind), caretLine_(caretLine)
{
}

void StreamRun::feed(std::string_view lines, std::string& out)
{
    const std::size_t tail = feedLeavingTail(lines, out);
    out.append(lines.substr(lines.size() - tail));
}

std::size_t StreamRun::feedLeavingTail(std::string_view lines, std::string& out)
{
    // The open line must end first: closeLine moves nextIndex_ past it, and the slice for the
    // remaining lines starts from that index.
    if (open_)
        lines.remove_prefix(closeLine(lines, out));
    if (lines.empty())
        return 0;
    // Until the end is seen, a range that runs to the last line runs on.
    LineRange range = rangeFor(kind_, LONG_MAX, caretLine_);
    range.last = std::min(range.last, lastLine_);
    return run(lines, false, range, out, true);
}

void StreamRun::finish(std::string_view rest, std::string& out)
{
    if (open_)
        rest.remove_prefix(closeLine(rest, out));
    // The real line count is known only now: lines already taken plus those in rest, a last one
    // without a break included. With nextIndex_ at 10, "a\nb" gives 12.
    long lineCount = nextIndex_;
    for (const char *p = rest.data(), *e = p + rest.size(); p < e; ++lineCount) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        p = nl ? static_cast<const char*>(nl) + 1 : e;
    }
    LineRange range = rangeFor(kind_, lineCount, caretLine_);
    range.last = std::min(range.last, lastLine_);
    run(rest, true, range, out, false);
}

std::size_t StreamRun::run(std::string_view bytes, bool atTextEnd, LineRange range, std::string& out, bool leaveTail)
{
    // Past the range, bytes pass through unchanged and nextIndex_ stays put here; openLine tests
    // rangeDone_ as well, so the index no longer decides anything.
    if (rangeDone_) {
        if (leaveTail)
            return bytes.size();
        out.append(bytes);
        return 0;
    }
    // Every piece so far ended with a line break, so a new last line may follow them.
    const LineSlice slice{bytes, nextIndex_, atTextEnd, openBefore_, -1, leaveTail};
    const RunOutcome outcome = std::visit(
        [&](const auto& s) {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, AdditionSettings>)
                return runAddition(slice, range, s, out);
            else
                return runDeletion(slice, range, s, out);
        },
        settings_);
    changed_ |= outcome.changed;
    rangeDone_ = outcome.rangeDone;
    nextIndex_ = outcome.nextIndex;
    return outcome.tailLeft;
}

void StreamRun::feedPart(std::string_view part, std::string& out)
{
    // An empty part must not open a line, or an addition would write its head for a line that may
    // not exist.
    if (part.empty())
        return;
    if (!open_)
        openLine(out);
    takePart(part, out);
}

void StreamRun::openLine(std::string& out)
{
    OpenLine line;
    LineRange range = rangeFor(kind_, LONG_MAX, caretLine_);
    range.last = std::min(range.last, lastLine_);
    line.inRange = !rangeDone_ && !range.empty() && nextIndex_ >= range.first - 1 && nextIndex_ <= range.last - 1;
    if (const auto* add = std::get_if<AdditionSettings>(&settings_)) {
        // Skipping a string already present means comparing before writing: the head waits for its
        // first bytes, the end for the last ones. Otherwise the head can go out at once.
        if (line.inRange && add->skipPresent) {
            line.headWant = add->head.size();
            line.holdMax = add->end.size();
        } else if (line.inRange && !add->head.empty()) {
            out.append(add->head);
            changed_ = true;
        }
    } else if (line.inRange) {
        const auto& del = std::get<DeletionSettings>(settings_);
        // A negative count becomes 0 before the cast; as an unsigned size it would swallow the
        // whole line.
        const auto countOf = [](const CutRule& rule) { return static_cast<std::size_t>(std::max(rule.count, 0)); };
        if (const auto& head = del.head) {
            switch (head->mode) {
            case CutMode::Blanks: line.headBlanks = true; break;
            case CutMode::Bytes: line.headSkip = countOf(*head); break;
            case CutMode::String: line.headWant = head->text.size(); break;
            }
        }
        if (const auto& end = del.end) {
            switch (end->mode) {
            case CutMode::Blanks: line.holdBlanks = true; break;
            case CutMode::Bytes: line.holdMax = countOf(*end); break;
            case CutMode::String: line.holdMax = end->text.size(); break;
            }
        }
    }
    open_ = std::move(line);
}

void StreamRun::takePart(std::string_view part, std::string& out)
{
    OpenLine& line = *open_;
    if (line.headBlanks) {
        std::size_t k = 0;
        while (k < part.size() && isBlank(static_cast<unsigned char>(part[k])))
            ++k;
        changed_ |= k > 0;
        part.remove_prefix(k);
        // A part made only of blanks leaves the flag set, so the blanks at the start of the next
        // part come off too.
        if (!part.empty())
            line.headBlanks = false;
    }
    // The count runs across parts: with 5 to skip, "abc" leaves 2, then "defg" loses "de" and "fg"
    // goes on.
    if (line.headSkip > 0) {
        const std::size_t k = std::min(line.headSkip, part.size());
        changed_ |= k > 0;
        line.headSkip -= k;
        part.remove_prefix(k);
    }
    if (line.headWant > 0) {
        const std::size_t k = std::min(line.headWant - line.head.size(), part.size());
        line.head.append(part.substr(0, k));
        part.remove_prefix(k);
        if (line.head.size() < line.headWant)
            return;
        // The collected bytes are settled before the rest of the part reaches holdEnd, which keeps
        // the line's bytes in order.
        decideHead(out);
    }
    holdEnd(part, out);
}

// The head's string is decided on the line's first bytes, or on all of a line shorter than it.
void StreamRun::decideHead(std::string& out)
{
    OpenLine& line = *open_;
    std::string head = std::move(line.head);
    line.head.clear();
    // Zero marks the head as decided, so closeLine does not decide it again.
    line.headWant = 0;
    if (const auto* add = std::get_if<AdditionSettings>(&settings_)) {
        if (!beginsWith(head, add->head)) {
            out.append(add->head);
            changed_ = true;
        }
    } else if (beginsWith(head, std::get<DeletionSettings>(settings_).head->text)) {
        changed_ = true;
        return;
    }
    // Head bytes that stay can still belong to the line's end, so they go through holdEnd rather
    // than straight out.
    holdEnd(head, out);
}

void StreamRun::holdEnd(std::string_view bytes, std::string& out)
{
    OpenLine& line = *open_;
    if (bytes.empty())
        return;
    if (line.holdBlanks) {
        std::size_t k = bytes.size();
        while (k > 0 && isBlank(static_cast<unsigned char>(bytes[k - 1])))
            --k;
        // Only blanks so far: they may be the line's end or its middle. After "x  " two blanks
        // wait; a following " y" sends them out with it.
        if (k == 0) {
            line.held.append(bytes);
            return;
        }
        release(line.held, out);
        release(bytes.substr(0, k), out);
        line.held.assign(bytes.substr(k));
    } else if (line.holdMax > 0) {
        // The new bytes alone fill the hold, so everything older goes out. With holdMax 3 and "ab"
        // held, "cdef" releases "ab" and "c" and holds "def".
        if (bytes.size() >= line.holdMax) {
            release(line.held, out);
            release(bytes.substr(0, bytes.size() - line.holdMax), out);
            line.held.assign(bytes.substr(bytes.size() - line.holdMax));
            return;
        }
        line.held.append(bytes);
        if (line.held.size() > line.holdMax) {
            const std::size_t k = line.held.size() - line.holdMax;
            release(std::string_view(line.held).substr(0, k), out);
            line.held.erase(0, k);
        }
    } else {
        release(bytes, out);
    }
}

void StreamRun::release(std::string_view bytes, std::string& out)
{
    // Returning early leaves released false, which is how closeLine recognises a line with nothing
    // kept.
    if (bytes.empty())
        return;
    OpenLine& line = *open_;
    // A line cut down to a CR before a lone LF is an empty line with a CR LF
    // break when the empty lines are looked for: that CR waits for the verdict.
    if (!line.released && bytes == "\r") {
        line.lateCr = true;
    } else {
        if (line.lateCr)
            out += '\r';
        line.lateCr = false;
        out.append(bytes);
    }
    line.released = true;
    // What a boundary test at the end of the line looks at before the bytes still held.
    line.openLead = cp932::endsWithOpenLead(bytes, line.openLead);
    // A UTF-8 sequence has at most four bytes, so three before the held ones are enough to find
    // where a character starts.
    line.lastOut.append(bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 3)));
    if (line.lastOut.size() > 3)
        line.lastOut.erase(0, line.lastOut.size() - 3);
}

bool StreamRun::keptEndsWith(const std::string& s) const
{
    const OpenLine& line = *open_;
    const TextEncoding encoding = std::visit([](const auto& settings) { return settings.encoding; }, settings_);
    // The rule itself decides, on the held bytes behind what of the bytes out
    // can change its answer: a lead byte left open, or the last bytes of a
    // UTF-8 sequence.
    std::string tail;
    if (encoding == TextEncoding::Utf8)
        tail = line.lastOut;
    else if (line.openLead)
        tail = "\x81";
    tail += line.held;
    return endsWith(tail, s, encoding);
}

std::size_t StreamRun::closeLine(std::string_view bytes, std::string& out)
{
    const char* nl = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    std::size_t lineEnd = nl ? static_cast<std::size_t>(nl - bytes.data()) : bytes.size();
    const std::size_t taken = nl ? lineEnd + 1 : bytes.size();
    // The CR of a CR LF belongs to the break: "ab\r\n" gives the content "ab" and takes 4 bytes.
    // Without an LF, a CR stays content.
    if (nl && lineEnd > 0 && bytes[lineEnd - 1] == '\r')
        --lineEnd;
    takePart(bytes.substr(0, lineEnd), out);
    OpenLine& line = *open_;
    // A line shorter than the head's string is still waiting; it is decided before the end is
    // tested, since its bytes may land in held.
    if (line.headWant > 0)
        decideHead(out);
    bool deleted = false;
    if (const auto* add = std::get_if<AdditionSettings>(&settings_)) {
        // Tested before the release, which copies held into lastOut without emptying it;
        // afterwards the same bytes would be looked at twice.
        const bool addsEnd = line.inRange && !add->end.empty() && (!add->skipPresent || !keptEndsWith(add->end));
        release(line.held, out);
        // An addition deletes no line, so a waiting CR is content and must go out ahead of the end
        // string.
        if (line.lateCr)
            out += '\r';
        line.lateCr = false;
        if (addsEnd) {
            out.append(add->end);
            changed_ = true;
        }
    } else {
        const auto& del = std::get<DeletionSettings>(settings_);
        const bool endString = del.end && del.end->mode == CutMode::String;
        // A string is cut only if the hold is full and matches. For blanks or a count, whatever is
        // held is the cut, so a 3-byte line loses everything to a count of 5.
        if (endString && !(line.held.size() == line.holdMax && keptEndsWith(del.end->text)))
            release(line.held, out);
        else
            changed_ |= !line.held.empty();
        // A line that the cuts left empty goes with its break.
        const bool lf = bytes.substr(lineEnd, taken - lineEnd) == "\n";
        deleted = line.inRange && del.emptyLines && (!line.released || (line.lateCr && lf));
        changed_ |= deleted;
    }
    if (!deleted && line.lateCr)
        out += '\r';
    if (!deleted)
        out.append(bytes.substr(lineEnd, taken - lineEnd));
    // Only the text's last line lacks a break. finish still calls run() afterwards, and the slice
    // must say that no new line starts there.
    if (!nl)
        openBefore_ = false;
    // The index counts lines taken in, so a deleted line moves it too.
    ++nextIndex_;
    open_.reset();
    return taken;
}

}  // namespace hemlet
