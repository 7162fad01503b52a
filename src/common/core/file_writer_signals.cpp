#include "common/core/file_writer_signals.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hemlet::files {

namespace {

// Never destroyed: a signal may come while the program ends, after the static objects have gone.
std::mutex& registryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<WriteGuard*>& guards()
{
    static auto* list = new std::vector<WriteGuard*>;
    return *list;
}

constexpr int kTakenSignals[] = {SIGINT, SIGTERM, SIGHUP};

pthread_t signalThread;

// SIGPIPE goes to the thread that wrote: it is passed on to the one that cleans up.
void passOn(int signal) { ::pthread_kill(signalThread, signal); }

bool ignoredFromTheStart(int signal)
{
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void unblock(int signal)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

[[noreturn]] void takeSignals(sigset_t set)
{
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    undoWritesUnderWay();
    handle(signal, SIG_DFL);
    unblock(signal);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the signal's default action ends the program
}

}  // namespace

WriteGuard::WriteGuard(std::function<void()> undo) : undo_(std::move(undo))
{
    const std::lock_guard lock(registryMutex());
    guards().push_back(this);
}

WriteGuard::~WriteGuard()
{
    const std::lock_guard lock(registryMutex());
    auto& list = guards();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void undoWritesUnderWay()
{
    // Both locks are kept: the program ends before any write could go on.
    registryMutex().lock();
    for (WriteGuard* guard : guards()) {
        guard->mutex().lock();
        guard->undo();
    }
}

void cleanUpOnSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kTakenSignals)
        if (!ignoredFromTheStart(signal))
            sigaddset(&set, signal);
    const bool pipe = !ignoredFromTheStart(SIGPIPE);
    if (pipe)
        sigaddset(&set, SIGPIPE);
    // The thread starts with all of them blocked; this one keeps SIGPIPE, to pass it on.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread taker(takeSignals, set);
    signalThread = taker.native_handle();
    taker.detach();
    if (pipe) {
        handle(SIGPIPE, passOn);
        unblock(SIGPIPE);
    }
}

}  // namespace hemlet::files
