#include "toolMain.h"

#include <windows.h>  // before shellapi.h, which needs its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windowsPath.h"

namespace fileio {

// The narrow arguments that the C runtime gives main are in the ANSI code page, which cannot
// hold every character of a path; the UTF-16 command line can.
int toolMain(int, char**, int (*run)(int argc, char** argv)) {
    for (const int stream : {0, 1, 2}) ::_setmode(stream, _O_BINARY);
    int count = 0;
    wchar_t** wideArguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8(wideArguments[i]));
    ::LocalFree(wideArguments);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const UINT consoleCodePage = ::GetConsoleOutputCP();  // 0 without a console
    if (consoleCodePage != 0) ::SetConsoleOutputCP(CP_UTF8);
    const int status = run(static_cast<int>(arguments.size()), argv.data());
    std::fflush(nullptr);
    if (consoleCodePage != 0) ::SetConsoleOutputCP(consoleCodePage);
    return status;
}

}  // namespace fileio
