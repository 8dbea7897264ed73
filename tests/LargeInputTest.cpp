// Input files larger than 2 GiB, made sparse so that nothing big is written to disk: pelorin
// streams its input, so the size of the file never matters; vantrel holds its input in one
// string and refuses a file that cannot fit in one (only possible where size_t has 32 bits).
#include "TestSupport.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace largeInputTest {

namespace fs = std::filesystem;
using testsupport::hex;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr std::uintmax_t GiB = std::uintmax_t{1} << 30;

// Writes bytes at the start of the file and extends it with a hole to size. False when the
// filesystem cannot hold the file as a sparse one (the caller then skips).
bool makeSparseFile(const fs::path& path, const std::string& bytes, std::uintmax_t size) {
#ifdef _WIN32
    (void)path, (void)bytes, (void)size;
    return false;  // no allocated size to check there, and a Windows input is read whole
#else
    writeFile(path, bytes);
    std::error_code error;
    fs::resize_file(path, size, error);
    struct stat status {};
    if (error || fs::file_size(path, error) != size || error || ::stat(path.c_str(), &status) != 0 ||
        status.st_blocks > 2048) {  // more than 1 MiB allocated: not sparse
        fs::remove(path, error);
        return false;
    }
    return true;
#endif
}

// <a/> as a whole stream; what follows END_DOCUMENT is never read.
const std::string ABX = hex("41 42 58 00 10 32 FF FF 00 01 61 33 00 00 11");

TEST(LargeInput, PelorinConvertsADocumentAtTheStartOfAHugeFile) {
    if (testsupport::onWindows) GTEST_SKIP() << "a Windows input is read whole into memory, not mapped";
    for (const std::uintmax_t size : {2 * GiB + 1, 4 * GiB + 4096, 4 * GiB + GiB / 2}) {
        SCOPED_TRACE(size);
        TempDir dir;
        if (!makeSparseFile(dir / "in.abx", ABX, size)) GTEST_SKIP() << "no sparse files in " << dir.path();
        testsupport::RunOptions options;
        options.cwd = dir.path();
        const auto result = runTool(testsupport::pelorinPath(), {"in.abx", "-"}, options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "<a/>\n");
        EXPECT_EQ(result.err, "Successfully converted in.abx to in.abx\n");
    }
}

TEST(LargeInput, VantrelRefusesAFileLargerThanAString) {
    if (std::string().max_size() > 4 * GiB + GiB / 2)
        GTEST_SKIP() << "every test size fits in a string here";
    // Just above the largest string; sizes whose low 32 bits are 0xFFFFFFFF, 4096 and 2 GiB.
    for (const std::uintmax_t size : {std::uintmax_t{std::string().max_size()} + 1, 4 * GiB - 1, 4 * GiB + 4096,
                                      4 * GiB + 2 * GiB}) {
        SCOPED_TRACE(size);
        TempDir dir;
        if (!makeSparseFile(dir / "in.xml", "<a/>", size)) GTEST_SKIP() << "no sparse files in " << dir.path();
        testsupport::RunOptions options;
        options.cwd = dir.path();
        for (const auto& args : {std::vector<std::string>{"in.xml", "out.abx"}, {"-i", "in.xml"}}) {
            const auto result = runTool(testsupport::vantrelPath(), args, options);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "Error: Input file too large\n");
            EXPECT_FALSE(fs::exists(dir / "out.abx"));
            EXPECT_EQ(fs::file_size(dir / "in.xml"), size);
        }
    }
}

}  // namespace largeInputTest
