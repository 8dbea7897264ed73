// The start of both tools: the command line as UTF-8 and binary standard streams on every platform.
#pragma once

namespace fileio {

// Calls run with the program's arguments and returns its status. On POSIX the arguments are
// passed on as given. On Windows they are taken from the UTF-16 command line and handed over as
// UTF-8, the three standard streams are switched to binary (no CR LF, no Ctrl-Z), and a console
// shows UTF-8 output while run lasts.
int toolMain(int argc, char** argv, int (*run)(int argc, char** argv));

}  // namespace fileio
