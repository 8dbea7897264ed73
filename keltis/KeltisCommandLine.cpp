/*
 * Turns the words of the command line into an Invocation in one pass from left to right. A first
 * loop takes options until a word names the store; a second reads commands, each with the words
 * that belong to it, and the options between them. The helpers inside readInvocation share the
 * position in argv and an optional exit status, which has to be looked at after a helper that may
 * set it. How commands and options go together is checked last, once all words are read.
 */
#include "KeltisCommandLine.h"

#include <string_view>

#include "messages.h"
#include "toolVersion.h"
#include "DataTypeNames.h"

namespace keltis {

const driver::Tool KELTIS{"keltis",
                          "usage: keltis [options] STORE COMMAND...\n"
                          "\n"
                          "Reads or changes settings of an Android Binary XML store in place.\n"
                          "\n"
                          "  get PATH                   print each matching attribute's value, one a line\n"
                          "  type PATH                  print each matching attribute's type (INT, BOOLEAN, ...)\n"
                          "  list [PATH]                print the matching elements as XML, with their types\n"
                          "  set [--type T] [--all] PATH VALUE\n"
                          "                             change an attribute's value, keeping its type\n"
                          "  add PATH NAME [ATTR=VALUE[:TYPE]...]\n"
                          "                             add an element NAME under each matching element\n"
                          "  delete PATH                delete the matching elements or attributes\n"
                          "\n"
                          "Edits (set, add, delete) may follow each other; they are applied in order and\n"
                          "the store is replaced once, or not at all when one of them fails.\n"
                          "\n"
                          "  --check      read the whole store and report what a conversion passes over\n"
                          "  --types      list attributes as name:TYPE=\"value\"\n"
                          "  --dry-run    print what the edits would change; write nothing\n"
                          "  -o OUT       write the edited store to OUT ('-' for stdout)\n"
                          "\n"
                          "PATH: steps such as package[@name='com.example.app']/@flags, //setting/@value,\n"
                          "version/@sdkVersion, package[3], package[last()], *, . and //.\n"
                          "Exit status: 0 done, 1 failed, 2 PATH matches nothing.\n",
                          driver::ReportTo::STANDARD_ERROR, true};

namespace {

// Has to name the same words as the kind assignments in readInvocation: a word accepted only here
// would keep the zero-initialised kind, which is GET.
bool isCommandWord(std::string_view word) {
    return word == "get" || word == "type" || word == "list" || word == "set" || word == "add" || word == "delete";
}

}  // namespace

std::optional<int> readInvocation(int argc, char** argv, Invocation& invocation) {
    if (argc < 2) {
        driver::print(stderr, KELTIS.usage);
        return 1;
    }
    int i = 1;
    const auto more = [&] { return i < argc; };
    // Moves past the word without a bounds check, so each call stands behind a more(); at the end
    // argv[argc] is null, and no string can be made from it.
    const auto take = [&] { return std::string(argv[i++]); };
    // Set once the run ends here (help, version, a usage error).
    std::optional<int> status;
    // Handles an option standing where options may; false when the word is none.
    const auto option = [&](std::string_view word) -> bool {
        // True means that the word was an option, not that it was accepted: a failure shows only
        // in status.
        if (word == "-h" || word == "--help") {
            driver::print(stdout, KELTIS.usage);
            status = 0;
        } else if (word == "--version") {
            driver::print(stdout, std::string(version::toolVersion()) + "\n");
            status = 0;
        } else if (word == "--check") {
            invocation.check = true;
        } else if (word == "--dry-run") {
            invocation.dryRun = true;
        } else if (word == "--types") {
            invocation.types = true;
        } else if (word == "-o") {
            if (!more()) {
                status = driver::usageError(KELTIS, "Option -o needs a value");
            } else {
                // An empty name is refused because an empty output means the store itself, which
                // -o "" would then replace.
                invocation.output = take();
                if (invocation.output.empty()) status = driver::usageError(KELTIS, "Option -o needs a value");
            }
        } else {
            return false;
        }
        return true;
    };
    // "--type NAME" and "--all" of the set just read; false for any other word.
    const auto setOption = [&](Command& set, std::string_view word) -> bool {
        if (word == "--all") {
            set.all = true;
        } else if (word == "--type") {
            // Still true on failure: the word was recognised, and false would make the caller go
            // on to read it as a command.
            if (!more()) {
                status = driver::usageError(KELTIS, "Option --type needs a value");
                return true;
            }
            const std::string name = take();
            set.type = abx::typeNamed(name);
            if (!set.type) status = driver::usageError(KELTIS, "Unknown type '" + name + "'");
        } else {
            return false;
        }
        return true;
    };

    while (more() && invocation.store.empty()) {
        const std::string word = take();
        if (option(word)) {
            if (status) return status;
        } else if (word.empty()) {
            // An empty word cannot stand for the store: the loop tests store.empty(), so it would
            // run on and take the next word instead.
            return driver::usageError(KELTIS, "No store specified");
        } else {
            invocation.store = word;
        }
    }
    if (invocation.store.empty()) return driver::usageError(KELTIS, "No store specified");
    while (more()) {
        const std::string word = take();
        if (option(word)) {
            if (status) return status;
            continue;
        }
        // Covers the place after the value, as in "set PATH VALUE --all". Only the last command is
        // looked at, so once another follows, these words no longer reach the earlier set.
        if (!invocation.commands.empty() && invocation.commands.back().kind == Command::Kind::SET &&
            setOption(invocation.commands.back(), word)) {
            if (status) return status;
            continue;
        }
        if (!isCommandWord(word)) return driver::usageError(KELTIS, "Unknown command '" + word + "'");
        Command command{};
        const auto argument = [&](const char* what) -> bool {
            if (more()) return true;
            status = driver::usageError(KELTIS, "Command " + word + " needs " + what);
            return false;
        };
        if (word == "get") command.kind = Command::Kind::GET;
        if (word == "type") command.kind = Command::Kind::TYPE;
        if (word == "list") command.kind = Command::Kind::LIST;
        if (word == "set") command.kind = Command::Kind::SET;
        if (word == "add") command.kind = Command::Kind::ADD;
        if (word == "delete") command.kind = Command::Kind::DELETE;
        // Only words in front of the path are tested here. In "set --type INT PATH --all" the loop
        // takes the type, and the final --all becomes the value, since path and value are taken as
        // they are.
        while (command.kind == Command::Kind::SET && more() &&
               (std::string_view(argv[i]) == "--all" || std::string_view(argv[i]) == "--type")) {
            setOption(command, take());
            if (status) return status;
        }
        // A word beginning with '-' is left for the outer loop, so "list --types" sets the option
        // and lists without a path.
        if (command.kind == Command::Kind::LIST) {
            // The path is optional: a word that is no option or command is one.
            if (more() && !isCommandWord(argv[i]) && argv[i][0] != '-') command.path = take();
        } else {
            if (!argument("a path")) return status;
            command.path = take();
        }
        if (command.kind == Command::Kind::SET) {
            if (!argument("a value")) return status;
            command.value = take();
        }
        // Words with '=' belong to the new element until one without it: "add P item a=1 b=2
        // delete Q" gives two attributes, and delete starts the next command. They are kept whole,
        // not split or checked here.
        if (command.kind == Command::Kind::ADD) {
            if (!argument("an element name")) return status;
            command.name = take();
            while (more() && std::string_view(argv[i]).find('=') != std::string_view::npos) command.attributes.push_back(take());
        }
        invocation.commands.push_back(std::move(command));
    }
    if (invocation.check) {
        if (!invocation.commands.empty()) return driver::usageError(KELTIS, "--check takes no command");
        return std::nullopt;
    }
    if (invocation.commands.empty()) return driver::usageError(KELTIS, "No command given");
    // The first command decides which sort the run is. "get P set Q V" fails because the sorts
    // differ, "get P get Q" because a reading command must be the only one.
    const bool edits = invocation.commands.front().edits();
    for (const Command& command : invocation.commands)
        if (command.edits() != edits || (!edits && invocation.commands.size() > 1))
            return driver::usageError(KELTIS, "get, type and list stand alone; set, add and delete may follow each other");
    // Can only be tested here, since these options may stand in front of the command that decides
    // whether they fit.
    if (!edits && (invocation.dryRun || !invocation.output.empty()))
        return driver::usageError(KELTIS, "--dry-run and -o go with set, add and delete");
    return std::nullopt;
}

}  // namespace keltis
