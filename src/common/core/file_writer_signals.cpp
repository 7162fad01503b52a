#include "common/core/file_writer_signals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <pthread.h>
#include <unistd.h>

#include "common/core/file_writer_copy.h"

namespace hemlet::files {

namespace {

enum EntryState : int { Free, Filling, RemoveWork, RestoreThenRemove };

struct Entry {
    std::atomic<int> state{Free};
    char work[PATH_MAX];
    int target = -1;
    int copy = -1;
    off_t oldSize = 0;
    struct timespec times[2]{};
};
static_assert(std::atomic<int>::is_always_lock_free);

// Writes under way at once: one for each of hemlet-batch's jobs (-j) at most;
// a write finding none free goes unguarded.
constexpr int kEntries = 64;
Entry entries[kEntries];
char signalBuffer[1 << 16];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void onSignal(int signal)
{
    const int savedErrno = errno;
    for (Entry& entry : entries) {
        const int state = entry.state.load(std::memory_order_acquire);
        // A copy that could not be put back is the only whole old text: it stays.
        if (state == RestoreThenRemove &&
            putBack(entry.copy, entry.target, entry.oldSize, entry.times, signalBuffer, sizeof signalBuffer) != 0)
            continue;
        if (state == RemoveWork || state == RestoreThenRemove)
            ::unlink(entry.work);
    }
    // The signal is held until the handler returns; then it acts as if never caught.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

void setState(int entry, int state)
{
    if (entry >= 0)
        entries[entry].state.store(state, std::memory_order_release);
}

}  // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanedSignals)
        sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

int guardOnSignal(const std::string& work, int target, int copy, const struct stat& old)
{
    if (work.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kEntries; ++i) {
        int free = Free;
        if (!entries[i].state.compare_exchange_strong(free, Filling))
            continue;
        Entry& entry = entries[i];
        work.copy(entry.work, work.size());
        entry.work[work.size()] = '\0';
        entry.target = target;
        entry.copy = copy;
        entry.oldSize = old.st_size;
        entry.times[0] = old.st_atim;
        entry.times[1] = old.st_mtim;
        entry.state.store(RemoveWork, std::memory_order_release);
        return i;
    }
    return -1;
}

void setOnSignal(int entry, OnSignal action)
{
    setState(entry, action == OnSignal::RemoveWork ? RemoveWork : RestoreThenRemove);
}

void releaseGuard(int entry) { setState(entry, Free); }

void cleanUpOnSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCleanedSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kCleanedSignals) {
        // A signal the program was started to ignore (nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace hemlet::files
