// The points of a write where a test may fail it or stop the process: every
// part of the writer (the writer, its backup) passes through them.
#pragma once

namespace hemlet::files {

enum class WriteStep {
    Created,         // the new file or the journal of the old bytes has just been made
    JournalWritten,  // in place: the journal holds the old bytes, on the disk
    Reserved,        // room is about to be reserved for the new bytes
    Piece,           // a piece is about to be written
    Truncated,       // the file is about to be cut to its new length
    Synced,          // the new bytes are about to be flushed to the disk
    Renamed,         // the new file is about to take the old one's name
    JournalRemoved,  // in place: the journal is about to go
    Restored,        // in place, after a failure: the old bytes are about to go back
};

// Test seam: called at every step of every write; a nonzero errno value fails
// the step as if the system had returned it. Null by default.
using StepHook = int (*)(WriteStep step);
void setStepHookForTesting(StepHook hook);

// The writer's call at each step: 0, or the errno value the hook asks for.
int reachStep(WriteStep step);

}  // namespace hemlet::files
