#include "processing/gui/DeletionSweep.h"

#include <string>
#include <string_view>
#include <vector>

namespace hemlet {

namespace {

// The empty-line pass of one window, its steps and deletions kept for later.
class WaitingSteps final : public ProgressSink {
public:
    // A deleted line: its index before the pass, whether its break is CR LF,
    // and how many of the pass's steps came before it.
    struct Deleted {
        long index;
        bool crLf;
        std::size_t stepsBefore;
    };
    // Steps go up one line at a time between deletions: kept as runs.
    struct Run {
        long first;
        long count;
    };

    // The window's lines as the first pass left them, the first of them at
    // `firstIndex`; `shift`: lines deleted in the windows before.
    void startWindow(std::string_view lines, long firstIndex, long shift)
    {
        lines_ = lines;
        cursor_ = 0;
        cursorIndex_ = firstIndex;
        shift_ = shift;
    }
    void step(long index) override
    {
        index -= shift_;
        if (!runs.empty() && runs.back().first + runs.back().count == index)
            ++runs.back().count;
        else
            runs.push_back({index, 1});
        ++steps_;
    }
    bool abortRequested() override { return false; }
    void lineDeleted(long index) override
    {
        // Lines are deleted first to last: the cursor only moves on.
        while (cursorIndex_ < index) {
            cursor_ = lines_.find('\n', cursor_) + 1;
            ++cursorIndex_;
        }
        deleted.push_back({index, lines_.compare(cursor_, 2, "\r\n") == 0, steps_});
    }

    std::vector<Run> runs;
    std::vector<Deleted> deleted;

private:
    std::string_view lines_;
    std::size_t cursor_ = 0;
    long cursorIndex_ = 0;
    long shift_ = 0;
    std::size_t steps_ = 0;
};

// Puts back the empty lines deleted from the `kept`-th on, last first.
void restoreDeleted(TextEditor& editor, WaitingSteps& waiting, std::size_t kept)
{
    const TextEditor::ProgramEdit edit(editor);
    for (std::size_t i = waiting.deleted.size(); i-- > kept;) {
        const WaitingSteps::Deleted& d = waiting.deleted[i];
        const qint64 at = editor.lineStartPosition(d.index - long(i));
        editor.replaceUtf8(at, at, d.crLf ? "\r\n" : "\n");
    }
    waiting.deleted.resize(kept);
}

// Both passes in one sweep, each window going through the editor once: the
// empty-line pass's steps wait, in order, until the first pass is over
// everywhere, as they would after a first pass over the whole text; a stop
// puts back the empty lines deleted after it.
void sweepBoth(WindowSweep& windows, LineRange range, long caretIndex, ProgressSink* progress, Passes& passes,
               Utf8Use use, const DeletionSettings& heads, const DeletionSettings& empties)
{
    WaitingSteps waiting;
    std::string first, out;
    long next = range.first;
    long deleted = 0;
    // Whether the first pass changed a line: the empty lines deleted ahead
    // change the text only if their steps are kept.
    bool headsChanged = false;
    for (;;) {
        const LineSlice slice = windows.take(next, range.last - deleted, deleted, caretIndex, use);
        const TakenLines& window = windows.window();
        first.clear();
        const RunOutcome heading = runDeletion(slice, range, heads, first, progress);
        passes.touched |= heading.touched;
        headsChanged |= heading.changed;
        if (heading.aborted) {
            // A stop in the first pass: no empty line goes, here or before.
            if (heading.changed)
                windows.putBack(first);
            restoreDeleted(windows.editor(), waiting, 0);
            passes.changed = headsChanged;
            passes.aborted = true;
            return;
        }
        LineSlice left = slice;
        left.bytes = heading.changed ? std::string_view(first) : std::string_view(window.bytes);
        waiting.startWindow(left.bytes, left.firstIndex, deleted);
        out.clear();
        const RunOutcome emptied = runDeletion(left, range, empties, out, &waiting);
        if (heading.changed || emptied.changed)
            windows.putBack(out);
        deleted += emptied.linesDeleted;
        if (heading.rangeDone || window.atTextEnd || heading.nextIndex <= slice.firstIndex)
            break;
        next = heading.nextIndex - deleted + 1;
    }

    // The empty-line pass's steps, now that the first pass is over: it asks
    // before deleting anything, then after every step.
    std::size_t kept = waiting.deleted.size();
    if (progress) {
        bool stopped = progress->abortRequested();
        std::size_t steps = 0;
        for (auto run = waiting.runs.begin(); !stopped && run != waiting.runs.end(); ++run) {
            for (long i = 0; i < run->count; ++i) {
                progress->step(run->first + i);
                ++steps;
                if (progress->abortRequested()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (stopped) {
            kept = 0;
            while (kept < waiting.deleted.size() && waiting.deleted[kept].stepsBefore < steps)
                ++kept;
            restoreDeleted(windows.editor(), waiting, kept);
            passes.aborted = true;
        }
    }
    long aboveCaret = 0;
    for (const WaitingSteps::Deleted& d : waiting.deleted)
        aboveCaret += d.index < caretIndex ? 1 : 0;
    passes.caretIndexAfter = caretIndex - aboveCaret;
    passes.changed = headsChanged || kept > 0;
    if (kept > 0)
        passes.touched = true;
}

}  // namespace

Passes deletionPasses(WindowSweep& windows, LineRange range, const DeletionSettings& settings, long caretIndex,
                      ProgressSink* progress)
{
    // The two passes go through the text one after the other, as the engine
    // runs them on a whole text: a stop in the first deletes no empty line.
    DeletionSettings heads = settings;
    heads.emptyLines = false;
    DeletionSettings empties;
    empties.emptyLines = settings.emptyLines;
    empties.encoding = settings.encoding;
    const Utf8Use headsUse = utf8UseOf(heads);
    const Utf8Use emptiesUse = utf8UseOf(empties);

    Passes passes;
    passes.caretIndexAfter = caretIndex;
    const bool firstPass = heads.head || heads.end;
    if (firstPass && empties.emptyLines) {
        sweepBoth(windows, range, caretIndex, progress, passes, headsUse, heads, empties);
        return passes;
    }
    if (firstPass)
        windows.sweep(range, caretIndex, progress, passes, headsUse,
                      [&](const LineSlice& slice, std::string& out, ProgressSink* sink, bool) {
                          return runDeletion(slice, range, heads, out, sink);
                      });
    if (empties.emptyLines && !passes.aborted)
        windows.sweep(range, passes.caretIndexAfter, progress, passes, emptiesUse,
                      [&](const LineSlice& slice, std::string& out, ProgressSink* sink, bool) {
                          return runDeletion(slice, range, empties, out, sink);
                      });
    return passes;
}

}  // namespace hemlet
