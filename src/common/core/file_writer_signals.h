// The clean-up when a signal ends a program in the middle of its writes,
// however many threads are writing.
//
// cleanUpOnSignals() blocks SIGINT, SIGTERM and SIGHUP in the calling thread,
// and so in every thread started after it, and takes them in a thread of its
// own (sigwait). SIGPIPE, which the system sends to the thread whose write
// found no reader, is handed over to that thread. There each write under way
// is stopped at a safe point, between two of its changes, and undone: a work
// file goes; a file rewritten in place gets its old bytes back from its
// journal, and the journal goes; a journal whose bytes cannot be put back
// stays, and the next run that opens the file rolls it back. Then the signal
// acts as if it had never been caught: the program ends of it (exit status
// 128 + the signal). A signal ignored from the start (nohup) stays ignored.
#pragma once

#include <functional>
#include <mutex>

namespace hemlet::files {

// Call before any other thread is started.
void cleanUpOnSignals();

// One write under way, as the clean-up sees it: the writer holds mutex()
// whenever it changes its file or its work files, and whatever undo reads, so
// that undo can always undo the write as far as it has gone. The clean-up takes the mutex, runs
// undo and never gives the mutex back, so the writer stops for good at its
// next change. Neither holds the mutex while it makes or ends a guard.
class WriteGuard {
public:
    // undo is run by the clean-up with the mutex held; nothing when empty.
    explicit WriteGuard(std::function<void()> undo = {});
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

    std::mutex& mutex() { return mutex_; }
    void undo() const
    {
        if (undo_)
            undo_();
    }

private:
    std::mutex mutex_;
    const std::function<void()> undo_;
};

// What the clean-up does before the signal ends the program: every write
// under way undone, and no write begun or ended from then on.
void undoWritesUnderWay();

}  // namespace hemlet::files
