// The writing thread of WriteBehind and its hand-over of blocks, in order, at most IN_FLIGHT at a time.
#include "WriteBehind.h"

#include <system_error>
#include <utility>

#include "processGuard.h"

namespace fileio {

WriteBehind::WriteBehind(Write write) : writeBlock(std::move(write)) {}

WriteBehind::~WriteBehind() {
    if (!writer.joinable()) return;
    {
        const std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    changed.notify_all();
    writer.join();
}

void WriteBehind::write(std::string_view block) {
    if (writtenAtOnce < AT_ONCE || !writerStarted()) {
        writtenAtOnce += block.size();
        writeBlock(block);
        return;
    }
    abx::ByteBuffer copy;
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return failure || queued.size() + (writing ? 1 : 0) < IN_FLIGHT; });
        rethrowFailure();
        if (!spare.empty()) {
            copy = std::move(spare.back());
            spare.pop_back();
        }
    }
    copy.clear();
    copy.append(block);
    {
        const std::lock_guard<std::mutex> held(lock);
        queued.push_back(std::move(copy));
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
        abx::ByteBuffer block = std::move(queued.front());
        queued.erase(queued.begin());
        writing = true;
        held.unlock();
        std::exception_ptr failed;
        try {
            writeBlock(block.view());
        } catch (...) {
            failed = std::current_exception();
        }
        held.lock();
        writing = false;
        spare.push_back(std::move(block));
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
