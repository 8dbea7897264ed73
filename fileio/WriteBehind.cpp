// The writing thread of WriteBehind and its hand-over of blocks, in order, at most IN_FLIGHT at a time.
#include "WriteBehind.h"

#include <system_error>
#include <utility>

#include "processGuard.h"

namespace fileio {

// Passes blocks from the caller to one writing thread through a queue guarded by a mutex, with a
// single condition variable for both directions. queue() waits for room, run() takes the front
// block and writes it unlocked, and finish() waits until nothing is queued or being written. An
// exception in run() is stored, ends the thread and is rethrown on the caller's side by queue() or
// finish().
WriteBehind::WriteBehind(Write write) : writeBlock(std::move(write)) {}

WriteBehind::~WriteBehind() {
    if (!writer.joinable()) return;
    {
        const std::lock_guard<std::mutex> held(lock);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
    }
    changed.notify_all();
    writer.join();
}

void WriteBehind::write(std::string_view block) { queue(block, true); }

void WriteBehind::writeKept(std::string_view bytes) { queue(bytes, false); }

void WriteBehind::queue(std::string_view block, bool copied) {
    // The block that crosses AT_ONCE is still written here in full; the next one starts the
    // thread, so direct and queued writes never overlap.
    if (writtenAtOnce < AT_ONCE || !writerStarted()) {
        writtenAtOnce += block.size();
        writeBlock(block);
        return;
    }
    Queued entry;
    {
        std::unique_lock<std::mutex> held(lock);
        // The block being written has left the queue but still counts towards the limit.
        changed.wait(held, [this] { return failure || queued.size() + (writing ? 1 : 0) < IN_FLIGHT; });
        rethrowFailure();
        if (copied && !spare.empty()) {
            entry.copy = std::move(spare.back());
            spare.pop_back();
        }
    }
    // Copying happens outside the lock, so a large block does not hold up the writing thread.
    if (copied) {
        entry.copy.clear();
        entry.copy.append(block);
    } else {
        entry.kept = block;
    }
    {
        const std::lock_guard<std::mutex> held(lock);
        queued.push_back(std::move(entry));
    }
    changed.notify_all();
}

// A thread that cannot be started leaves every write on the caller's thread.
bool WriteBehind::writerStarted() {
    if (!writer.joinable() && !noThread) {
        try {
            writer = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            noThread = true;
        }
    }
    return !noThread;
}

void WriteBehind::finish() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return failure || (queued.empty() && !writing); });
    rethrowFailure();
}

void WriteBehind::rethrowFailure() const {
    if (failure) std::rethrow_exception(failure);
}

void WriteBehind::run() {
    keepTerminationOff();
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return stopping || !queued.empty(); });
        if (stopping) return;
        Queued block = std::move(queued.front());
        queued.erase(queued.begin());
        writing = true;
        held.unlock();
        std::exception_ptr failed;
        try {
            writeBlock(block.bytes());
        } catch (...) {
            failed = std::current_exception();
        }
        held.lock();
        writing = false;
        // A null kept view marks a copied block, whose buffer goes back for reuse.
        if (block.kept.data() == nullptr) spare.push_back(std::move(block.copy));
        if (failed) {
            failure = failed;
            queued.clear();  // the blocks after a failed one are not written
            stopping = true;
        }
        changed.notify_all();
        if (stopping) return;
    }
}

}  // namespace fileio
