// Writes an output's blocks from a second thread, so that storing one overlaps making the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "ByteBuffer.h"

namespace fileio {

// Each block given is copied and handed to `write` on the writing thread, in order, at most
// IN_FLIGHT of them at a time. The first AT_ONCE bytes are written at once, on the caller's
// thread: a short output, where the thread would cost more than it saves, never starts one. Once
// a write has thrown, the blocks after it are dropped, and every later write() or finish() of the
// caller throws that exception. The termination signals are kept off the writing thread, so that
// they reach the caller's alone; where no thread can be started, every block is written at once.
class WriteBehind {
public:
    using Write = std::function<void(std::string_view)>;

    explicit WriteBehind(Write write);
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    // Waits for the thread; blocks not yet written are dropped.
    ~WriteBehind();

    void write(std::string_view block);
    // The same for bytes that stay as they are until finish() has returned: they are not copied.
    void writeKept(std::string_view bytes);
    // Returns once every block given has been written; throws what a write threw.
    void finish();

    static constexpr std::size_t IN_FLIGHT = 4;
    static constexpr std::size_t AT_ONCE = std::size_t{2} << 20;

private:
    // A block queued: its copy, or the caller's bytes that are kept (see writeKept).
    struct Queued {
        abx::ByteBuffer copy;
        std::string_view kept;
        std::string_view bytes() const { return kept.data() != nullptr ? kept : copy.view(); }
    };

    void queue(std::string_view block, bool copied);
    bool writerStarted();
    void run();
    void rethrowFailure() const;

    Write writeBlock;
    std::size_t writtenAtOnce = 0;  // the bytes of the first blocks, written on the caller's thread
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Queued> queued;           // in order, after the one being written while `writing`
    std::vector<abx::ByteBuffer> spare;   // written blocks, for the next copies
    bool writing = false;
    bool stopping = false;
    std::exception_ptr failure;
    std::thread writer;
    bool noThread = false;  // the thread could not be started
};

}  // namespace fileio
