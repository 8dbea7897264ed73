/*
 * Installs signal handlers that delete a registered temporary file before the process ends, and
 * lets callers block termination signals around a step that must not be cut in two. Callers and
 * handlers share the three atomics below, since a handler can interrupt a caller anywhere and
 * takes no arguments of its own. The handlers keep to calls that POSIX allows there, such as
 * unlink, write and _exit.
 */
#include "processGuard.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace fileio {

namespace {

std::atomic<const char*> temporaryFile{nullptr};
std::atomic<const char*> mappedStart{nullptr};
std::atomic<std::size_t> mappedSize{0};

void removeTemporaryFile() {
    if (const char* path = temporaryFile.load()) ::unlink(path);
}

void onBusError(int signal, siginfo_t* info, void*) {
    const char* start = mappedStart.load();
    const char* address = static_cast<const char*>(info->si_addr);
    // The end is exclusive: a start of 1000 and a size of 500 cover 1000 to 1499.
    if (start != nullptr && address >= start && address < start + mappedSize.load()) {
        removeTemporaryFile();
        static const char message[] = "Error: Input file changed while it was read\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(1);
    }
    // Any other bus error is a fault of the program: end it as the signal would.
    removeTemporaryFile();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void onTermination(int signal) {
    // The default action is restored before the raise; otherwise the signal would come back to
    // this handler instead of ending the process.
    removeTemporaryFile();
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered once the handler returns
}

}  // namespace

void guardProcess() {
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    ::signal(SIGXFSZ, SIG_IGN);

    struct sigaction bus {};
    bus.sa_sigaction = onBusError;
    bus.sa_flags = SA_SIGINFO;
    sigemptyset(&bus.sa_mask);
    ::sigaction(SIGBUS, &bus, nullptr);

    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;  // as under nohup, or a background job
        struct sigaction termination {};
        termination.sa_handler = onTermination;
        sigemptyset(&termination.sa_mask);
        ::sigaction(signal, &termination, nullptr);
    }
}

void setMappedInput(const void* start, std::size_t size) {
    // Size before start: a handler that runs between the two stores of a first mapping still finds
    // a null start and matches nothing.
    mappedSize.store(size);
    mappedStart.store(static_cast<const char*>(start));
}

void setTemporaryFile(const char* path) { temporaryFile.store(path); }

namespace {

sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    // SIGQUIT has no handler here, but its default action would still end the process during a
    // held step.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

void holdTermination() {
    const sigset_t signals = terminationSignals();
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
}

// A signal that arrived while held is pending, so the process may end inside this call.
void releaseTermination() {
    const sigset_t signals = terminationSignals();
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

void keepTerminationOff() {
    const sigset_t signals = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace fileio
