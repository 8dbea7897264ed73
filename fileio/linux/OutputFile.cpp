#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "processGuard.h"

namespace fileio {

namespace {

// Writes all of bytes at the descriptor's position, or at offset when it is not negative.
bool writeAt(int descriptor, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(descriptor, bytes.data(), bytes.size())
                                           : ::pwrite(descriptor, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset >= 0) offset += written;
    }
    return true;
}

// The whole content of a file; false when it cannot be read.
bool readAll(const std::string& path, std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char block[1 << 16];
    ssize_t got;
    while ((got = ::read(descriptor, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(block, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return got == 0;
}

// Gives `to` every extended attribute of `from` (the SELinux label, ACLs, user attributes).
bool copyAttributes(int from, int to) {
    ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length < 0) return errno == ENOTSUP;  // the filesystem has none
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::flistxattr(from, names.data(), names.size());
    if (length < 0) return false;
    names.resize(static_cast<std::size_t>(length));
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.c_str() + start;
        start += std::string_view(name).size() + 1;
        ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        size = ::fgetxattr(from, name, value.data(), value.size());
        if (size < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0) return false;
    }
    return true;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void flushDirectory(const std::string& directory) {
    const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);  // the rename has happened; a filesystem that cannot flush a directory is no failure
    ::close(descriptor);
}

// Holds off the signals that a person or the system sends to end a run, while it lives.
class TerminationHeldOff {
public:
    TerminationHeldOff() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous);
    }
    TerminationHeldOff(const TerminationHeldOff&) = delete;
    TerminationHeldOff& operator=(const TerminationHeldOff&) = delete;
    ~TerminationHeldOff() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous;
};

// A temporary file's name stays below the usual limit of 255 bytes.
constexpr std::size_t LONGEST_NAME_KEPT = 200;

}  // namespace

bool OutputFile::writeAll(int descriptor, std::string_view bytes) { return writeAt(descriptor, bytes, -1); }

OutputFile::OutputFile(Messages givenMessages, int stream)
    : messages(std::move(givenMessages)), descriptor(stream), ownsDescriptor(stream < 0) {
    guardProcess();
}

OutputFile OutputFile::standardOutput(Messages givenMessages) {
    return OutputFile(std::move(givenMessages), STDOUT_FILENO);
}

OutputFile::OutputFile(const std::string& path, std::string_view tool, unsigned newFileMode, Messages givenMessages)
    : OutputFile(std::move(givenMessages), -1) {
    const int existing = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (existing < 0) {
        struct stat link {};
        if (errno != ENOENT) throw std::runtime_error(messages.open);
        if (::lstat(path.c_str(), &link) == 0) {  // a link to a file that does not exist yet: create it
            descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
            if (descriptor < 0) throw std::runtime_error(messages.open);
            return;
        }
        if (!startAtomic(path, tool, -1, newFileMode)) throw std::runtime_error(messages.open);
        return;
    }
    struct stat status {};
    if (::fstat(existing, &status) == 0 && S_ISREG(status.st_mode)) {
        if (status.st_nlink == 1 && startAtomic(path, tool, existing, 0)) {
            ::close(existing);
            return;
        }
        mode = Mode::THROUGH_EXISTING;
        originalKept = readAll(path, original);
    }
    descriptor = existing;  // DIRECT for anything but a regular file
}

// Creates the temporary file beside the final one and gives it the attributes of the file it
// replaces (`existing`, or -1 for a new file); false when either cannot be done.
bool OutputFile::startAtomic(const std::string& path, std::string_view tool, int existing, unsigned newFileMode) {
    std::string target = path;
    if (existing >= 0) {  // the file itself, where path may be a symbolic link to it
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return false;
        target = resolved;
        std::free(resolved);
    }
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    temporaryPath = target.substr(0, nameStart) + "." + target.substr(nameStart, LONGEST_NAME_KEPT) + "." +
                    std::string(tool) + "-XXXXXX";
    setTemporaryFile(temporaryPath.c_str());  // mkstemp fills in the name where it stands
    descriptor = ::mkstemp(temporaryPath.data());  // O_EXCL, mode 0600
    if (descriptor < 0) {
        setTemporaryFile(nullptr);
        temporaryPath.clear();
        return false;
    }
    mode = Mode::ATOMIC;
    finalPath = target;
    finalDirectory = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    bool given;
    if (existing >= 0) {
        struct stat status {};
        given = ::fstat(existing, &status) == 0 && ::fchown(descriptor, status.st_uid, status.st_gid) == 0 &&
                copyAttributes(existing, descriptor) && ::fchmod(descriptor, status.st_mode & 07777) == 0;
    } else {
        given = ::fchmod(descriptor, static_cast<mode_t>(newFileMode) & 0777 & ~currentUmask()) == 0;
    }
    if (!given) {
        dropTemporary();
        mode = Mode::DIRECT;
        return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    if (!temporaryPath.empty()) dropTemporary();
    if (ownsDescriptor && descriptor >= 0) ::close(descriptor);
}

void OutputFile::dropTemporary() {
    ::close(descriptor);
    descriptor = -1;
    ::unlink(temporaryPath.c_str());
    setTemporaryFile(nullptr);
    temporaryPath.clear();
}

void OutputFile::commitAtomic() {
    if (::fsync(descriptor) != 0) failWrite();
    const int written = descriptor;
    descriptor = -1;
    if (::close(written) != 0 || ::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) failWrite();
    setTemporaryFile(nullptr);
    temporaryPath.clear();
    flushDirectory(finalDirectory);
}

// The new bytes are written over the old ones before the file is cut to their length, so that
// the blocks of the old bytes stay allocated to be written back into.
void OutputFile::commitThroughExisting() {
    const TerminationHeldOff heldOff;
    const auto replaceWith = [this](std::string_view bytes) {
        return writeAt(descriptor, bytes, 0) && ::ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0 &&
               ::fsync(descriptor) == 0;
    };
    if (replaceWith(pending)) return;
    if (originalKept) replaceWith(original);
    throw std::runtime_error(messages.write);
}

}  // namespace fileio
