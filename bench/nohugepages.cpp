// Runs a command with transparent huge pages turned off for it (Linux), so that the benchmark
// can time every program both with and without them: nohugepages PROGRAM [ARGUMENTS...]
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: nohugepages program [arguments...]\n", stderr);
        return 2;
    }
    if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) std::perror("nohugepages: prctl");
    ::execvp(argv[1], argv + 1);
    std::perror("nohugepages: exec");
    return 127;
}
