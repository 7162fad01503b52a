// A run fed with a text piece by piece, for a caller that cannot hold the
// whole text (the batch program): the same engines, the same bytes as one call
// on the whole text, without knowing the line count in advance.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "processing/core/runs.h"

namespace hemlet {

class StreamRun {
public:
    // caretLine plays its part in the range rule (ignored for RangeKind::All);
    // it may lie far past the end of the text.
    StreamRun(AdditionSettings settings, RangeKind kind, long caretLine);
    StreamRun(DeletionSettings settings, RangeKind kind, long caretLine);

    // Appends to out what the run makes of lines, which must end with a line break.
    void feed(std::string_view lines, std::string& out);
    // The same, except for the last bytes of lines that the run leaves as they
    // are: it returns how many, and the caller takes them from lines itself.
    std::size_t feedLeavingTail(std::string_view lines, std::string& out);
    // Appends to out what the run makes of the rest of the text (possibly
    // empty, its last line possibly without a break); call once, last.
    void finish(std::string_view rest, std::string& out);

    // Appends to out what the run makes so far of a part of a line too long
    // to hold whole: part has no line break and does not end with CR (which
    // may begin one); the line goes on in the next call. Only the bytes that
    // the rules still need are held, so memory does not grow with the line,
    // except for an end deletion of a count of bytes or of a run of blanks,
    // which holds what it may take.
    void feedPart(std::string_view part, std::string& out);

    // Some byte of the text differs from the input.
    bool changed() const { return changed_; }

    // Ends the range at lastLine as well: with RangeKind::ToEnd, the lines from
    // caretLine to lastLine that the text has. Call before the first piece.
    void limitTo(long lastLine) { lastLine_ = lastLine; }

private:
    // The line fed in parts so far: what of it waits until enough is seen.
    struct OpenLine {
        bool inRange = false;
        bool headBlanks = false;   // blanks still come off the head
        std::size_t headSkip = 0;  // bytes still to come off the head
        std::size_t headWant = 0;  // the head's string: bytes to see before deciding
        std::string head;          // the line's first bytes while headWant is unmet
        bool holdBlanks = false;   // the end's blanks: held holds the current run of them
        std::size_t holdMax = 0;   // the end's count or string: held holds the last bytes
        std::string held;
        bool released = false;  // a byte of the line was kept
        bool lateCr = false;    // the one byte kept so far is a CR, not yet in out
        // Code page 932: the bytes out end with a lead byte still open (cp932::endsWithOpenLead).
        bool openLead = false;
        std::string lastOut;  // UTF-8: the last three bytes out at most
    };

    void openLine(std::string& out);
    void takePart(std::string_view part, std::string& out);
    void decideHead(std::string& out);
    void holdEnd(std::string_view bytes, std::string& out);
    void release(std::string_view bytes, std::string& out);
    // Whether the line's kept bytes end with s on a character boundary.
    bool keptEndsWith(const std::string& s) const;
    // Ends the open line with what is left of it and its break; returns how
    // much of bytes that took (all when no line break follows).
    std::size_t closeLine(std::string_view bytes, std::string& out);
    // Returns how many of the last bytes it left out of out when leaveTail is set.
    std::size_t run(std::string_view bytes, bool atTextEnd, LineRange range, std::string& out, bool leaveTail);

    std::variant<AdditionSettings, DeletionSettings> settings_;
    RangeKind kind_;
    long caretLine_;
    long nextIndex_ = 0;
    bool rangeDone_ = false;
    bool changed_ = false;
    long lastLine_ = LONG_MAX;
    std::optional<OpenLine> open_;
    bool openBefore_ = true;  // the text so far is empty or ends with a line break
};

}  // namespace hemlet
