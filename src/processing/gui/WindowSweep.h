// A run's passes over its range a window of lines at a time: each window
// leaves the editor (EditorWindows), goes through an engine of the core, and
// comes back where it changed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "common/gui/TextEditor.h"
#include "processing/core/run_range.h"
#include "processing/core/runs.h"
#include "processing/gui/EditorWindows.h"

namespace hemlet {

// What the passes of a run did.
struct Passes {
    bool changed = false;
    bool touched = false;
    bool aborted = false;
    bool refused = false;  // the result would pass the length limit: nothing went back
    long caretIndexAfter = -1;
};

// An engine over one slice: engine(slice, out, progress, utf8), utf8 telling
// that the slice is the editor's own UTF-8.
using WindowEngine =
    std::function<RunOutcome(const LineSlice& slice, std::string& out, ProgressSink* progress, bool utf8)>;

class WindowSweep {
public:
    // Windows of about `windowBytes` of UTF-8.
    WindowSweep(TextEditor& editor, std::size_t windowBytes)
        : editor_(editor), windows_(editor), windowBytes_(windowBytes)
    {
    }

    // One pass of an engine over the range, window by window. caretIndex is
    // the caret's line when the pass begins, passes.caretIndexAfter moves as
    // the engine moves it.
    void sweep(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes, Utf8Use use,
               const WindowEngine& engine);

    // Takes the window of lines from `first` (a number from 1, as the text now
    // stands) to `last` or the window size, as the editor's UTF-8 where `use`
    // allows. Its slice numbers lines as they were when the pass began,
    // `deleted` lines ago, and names the caret's line `caretIndex`.
    LineSlice take(long first, long last, long deleted, long caretIndex, Utf8Use use);
    // The window last taken.
    const TakenLines& window() const { return window_; }
    // Puts the window back as the engines changed it.
    void putBack(std::string_view changed) { windows_.putWindowBack(window_, changed); }
    TextEditor& editor() const { return editor_; }

private:
    TextEditor& editor_;
    EditorWindows windows_;
    std::size_t windowBytes_;
    TakenLines window_;
};

}  // namespace hemlet
