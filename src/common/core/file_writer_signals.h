// The clean-up after a signal: the writes under way are each guarded by an
// entry in static memory, which the handler reads without allocating.
#pragma once

#include <csignal>
#include <string>
#include <sys/stat.h>

namespace hemlet::files {

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE, removes the new files of the writes
// under way and puts old bytes back where a file was being rewritten in place
// (a copy that cannot be put back stays), then lets the signal do what it
// would have done. A signal already ignored stays ignored. For a program that
// writes from one thread.
void cleanUpOnSignals();

// What the handler does for a write's entry.
enum class OnSignal {
    RemoveWork,         // unlink the new file or the copy
    RestoreThenRemove,  // in place, the target touched: put the old bytes back first
};

// Guards the work file named work (and in place, target with the copy of its
// old bytes, whose status was old) with RemoveWork. Returns the entry, or -1
// when none is free (the write then goes unguarded).
int guardOnSignal(const std::string& work, int target, int copy, const struct stat& old);
// What the handler does for entry from now on; nothing for -1.
void setOnSignal(int entry, OnSignal action);
// The handler leaves the write alone from now on; nothing for -1.
void releaseGuard(int entry);

// Keeps the clean-up's signals away while a file and its entry change together.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

}  // namespace hemlet::files
