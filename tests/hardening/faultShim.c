/* Loaded into a tool with LD_PRELOAD: makes one call of one kind fail, or counts the calls.
 *
 *   ABX_FAULT=KIND:N         the Nth call of KIND (counted from 1) fails with EIO
 *   ABX_FAULT_COUNTS=PATH    at exit, "KIND COUNT" lines for every kind are written to PATH
 *
 * The kinds are the calls through which the tools learn what their output is and write it.
 * A failed close still closes the descriptor, as Linux does. Written in C, so that each wrapper
 * may define the very name that the C library's headers declare. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

enum Kind {
    OPEN, FSTAT, FSTATAT, READLINKAT, OPENAT, WRITE, PWRITE, FTRUNCATE, FSYNC, CLOSE, RENAMEAT, UNLINKAT, FLISTXATTR,
    KINDS
};
static const char* const kindNames[KINDS] = {"open",  "fstat", "fstatat",  "readlinkat", "openat",
                                             "write", "pwrite", "ftruncate", "fsync", "close",
                                             "renameat", "unlinkat", "flistxattr"};

static long counts[KINDS];
static int failingKind = -1;
static long failingCall = 0;

__attribute__((constructor)) static void readFault(void) {
    const char* fault = getenv("ABX_FAULT");
    const char* colon = fault == NULL ? NULL : strchr(fault, ':');
    if (colon == NULL) return;
    for (int kind = 0; kind < KINDS; ++kind)
        if (strlen(kindNames[kind]) == (size_t)(colon - fault) &&
            strncmp(kindNames[kind], fault, (size_t)(colon - fault)) == 0)
            failingKind = kind;
    failingCall = strtol(colon + 1, NULL, 10);
}

__attribute__((destructor)) static void writeCounts(void) {
    const char* path = getenv("ABX_FAULT_COUNTS");
    if (path == NULL) return;
    char text[1024];
    int length = 0;
    for (int kind = 0; kind < KINDS; ++kind)
        length += snprintf(text + length, sizeof text - (size_t)length, "%s %ld\n", kindNames[kind], counts[kind]);
    const int file = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) return;
    syscall(SYS_write, file, text, length);
    syscall(SYS_close, file);
}

/* Whether this call of `kind` is the one to fail (errno set). */
static int failsNow(enum Kind kind) {
    if (++counts[kind] != failingCall || (int)kind != failingKind) return 0;
    errno = EIO;
    return 1;
}

/* Each wrapper stands for the plain name and its 64-bit twin, whichever the tool calls. */
#define FORWARD(kind, returns, name, parameters, arguments)                        \
    returns name parameters {                                                      \
        static returns(*real) parameters;                                          \
        if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, #name);                \
        if (failsNow(kind)) return -1;                                             \
        return real arguments;                                                     \
    }

FORWARD(FSTAT, int, fstat, (int fd, struct stat* status), (fd, status))
FORWARD(FSTAT, int, fstat64, (int fd, struct stat64* status), (fd, status))
FORWARD(FSTATAT, int, fstatat, (int dir, const char* path, struct stat* status, int flags), (dir, path, status, flags))
FORWARD(FSTATAT, int, fstatat64, (int dir, const char* path, struct stat64* status, int flags),
        (dir, path, status, flags))
FORWARD(READLINKAT, ssize_t, readlinkat, (int dir, const char* path, char* buffer, size_t size),
        (dir, path, buffer, size))
FORWARD(WRITE, ssize_t, write, (int fd, const void* bytes, size_t count), (fd, bytes, count))
FORWARD(PWRITE, ssize_t, pwrite, (int fd, const void* bytes, size_t count, off_t offset), (fd, bytes, count, offset))
FORWARD(PWRITE, ssize_t, pwrite64, (int fd, const void* bytes, size_t count, off64_t offset),
        (fd, bytes, count, offset))
FORWARD(FTRUNCATE, int, ftruncate, (int fd, off_t length), (fd, length))
FORWARD(FTRUNCATE, int, ftruncate64, (int fd, off64_t length), (fd, length))
FORWARD(FSYNC, int, fsync, (int fd), (fd))
FORWARD(RENAMEAT, int, renameat, (int from, const char* old, int to, const char* name), (from, old, to, name))
FORWARD(UNLINKAT, int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
FORWARD(FLISTXATTR, ssize_t, flistxattr, (int fd, char* names, size_t size), (fd, names, size))

int close(int fd) {
    static int (*real)(int);
    if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "close");
    const int fails = failsNow(CLOSE);
    const int closed = real(fd);
    if (fails) errno = EIO;
    return fails ? -1 : closed;
}

/* open and openat take a mode only with O_CREAT or O_TMPFILE. */
#define FORWARD_OPEN(kind, name, parameters, arguments)                            \
    int name parameters {                                                          \
        static int (*real)parameters;                                              \
        if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, #name);                \
        mode_t mode = 0;                                                           \
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {          \
            va_list rest;                                                          \
            va_start(rest, flags);                                                 \
            mode = (mode_t)va_arg(rest, unsigned);                                 \
            va_end(rest);                                                          \
        }                                                                          \
        if (failsNow(kind)) return -1;                                             \
        return real arguments;                                                     \
    }

FORWARD_OPEN(OPEN, open, (const char* path, int flags, ...), (path, flags, mode))
FORWARD_OPEN(OPEN, open64, (const char* path, int flags, ...), (path, flags, mode))
FORWARD_OPEN(OPENAT, openat, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
FORWARD_OPEN(OPENAT, openat64, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
