// A run fed with a text piece by piece, for a caller that cannot hold the
// whole text (the batch program): the same engines, the same bytes as one call
// on the whole text, without knowing the line count in advance.
#pragma once

#include <climits>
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
    // Appends to out what the run makes of the rest of the text (possibly
    // empty, its last line possibly without a break); call once, last.
    void finish(std::string_view rest, std::string& out);

    // Some byte of the text differs from the input.
    bool changed() const { return changed_; }

    // Ends the range at lastLine as well: with RangeKind::ToEnd, the lines from
    // caretLine to lastLine that the text has. Call before the first piece.
    void limitTo(long lastLine) { lastLine_ = lastLine; }

private:
    void run(std::string_view bytes, bool atTextEnd, LineRange range, std::string& out);

    std::variant<AdditionSettings, DeletionSettings> settings_;
    RangeKind kind_;
    long caretLine_;
    long nextIndex_ = 0;
    bool rangeDone_ = false;
    bool changed_ = false;
    long lastLine_ = LONG_MAX;
};

}  // namespace hemlet
