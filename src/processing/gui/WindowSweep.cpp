#include "processing/gui/WindowSweep.h"

#include <optional>

#include "common/gui/ErrorBox.h"
#include "processing/gui/UnencodableNotice.h"

namespace hemlet {

namespace {

// A pass that deletes lines goes through its windows with line indexes as
// they were when it began; the dialog is told them as the text now stands.
class ShiftedProgress final : public ProgressSink {
public:
    ShiftedProgress(ProgressSink& sink, long shift) : sink_(sink), shift_(shift) {}
    void step(long index) override { sink_.step(index - shift_); }
    bool abortRequested() override { return sink_.abortRequested(); }

private:
    ProgressSink& sink_;
    long shift_;
};

}  // namespace

LineSlice WindowSweep::take(long first, long last, long deleted, long caretIndex, Utf8Use use)
{
    windows_.takeWindow(first, last, windowBytes_, use, window_);
    // The range was read for such characters before the run began.
    if (const auto bad = window_.unencodable)
        throw HemletError(unencodableText(placeOf(editor_, *bad), bad->codePoint));
    LineSlice slice = window_.slice();
    slice.firstIndex = window_.firstIndex + deleted;
    slice.caretIndex = caretIndex;
    return slice;
}

void WindowSweep::sweep(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes, Utf8Use use,
                        const WindowEngine& engine)
{
    // Room for a window twice its size made at once: grown by the engines
    // step by step, the buffer would leave each smaller one behind.
    std::string out;
    out.reserve(2 * windowBytes_ + (std::size_t(64) << 10));
    long next = range.first;  // the number (from 1) of the next window's first line, as the text now stands
    long deleted = 0;         // lines the pass has deleted so far
    for (;;) {
        const LineSlice slice = take(next, range.last - deleted, deleted, caretIndex, use);
        std::optional<ShiftedProgress> shifted;
        if (progress)
            shifted.emplace(*progress, deleted);
        out.clear();
        const RunOutcome outcome = engine(slice, out, shifted ? &*shifted : nullptr, window_.utf8);
        if (outcome.changed) {
            putBack(out);
            passes.changed = true;
        }
        passes.touched |= outcome.touched;
        passes.caretIndexAfter -= caretIndex - outcome.caretIndexAfter;
        deleted += outcome.linesDeleted;
        if (outcome.aborted) {
            passes.aborted = true;
            return;
        }
        if (outcome.rangeDone || window_.atTextEnd || outcome.nextIndex <= slice.firstIndex)
            return;
        next = outcome.nextIndex - deleted + 1;
    }
}

}  // namespace hemlet
