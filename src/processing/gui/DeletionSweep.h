// The deletion run's two passes over its range, a window at a time, giving
// what the engine gives when it runs them on the whole text one after the
// other: the head and end deletions, then the empty lines.
#pragma once

#include "processing/core/line_rules.h"
#include "processing/core/run_range.h"
#include "processing/core/runs.h"
#include "processing/gui/WindowSweep.h"

namespace hemlet {

// Runs the passes the settings ask for; caretIndex is the caret's line before them.
Passes deletionPasses(WindowSweep& windows, LineRange range, const DeletionSettings& settings, long caretIndex,
                      ProgressSink* progress);

}  // namespace hemlet
