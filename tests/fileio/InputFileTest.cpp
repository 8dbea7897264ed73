// The input as the tools read it, and a mapped input that another process cuts short.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "InputFile.h"
#include "OutputFile.h"
#include "TestSupport.h"

namespace inputFileTest {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(InputFile, MapsOrReadsTheWholeFile) {
    TempDir dir;
    const std::string bytes = std::string("a\0b", 3) + std::string(100000, 'x');
    testsupport::writeFile(dir / "in", bytes);
    testsupport::writeFile(dir / "empty", "");
    EXPECT_EQ(fileio::InputFile::map((dir / "in").string())->bytes(), bytes);
    EXPECT_EQ(fileio::InputFile::load((dir / "in").string())->bytes(), bytes);
    if (testsupport::onWindows) {
        EXPECT_EQ(fileio::InputFile::map((dir / "empty").string())->bytes(), "") << "read, as every input there";
    } else {
        EXPECT_FALSE(fileio::InputFile::map((dir / "empty").string())) << "nothing to map";
    }
    EXPECT_EQ(fileio::InputFile::load((dir / "empty").string())->bytes(), "");
    EXPECT_FALSE(fileio::InputFile::map(dir.path().string())) << "a directory";
    EXPECT_FALSE(fileio::InputFile::load((dir / "missing").string()));
    EXPECT_FALSE(fileio::InputFile::map((dir / "missing").string()));
}

// Released pages are read back from the file when touched again (Windows reads every input into memory).
TEST(InputFile, ReleasedBytesReadBackTheSame) {
    TempDir dir;
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    testsupport::writeFile(dir / "in", bytes);
    std::optional<fileio::InputFile> input = fileio::InputFile::load((dir / "in").string());
    for (const std::size_t offset : {std::size_t{0}, std::size_t{100}, std::size_t{1} << 20, (std::size_t{2} << 20) + 4097,
                                     std::size_t{1} << 20, bytes.size(), bytes.size() + 1})
        input->releaseBefore(offset);
    EXPECT_EQ(input->bytes(), bytes);
}

// The bus error of a page that is no longer in the file ends the run with a message, and the
// output being written is dropped.
TEST(InputFileDeathTest, AnInputCutShortWhileMappedEndsTheRun) {
#ifdef _WIN32
    GTEST_SKIP() << "an input is read, not mapped, there: nothing can cut it short";
#else
    if (testsupport::emulated()) GTEST_SKIP() << "the emulator's bus error is not the kernel's";
    TempDir dir;
    const std::string input = (dir / "in").string();
    const std::string output = (dir / "out").string();
    testsupport::writeFile(input, std::string(1 << 20, 'x'));
    EXPECT_EXIT(
        {
            const auto mapped = fileio::InputFile::map(input);
            fileio::OutputFile out(output, "test", 0644);
            out.write("partial");
            if (::truncate(input.c_str(), 0) != 0) std::_Exit(2);
            volatile char last = mapped->bytes().back();
            (void)last;
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^Error: Input file changed while it was read\n$");
    EXPECT_EQ(testsupport::filesIn(dir.path()), std::vector<std::string>{"in"});
#endif
}

}  // namespace inputFileTest
