// Reads keltis's command line: the store, then one reading command or a run of edits, and options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AbxFormat.h"
#include "Tool.h"

namespace keltis {

struct Command {
    enum class Kind { GET, TYPE, LIST, SET, ADD, DELETE };
    Kind kind;
    std::string path;                   // empty for LIST without one
    std::string value;                  // SET
    std::optional<abx::DataType> type;  // SET --type
    bool all = false;                   // SET --all
    std::string name;                   // ADD: the new element's name
    std::vector<std::string> attributes;  // ADD: "ATTR=VALUE[:TYPE]" each
    bool edits() const { return kind == Kind::SET || kind == Kind::ADD || kind == Kind::DELETE; }
};

struct Invocation {
    std::string store;
    std::vector<Command> commands;
    bool check = false;   // --check
    bool dryRun = false;  // --dry-run
    bool types = false;   // --types
    std::string output;   // -o OUT; empty: the store itself
};

extern const driver::Tool KELTIS;

// Options stand before the store or where a command may begin: "-h"/"--help" prints the usage on
// standard output and "--version" the release, ending the run with 0. The words of a command are
// taken as they are, so that a value may begin with '-'. "--type NAME" and "--all" stand right
// after "set" or after its value. Returns the exit status when the run ends here (1 after a usage
// error), nullopt when it goes on.
std::optional<int> readInvocation(int argc, char** argv, Invocation& invocation);

}  // namespace keltis
