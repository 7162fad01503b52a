// The line loops of the addition and deletion runs, over code page 932 bytes.
//
// The desktop program takes the lines of the range out of its editor a
// window of a few megabytes at a time, lets an engine walk each window, and
// puts back the lines that changed; the batch program feeds a file through
// the same engines piece by piece.
//
// Lines: a line ends at LF, and a CR right before that LF belongs to the line
// break (so CR LF and lone LF texts both work, each line keeping its own
// break). A line break at the very end of the text starts no further line.
//
// From the desktop, in outline (processing/gui/WindowSweep):
//   LineRange range = rangeFor(kind, lineCount, CaretLineNumber);
//   begin = start of line range.first - 1 (the text's end when past it);
//   repeat:
//     end = start of line range.last, of the line after the window's size, or the text's end;
//     LineSlice slice{cp932 bytes of [begin, end), index of the line at begin, end == text end,
//                     begin == 0 || the byte before begin is LF, caret's line index};
//     std::string out;
//     RunOutcome o = runAddition(slice, range, settings, out, &progress);
//     if (o.changed) put back the lines of [begin, end) that differ in out;
//     until o.rangeDone or end is the text's end; begin = start of line o.nextIndex;
//   the modified flag follows o.touched; the caret goes to line o.caretIndexAfter.
#pragma once

#include <string>
#include <string_view>

#include "processing/core/line_rules.h"
#include "processing/core/run_range.h"

namespace hemlet {

// Where a run reports its progress and asks whether to stop. step() comes for
// every index that gets a progress step, then abortRequested(); answering true
// ends the loop after the line just finished.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void step(long index) = 0;
    virtual bool abortRequested() = 0;
    // The empty-line pass deletes the line of this index (as the lines stood
    // before the pass), just before that line's step.
    virtual void lineDeleted(long index) { (void)index; }
};

// The text a run works on: whole lines, each with its line break (the text's
// last line may have none), starting with the line of index firstIndex.
// The desktop passes the lines first - 1 to last - 1 of the range with their
// breaks (to the end of the text when the range reaches the last line); lines
// of bytes outside the range are copied unchanged, so a whole text works too.
struct LineSlice {
    std::string_view bytes;
    long firstIndex = 0;
    // Nothing of the text follows bytes: indexes after its lines are past the
    // last line, where reading gives an empty line.
    bool atTextEnd = true;
    // The text before bytes is empty or ends with a line break. Only needed
    // when bytes is empty and at the text end: whether the index just past the
    // last line may take a new last line.
    bool openBefore = true;
    // A line whose index after the run the caller wants back (the caret's), or -1.
    long caretIndex = -1;
    // The caller takes the unchanged bytes at the slice's end from the slice
    // itself (RunOutcome::tailLeft), so that the run need not copy them.
    bool leaveTail = false;
};

struct RunOutcome {
    bool changed = false;       // the bytes differ from the slice's
    bool touched = false;       // a line was replaced or deleted: what sets the modified flag
    bool aborted = false;       // the progress sink asked to stop
    long linesDeleted = 0;      // by the empty-line pass
    long linesAppended = 0;     // 1 when a new last line was put past the text's end
    long caretIndexAfter = -1;  // caretIndex moved up by the lines deleted above it (-1 when none was given)
    // For a caller feeding the text in pieces: whether the range ended inside
    // this slice, and otherwise the index of the line that follows the slice.
    bool rangeDone = false;
    long nextIndex = 0;
    // With LineSlice::leaveTail: how many of the slice's last bytes, unchanged,
    // were not appended to out.
    std::size_t tailLeft = 0;
};

// Appends to out the slice's bytes as the run leaves them: the lines of the
// range changed, all others and every line break unchanged, plus a new last
// line when the range fills the empty place past a text that ends with a line
// break. Without a progress sink there are no steps and no abort.
RunOutcome runAddition(const LineSlice& text, LineRange range, const AdditionSettings& settings, std::string& out,
                       ProgressSink* progress = nullptr);

// As runAddition: first the head and end deletions line by line, then, when
// settings.emptyLines is on and the first pass was not stopped, the deletion
// of the lines of the range that are empty. A deleted line takes its line break
// with it; the text's last line, having none, leaves the break before it.
RunOutcome runDeletion(const LineSlice& text, LineRange range, const DeletionSettings& settings, std::string& out,
                       ProgressSink* progress = nullptr);

}  // namespace hemlet
