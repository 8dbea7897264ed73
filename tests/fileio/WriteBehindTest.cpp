// WriteBehind: every block written once, in order, copied or kept, the first ones on the caller's
// thread; a failed write stops the writing and is what the caller hears next, however often it asks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WriteBehind.h"

namespace writeBehindTest {

// Blocks of about 100 KiB: the first twenty or so are written at once, the others on the thread.
std::string blockNumbered(int number) { return std::string((100 << 10) + number * 37, static_cast<char>('a' + number % 26)); }
constexpr int WRITTEN_AT_ONCE = static_cast<int>(fileio::WriteBehind::AT_ONCE / (100 << 10));

TEST(WriteBehind, WritesEveryBlockInOrder) {
    for (const int count : {1, 2, WRITTEN_AT_ONCE + 2, 60}) {
        SCOPED_TRACE(count);
        std::vector<std::string> written;
        std::vector<std::thread::id> writers;
        {
            fileio::WriteBehind behind([&](std::string_view block) {
                written.emplace_back(block);
                writers.push_back(std::this_thread::get_id());
            });
            // Every third block kept by the caller until finish(), the others copied.
            std::vector<std::string> kept;
            kept.reserve(count);
            for (int number = 0; number < count; ++number)
                if (number % 3 == 1)
                    behind.writeKept(kept.emplace_back(blockNumbered(number)));
                else
                    behind.write(blockNumbered(number));
            behind.finish();
        }
        ASSERT_EQ(written.size(), static_cast<std::size_t>(count));
        for (int number = 0; number < count; ++number) EXPECT_EQ(written[number], blockNumbered(number)) << number;
        EXPECT_EQ(writers.front(), std::this_thread::get_id());  // a short output starts no thread
        if (count > WRITTEN_AT_ONCE + 1) {
            EXPECT_NE(writers.back(), std::this_thread::get_id());
        }
    }
}

TEST(WriteBehind, AFailedWriteIsThrownAndNothingAfterItIsWritten) {
    for (const int failing : {0, WRITTEN_AT_ONCE + 1, WRITTEN_AT_ONCE + 6}) {
        SCOPED_TRACE(failing);
        std::vector<std::string> written;
        fileio::WriteBehind behind([&](std::string_view block) {
            if (written.size() == static_cast<std::size_t>(failing)) throw std::runtime_error("full");
            written.emplace_back(block);
        });
        int thrown = 0;
        for (int number = 0; number < WRITTEN_AT_ONCE + 40; ++number) {
            try {
                behind.write(blockNumbered(number));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "full");
                ++thrown;
            }
        }
        EXPECT_GT(thrown, 0);
        EXPECT_THROW(behind.finish(), std::runtime_error);
        EXPECT_THROW(behind.finish(), std::runtime_error);
        EXPECT_EQ(written.size(), static_cast<std::size_t>(failing));
        for (int number = 0; number < failing; ++number) EXPECT_EQ(written[number], blockNumbered(number));
    }
}

}  // namespace writeBehindTest
