// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_INTERPOSE_H
#define NAVCONFIG_TESTS_INTERPOSE_H

// A table of the C library's file-system calls, defined by the test program
// and forwarded to the C library, so that a test can watch, fail or die at
// any call the library makes, one call at a time and without depending on
// timing. The library's calls reach these because the test program exports
// them. Two kinds of hook:
//
// - watching: while a library is watched, every call that its own code makes
//   through the table is traced as (call, kind of descriptor, what it was
//   given, what it returned), and faults fire on the n-th such call. Calls
//   of anyone else (the test, Qt, GoogleTest, the C library's start-up) are
//   forwarded untouched, and so is everything while nothing is watched: a
//   disarmed hook costs one load and a branch;
// - moves: an action run just before the next rename or readlink, or just
//   after the next lock, of anyone in this process, to put another process's
//   move between two steps of a save.
//
// reset() clears both.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace interpose {

// The calls of the table. One call stands for every name the C library
// exports it under (open and open64, fstat and __fxstat, pread and
// __pread_chk...), so that a fault follows the call however it was bound.
enum class Call {
    Open,
    Openat,
    Linkat,
    Renameat,
    Renameat2,
    Unlinkat,
    Fchown,
    Fchmod,
    Fsetxattr,
    Fgetxattr,
    Flistxattr,
    Fremovexattr,
    Fsync,
    Fdatasync,
    Flock,
    Ftruncate,
    Fallocate,
    Pwrite,
    Write,
    Pread,
    Read,
    Lseek,
    Fstat,
    Fstatat,
    Statx,
    Fstatvfs,
    Fstatfs,
    Getrlimit,
    Readlinkat,
    Fcntl,
    Faccessat,
    Ioctl,
    Stat,
    Fdopendir,
    Readdir, // readdir and getdents64, a listing with or without a stream
    Openat2, // through syscall(SYS_openat2, ...); other system calls pass
    Close, // closedir too
};
constexpr int kCallCount = int(Call::Close) + 1;
const char* nameOf(Call call);

// What a call's descriptor is: the descriptor it works on, or for the calls
// that take a directory and a name (openat, linkat...), the directory's.
enum class FdKind {
    None, // the call takes no descriptor (open, getrlimit)
    Cwd, // AT_FDCWD
    Directory,
    Regular,
    Other, // a device, a FIFO, a socket, a symlink opened with O_PATH
    Bad, // not an open descriptor
};
const char* nameOf(FdKind kind);

// One exported symbol of the table.
struct Symbol
{
    const char* name;
    Call call;
};
// Every symbol the test program defines in the table.
const std::vector<Symbol>& symbols();

struct TraceEntry
{
    Call call;
    const char* symbol;
    FdKind fd;
    std::string detail; // the arguments that tell calls apart: names, flags, sizes
    std::int64_t size; // the byte count of a read or write, else 0
    long result; // -1 with error set, where the call failed
    int error;
    bool injected; // a fault of this table made the call fail
};

// What a fault does at the call it fires on.
enum class Action {
    Fail, // the call is not made and fails with the fault's error
    Short, // a read or write moves half the bytes (at least one) and says so
    Kill, // the process is ended by SIGKILL just before the call
};

// Fires at the matching calls from the first-th on (1 for the first): once,
// the given number of times, or at every one from there when times is 0.
struct Fault
{
    std::optional<Call> call; // any call when empty
    std::optional<FdKind> fd; // any descriptor when empty
    int first = 1;
    int times = 1;
    int error = 0;
    Action action = Action::Fail;
};

// Watches the calls that the code of the shared object at libraryFile makes
// (the object must be loaded). Returns false where it is not.
bool watch(const std::string& libraryFile);
void unwatch();
// Faults fire only on watched calls; several may be set, and the first that
// matches a call decides.
void inject(const Fault& fault);
// How many times a fault fired since watch().
int firedFaults();
// Ends the process with _exit(exitCode) when a fault is about to fire for the
// count+1-th time: a save that keeps retrying a lasting error is stopped
// there rather than waited for. 0 lifts the limit.
void limitFiredFaults(int count, int exitCode);
// The watched calls since watch(), in order.
const std::vector<TraceEntry>& trace();
// A watched fsync or fdatasync reports success without syncing: what a
// process kill or a failed call leaves does not depend on the disk, and a
// sync on a real disk costs milliseconds.
void skipSyncs(bool skip);

// Runs action just before the next renameat2 of this process.
void beforeNextRename(std::function<void()> action);

// Runs action just before the next readlinkat of this process.
void beforeNextReadLink(std::function<void()> action);

// Runs action just after the next flock of this process that takes a lock.
void afterNextLock(std::function<void()> action);

// The next count calls of fsync or fdatasync of this process fail with EIO.
void failSyncs(int count);

void reset();

} // namespace interpose

#endif // NAVCONFIG_TESTS_INTERPOSE_H
