// SPDX-License-Identifier: MIT
#include "Interpose.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <dirent.h>
#include <unistd.h>
#include <utility>

// The hooks are defined under their C library names through asm labels, not
// by redeclaring the C library's prototypes: a header may redirect a name to
// its 64-bit twin, or define it as an inline wrapper where _FORTIFY_SOURCE is
// set, and either would clash with a definition of the same name.
#define NAVCONFIG_EXPORTED_AS(symbol) __asm__(symbol) __attribute__((visibility("default")))

namespace {

// Stands in front of the C library's file calls so that a test can log the calls one loaded object
// makes and have chosen ones fail, come up short or kill the process. watch() finds that object's
// executable segments, and the hooks compare their return address with them: a foreign call goes
// straight to the real function, a watched one builds a Step that logs it in g_watch, picks a
// fault and later stores the outcome. The one-shot actions and the count of failing syncs live
// outside g_watch and act on callers of either sort. watch() discards earlier faults, limits and
// trace, so it has to come before inject() and the other settings, and the trace must be read
// before unwatch() or reset().
struct Range
{
    // First address of the segment, itself inside the range.
    std::uintptr_t begin;
    // One past the last address, so two adjoining segments do not both claim the address where
    // they meet.
    std::uintptr_t end;
};

// The whole state of one watch. unwatch() replaces the object with a fresh one, so a field added
// here is cleared between watches without further code.
struct Watch
{
    std::vector<Range> code; // the watched object's executable segments
    // In the order of injection, which decides between two faults due on the same call: the
    // earlier one fires. A Step points into this vector, so it must not grow or be cleared while a
    // watched call is in progress.
    std::vector<interpose::Fault> faults;
    // Runs parallel to faults and is indexed by the same number; inject() has to extend both
    // together.
    std::vector<int> matches; // per fault, the matching calls so far
    // In the order the calls were entered. A Step finds its entry again by index, so entries must
    // not be removed or reordered while one is alive.
    std::vector<interpose::TraceEntry> trace;
    // Firings summed over the faults: one fault that fires on three calls adds three.
    int fired = 0;
    // Zero means no limit; a positive number is how many firings are let through before the
    // process ends.
    int firedLimit = 0;
    // Exit status used when the limit is reached, so that a parent process can tell this end from
    // others.
    int limitExitCode = 0;
    // Makes watched syncs report success without running; they are still traced and can still be
    // failed by a fault.
    bool skipSyncs = false;
};

// Read by every hook before anything else; the rest is touched only while it
// is set, by the thread that makes the watched calls.
std::atomic<bool> g_watching{false};
// Has no lock of its own. A second thread making watched calls would race on the trace and the
// counters.
Watch g_watch;

// Run once by the next renameat2, then emptied; plain renameat does not look at it.
std::function<void()> g_beforeRename;
// Run once after the next flock that succeeds in taking a lock; an unlock or a failed attempt
// leaves it waiting.
std::function<void()> g_afterLock;
// Run once ahead of the next readlinkat, before the link is read, so the action can still change
// what the call will find.
std::function<void()> g_beforeReadLink;
// How many further fsync or fdatasync calls fail with EIO. The two share this count, and callers
// outside the watched object use it up as well.
int g_failingSyncs = 0;

// Looks the name up with RTLD_NEXT, which starts the search after the object holding this code; an
// ordinary lookup could find the hook itself and recurse without end. The result is cached in the
// slot. Two threads that race here both look up the same name and store the same pointer, so
// relaxed order is enough. A failed lookup gives null, which is not remembered: the next call
// searches again.
template<typename Function> Function resolve(std::atomic<void*>& slot, const char* name)
{
    void* real = slot.load(std::memory_order_relaxed);
    if (!real) {
        real = ::dlsym(RTLD_NEXT, name);
        slot.store(real, std::memory_order_relaxed);
    }
    return reinterpret_cast<Function>(real);
}

// Shared by kindOf() and the fstat hook. kindOf() calls through it directly, so its own look at a
// descriptor adds nothing to the trace and uses up no fault.
std::atomic<void*> g_realFstat;

// Decides by where the call returns to. With one range from 0x1000 to 0x2000, a return address of
// 0x1000 or 0x1fff is watched and 0x2000 is not. A call that another library makes on the object's
// behalf returns into that library and so does not count.
bool watched(const void* caller)
{
    // Tested before the ranges, which are filled in and cleared while the flag is off. It also
    // keeps the cost for unwatched runs to one atomic load.
    if (!g_watching.load(std::memory_order_relaxed))
        return false;
    // Compared as integers, because ordering pointers into unrelated objects has no defined result
    // in C++.
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    for (const Range& range : g_watch.code) {
        if (address >= range.begin && address < range.end)
            return true;
    }
    return false;
}

// Classifies a descriptor for the trace and for faults that select by kind. The hooks call it
// before the real function, which matters most for close, after which the descriptor could no
// longer be examined.
interpose::FdKind kindOf(int fd)
{
    using interpose::FdKind;
    // Has to come before the test for negative numbers: AT_FDCWD is itself negative and would
    // otherwise be reported as Bad.
    if (fd == AT_FDCWD)
        return FdKind::Cwd;
    using Fstat = int (*)(int, struct stat*);
    struct stat info = {};
    // A negative number is rejected without a system call; a closed or unused one is found out by
    // fstat failing. Both give Bad.
    if (fd < 0 || resolve<Fstat>(g_realFstat, "fstat")(fd, &info) != 0)
        return FdKind::Bad;
    if (S_ISDIR(info.st_mode))
        return FdKind::Directory;
    // Pipes, sockets, devices and the like fall into Other.
    return S_ISREG(info.st_mode) ? FdKind::Regular : FdKind::Other;
}

// Spells the flags for the trace: O_RDWR | O_CREAT | O_EXCL becomes "rw|O_CREAT|O_EXCL". Flags
// without a line here, such as O_CLOEXEC, are left out of the text, so a test cannot tell from the
// trace whether they were given.
std::string openFlags(int flags)
{
    // The access mode is a small number within the flags, not a set of bits. O_RDONLY is 0 on
    // Linux, so it can be recognised only by masking and comparing, not by testing a bit.
    std::string out = (flags & O_ACCMODE) == O_RDONLY   ? "r"
                      : (flags & O_ACCMODE) == O_WRONLY ? "w"
                                                        : "rw";
    const auto add = [&](bool set, const char* name) {
        if (set)
            out += std::string("|") + name;
    };
    add((flags & O_PATH) != 0, "O_PATH");
    // O_TMPFILE includes the bit of O_DIRECTORY, so its bits are compared as a whole. A plain
    // non-zero test would report O_TMPFILE for an ordinary open of a directory.
    add((flags & O_TMPFILE) == O_TMPFILE, "O_TMPFILE");
    // The other half of that overlap: O_DIRECTORY is named only where its bit is not part of
    // O_TMPFILE, so one open does not show both.
    add((flags & O_TMPFILE) != O_TMPFILE && (flags & O_DIRECTORY), "O_DIRECTORY");
    add((flags & O_CREAT) != 0, "O_CREAT");
    add((flags & O_EXCL) != 0, "O_EXCL");
    add((flags & O_TRUNC) != 0, "O_TRUNC");
    add((flags & O_APPEND) != 0, "O_APPEND");
    add((flags & O_NOFOLLOW) != 0, "O_NOFOLLOW");
    return out;
}

// A null pointer becomes null without quotes, which stays distinct from a file called "null".
// Without the test, building the string from a null pointer would be undefined.
std::string quoted(const char* name)
{
    return name ? std::string("\"") + name + "\"" : std::string("null");
}

// A selector that is not set accepts whatever the call has, and both must accept. A fault with
// neither set therefore matches each watched call, while one with a call and a descriptor kind
// needs the two together.
bool matches(const interpose::Fault& fault, const interpose::TraceEntry& entry)
{
    return (!fault.call || *fault.call == entry.call) && (!fault.fd || *fault.fd == entry.fd);
}

// One watched call: traced on entry, with the fault that fires on it, if
// any, and completed with what it returned.
class Step
{
public:
    // Logs the call before it is made, with result and error at 0 until done() or failed() fills
    // them in, then lets the faults count it. By the end of the constructor the outcome is
    // settled: a hook need only ask fails(), and a Kill has already ended the process with the
    // real call not made.
    Step(interpose::Call call, const char* symbol, interpose::FdKind fd, std::string detail,
         std::int64_t size = 0)
        : m_index(g_watch.trace.size())
    {
        // Growing the trace may allocate and change errno. The caller's value is put back at the
        // end, so the real call starts with the errno it would have had without the hook.
        const int savedErrno = errno;
        g_watch.trace.push_back({call, symbol, fd, std::move(detail), size, 0, 0, false});
        // Stays valid through the loop because nothing is appended to the trace there.
        const interpose::TraceEntry& entry = g_watch.trace.back();
        // Goes through the whole list even after a fault is chosen, so that the later faults count
        // this call too.
        for (std::size_t i = 0; i < g_watch.faults.size(); ++i) {
            const interpose::Fault& fault = g_watch.faults[i];
            if (!matches(fault, entry))
                continue;
            // Counted before the test for a fault already chosen. A second fault's "third matching
            // call" thus means the third such call made, not the third that was left over by the
            // others.
            const int n = ++g_watch.matches[i];
            // The count is 1 for the first match. With first 2 and times 3 the fault is due on
            // matches 2, 3 and 4, since 5 reaches 2 + 3. With times 0 there is no upper end, and
            // it stays due from first on.
            if (m_fault || n < fault.first || (fault.times > 0 && n >= fault.first + fault.times))
                continue;
            // Points into the vector of faults, not at a copy, which is why that vector must hold
            // still until this Step is gone.
            m_fault = &fault;
        }
        if (m_fault) {
            // Checked before counting. With a limit of 3 the first three firings take effect, and
            // the call on which a fourth would fire ends the process instead, before it is made.
            // _exit runs no exit handlers and flushes no stdio buffers, so the files are left as
            // the earlier calls made them.
            if (g_watch.firedLimit > 0 && g_watch.fired >= g_watch.firedLimit)
                ::_exit(g_watch.limitExitCode);
            ++g_watch.fired;
            // Set for whichever action fired, so the trace shows a shortened call as injected even
            // though it succeeded.
            g_watch.trace.back().injected = true;
            // SIGKILL can be neither caught nor blocked, so no destructor or handler gets to tidy
            // up: the state on disk is that of a process cut off just before this call.
            if (m_fault->action == interpose::Action::Kill)
                ::kill(::getpid(), SIGKILL);
        }
        errno = savedErrno;
    }

    // Whether the call is not to be made.
    bool fails() const { return m_fault && m_fault->action == interpose::Action::Fail; }
    // Acted on through shortened(), which the read and write hooks use. In the other hooks a fault
    // of this kind is counted and marked in the trace, but the call goes through whole.
    bool shortens() const { return m_fault && m_fault->action == interpose::Action::Short; }
    // To be asked only after fails() has said yes, since it reads the fault without checking that
    // there is one.
    int error() const { return m_fault->error; }

    // Ends the Step in place of the real call, or after it for close and closedir. It needs a
    // fault to be present. errno is set last, as the C library would leave it. A hook that returns
    // a pointer uses this for the record and for errno and then returns null itself.
    template<typename Result> Result failed()
    {
        record(-1, m_fault->error);
        errno = m_fault->error;
        return Result(-1);
    }

    // The hooks pass the real call as the argument, so it has run by the time the body starts and
    // errno is still its own. The result is handed back, which lets a hook finish in one
    // expression.
    template<typename Result> Result done(Result result)
    {
        // Read first, so that writing the trace cannot disturb the error the caller is about to
        // look at.
        const int error = errno;
        // A successful call may leave an old value in errno, so the error is recorded just for
        // negative results and is 0 otherwise.
        record(long(result), result < 0 ? error : 0);
        errno = error;
        return result;
    }

    // Halves the count under a Short fault and leaves it alone otherwise: 10 becomes 5, 7 becomes
    // 3, and 1 stays 1. The lower bound matters because a read of nothing would look like the end
    // of the file rather than a short read.
    std::size_t shortened(std::size_t count) const
    {
        return shortens() ? std::max<std::size_t>(count / 2, 1) : count;
    }

private:
    // Finds the entry by index, since a reference taken at construction would dangle if the trace
    // had grown and moved in the meantime.
    void record(long result, int error)
    {
        interpose::TraceEntry& entry = g_watch.trace[m_index];
        entry.result = result;
        entry.error = error;
    }

    // Taken from the trace's size before the entry is appended, which makes it that entry's
    // position.
    std::size_t m_index;
    // Null while no fault fires on this call, which is the usual case; fails() and shortens() test
    // for that before reading it.
    const interpose::Fault* m_fault = nullptr;
};

// Empties the hook before running what it held. The action may thus make the same kind of call
// itself without being started again, and may set up a new action for the call after.
void fire(std::function<void()>& hook)
{
    if (hook)
        std::exchange(hook, nullptr)();
}

} // namespace

namespace interpose {

// The table is indexed by the enumerator's value, so its order has to follow the declaration of
// Call. A surplus name does not compile, but a missing one leaves a null pointer at the end, and a
// swapped pair goes unnoticed by the compiler.
const char* nameOf(Call call)
{
    static const char* const names[kCallCount] = {
        "open",      "openat",    "linkat",    "renameat",  "renameat2",  "unlinkat",
        "fchown",    "fchmod",    "fsetxattr", "fgetxattr", "flistxattr", "fremovexattr",
        "fsync",     "fdatasync", "flock",     "ftruncate", "fallocate",  "pwrite",
        "write",     "pread",     "read",      "lseek",     "fstat",      "fstatat",
        "statx",     "fstatvfs",  "fstatfs",   "getrlimit", "readlinkat", "fcntl",
        "faccessat", "ioctl",     "stat",      "fdopendir", "readdir",    "openat2",
        "close"};
    return names[int(call)];
}

// There is no default label, so a compiler can warn when a new kind has no case here. The value
// after the switch serves numbers that are no enumerator.
const char* nameOf(FdKind kind)
{
    switch (kind) {
    case FdKind::None: return "-";
    case FdKind::Cwd: return "cwd";
    case FdKind::Directory: return "dir";
    case FdKind::Regular: return "file";
    case FdKind::Other: return "other";
    case FdKind::Bad: return "bad";
    }
    return "?";
}

// Recognises the library by device and inode, not by its path, so a symbolic link or a relative
// name finds it too. The library must already be loaded. False means that the file could not be
// examined or that no loaded object is that file; watching is then off, and whatever an earlier
// watch held is gone.
bool watch(const std::string& libraryFile)
{
    // Done first, so the stat calls below are made with watching off and leave no entries in the
    // new trace.
    unwatch();
    struct stat library = {};
    if (::stat(libraryFile.c_str(), &library) != 0)
        return false;
    // Carries the wanted file in and the segments out through the void pointer of dl_iterate_phdr,
    // whose C callback cannot be a lambda with captures.
    struct Search
    {
        struct stat library;
        std::vector<Range> code;
    } search{library, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            struct stat object = {};
            // The main program is listed under an empty name and is passed over, as are entries
            // whose name is no file on disk, such as the kernel's vDSO. Returning 0 goes on to the
            // next object.
            if (!info->dlpi_name || !*info->dlpi_name || ::stat(info->dlpi_name, &object) != 0 ||
                object.st_dev != search->library.st_dev || object.st_ino != search->library.st_ino)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                // A return address points into code, so data segments are left out. An object may
                // have several executable segments, and each gets its own range.
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
                    // The segment's address is relative to where the object was loaded. Loaded at
                    // 0x7f0000000000 with a segment at 0x1000 of size 0x500, the range runs from
                    // 0x7f0000001000 up to 0x7f0000001500.
                    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                    search->code.push_back({begin, begin + segment.p_memsz});
                }
            }
            // A non-zero result stops the iteration, as the object has been found.
            return 1;
        },
        &search);
    // Still empty when the file exists but is not loaded in this process.
    if (search.code.empty())
        return false;
    // Stored before the flag goes up, because the hooks read the ranges as soon as they see it
    // set.
    g_watch.code = std::move(search.code);
    g_watching.store(true);
    return true;
}

// Lowers the flag before clearing the state, so a hook entered afterwards forwards without looking
// at it. The trace and the number of fired faults are lost here. The one-shot actions and the
// failing syncs stay armed; reset() clears those too.
void unwatch()
{
    g_watching.store(false);
    g_watch = Watch();
}

// Adds the counter along with the fault. It starts at 0, so calls made before the injection do not
// count towards the fault's first match. Not to be called while a watched call is in progress, as
// the vectors may move.
void inject(const Fault& fault)
{
    g_watch.faults.push_back(fault);
    g_watch.matches.push_back(0);
}

// Starts at 0 with each watch. A call on which the limit ended the process is not included, as the
// exit comes before the increment.
int firedFaults()
{
    return g_watch.fired;
}

// Belongs to the current watch and has to be set after watch(). A count of 0 lifts the limit
// again.
void limitFiredFaults(int count, int exitCode)
{
    g_watch.firedLimit = count;
    g_watch.limitExitCode = exitCode;
}

// Refers to the live trace, not a copy: it grows with further watched calls and is emptied by
// unwatch(). A test that needs the entries afterwards has to copy them.
const std::vector<TraceEntry>& trace()
{
    return g_watch.trace;
}

// Lasts until it is changed or the watch ends, and has to be set after watch() for the same
// reason.
void skipSyncs(bool skip)
{
    g_watch.skipSyncs = skip;
}

// Replaces an action still waiting, and an empty function cancels it. It needs no watch and runs
// in the thread that makes the rename.
void beforeNextRename(std::function<void()> action)
{
    g_beforeRename = std::move(action);
}

// Works without a watch as well. An action that no readlinkat has triggered stays armed until it
// is replaced or reset() drops it.
void beforeNextReadLink(std::function<void()> action)
{
    g_beforeReadLink = std::move(action);
}

// The action runs while the new lock is held and before flock returns to its caller, which lets a
// test act at the very moment the lock is taken.
void afterNextLock(std::function<void()> action)
{
    g_afterLock = std::move(action);
}

// Sets the count rather than adding to it: 2 makes the next two syncs fail whatever was left
// before, and 0 turns the failures off.
void failSyncs(int count)
{
    g_failingSyncs = count;
}

// Returns to the starting state, including what unwatch() leaves armed. An action left behind by
// one test would otherwise run in the next.
void reset()
{
    unwatch();
    g_beforeRename = nullptr;
    g_afterLock = nullptr;
    g_beforeReadLink = nullptr;
    g_failingSyncs = 0;
}

} // namespace interpose

// The hooks. Each forwards at once unless its caller is watched; a watched
// call is traced and may be failed, shortened or end the process.
using interpose::Call;

namespace {

// open, openat and their twins: the mode is there only where the flags
// create a file.
mode_t modeArgument(int flags, va_list arguments)
{
    // Reading an argument that was not passed is undefined, hence 0 in that case. O_TMPFILE is
    // compared in full because it shares a bit with O_DIRECTORY, and opening a directory brings no
    // mode. The value is read as an int, the form in which callers pass it.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int))
                                                                 : 0;
}

// Common body of the open variants. The caller's address is handed in because, taken here, it
// would lie in the exported hook. The slot and the symbol belong together: a slot used with two
// names would keep the function found first.
int openHook(std::atomic<void*>& slot, const char* symbol, const void* caller, const char* path,
             int flags, mode_t mode)
{
    using Open = int (*)(const char*, int, ...);
    const Open real = resolve<Open>(slot, symbol);
    if (!watched(caller))
        return real(path, flags, mode);
    // The log carries the symbol that was looked up, while faults select by Call, so one fault on
    // Call::Open covers open and open64 alike.
    Step step(Call::Open, symbol, interpose::FdKind::None, quoted(path) + " " + openFlags(flags));
    // Just one branch of the conditional is evaluated, so a failed open does not touch the file
    // system, not even to create the file.
    return step.fails() ? step.failed<int>() : step.done(real(path, flags, mode));
}

// Differs from openHook in having a directory: its kind goes into the trace, so a fault can be
// aimed at opens relative to a directory or to the working directory.
int openatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int dir,
               const char* path, int flags, mode_t mode)
{
    using Openat = int (*)(int, const char*, int, ...);
    const Openat real = resolve<Openat>(slot, symbol);
    if (!watched(caller))
        return real(dir, path, flags, mode);
    Step step(Call::Openat, symbol, kindOf(dir), quoted(path) + " " + openFlags(flags));
    return step.fails() ? step.failed<int>() : step.done(real(dir, path, flags, mode));
}

// Kept outside the functions because the plain hook and its checked form share one: open and
// __open_2 both end in the real open.
std::atomic<void*> g_open, g_open64, g_openat, g_openat64;

} // namespace

extern "C" {

// The asm label has to stand on a declaration, as GCC does not accept it on a definition; hence
// the pair for each hook. The label makes the function the program's open while the C++ name stays
// free of clashes.
int hook_open(const char*, int, ...) NAVCONFIG_EXPORTED_AS("open");
// The return address is taken here, in the exported function itself, where it is the place that
// called open. Taken one level down it would name this hook, and no call would be recognised as
// the watched object's.
int hook_open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openHook(g_open, "open", __builtin_return_address(0), path, flags, mode);
}

int hook_open64(const char*, int, ...) NAVCONFIG_EXPORTED_AS("open64");
// Forwards to the real open64 and not to open, as the two may differ in how they treat large files
// on some platforms.
int hook_open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openHook(g_open64, "open64", __builtin_return_address(0), path, flags, mode);
}

// What _FORTIFY_SOURCE binds an open without a mode to; the flags create
// nothing there.
int hook_open_2(const char*, int) NAVCONFIG_EXPORTED_AS("__open_2");
// Looks up and logs plain open, so the trace does not show whether the library was built with the
// checked form.
int hook_open_2(const char* path, int flags)
{
    return openHook(g_open, "open", __builtin_return_address(0), path, flags, 0);
}

int hook_open64_2(const char*, int) NAVCONFIG_EXPORTED_AS("__open64_2");
int hook_open64_2(const char* path, int flags)
{
    return openHook(g_open64, "open64", __builtin_return_address(0), path, flags, 0);
}

int hook_openat(int, const char*, int, ...) NAVCONFIG_EXPORTED_AS("openat");
// A variadic function cannot pass its arguments on to another one as they are, so the mode is
// taken out here and travels as a named parameter.
int hook_openat(int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openatHook(g_openat, "openat", __builtin_return_address(0), dir, path, flags, mode);
}

int hook_openat64(int, const char*, int, ...) NAVCONFIG_EXPORTED_AS("openat64");
int hook_openat64(int dir, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openatHook(g_openat64, "openat64", __builtin_return_address(0), dir, path, flags, mode);
}

int hook_openat_2(int, const char*, int) NAVCONFIG_EXPORTED_AS("__openat_2");
// Shares the slot of openat and shows up under that name in the trace.
int hook_openat_2(int dir, const char* path, int flags)
{
    return openatHook(g_openat, "openat", __builtin_return_address(0), dir, path, flags, 0);
}

int hook_openat64_2(int, const char*, int) NAVCONFIG_EXPORTED_AS("__openat64_2");
int hook_openat64_2(int dir, const char* path, int flags)
{
    return openatHook(g_openat64, "openat64", __builtin_return_address(0), dir, path, flags, 0);
}

int hook_linkat(int, const char*, int, const char*, int) NAVCONFIG_EXPORTED_AS("linkat");
int hook_linkat(int oldDir, const char* oldName, int newDir, const char* newName, int flags)
{
    // A slot inside the function is enough where a single exported hook uses the real function.
    static std::atomic<void*> slot;
    using Linkat = int (*)(int, const char*, int, const char*, int);
    const Linkat real = resolve<Linkat>(slot, "linkat");
    if (!watched(__builtin_return_address(0)))
        return real(oldDir, oldName, newDir, newName, flags);
    // The kind is that of the directory the new name goes into; the old directory does not appear.
    // AT_EMPTY_PATH marks a link made from a descriptor, and AT_SYMLINK_FOLLOW one made through a
    // link such as those in /proc/self/fd.
    Step step(Call::Linkat, "linkat", kindOf(newDir),
              quoted(oldName) + " -> " + quoted(newName) +
                  (flags & AT_EMPTY_PATH ? " AT_EMPTY_PATH" : "") +
                  (flags & AT_SYMLINK_FOLLOW ? " AT_SYMLINK_FOLLOW" : ""));
    return step.fails() ? step.failed<int>()
                        : step.done(real(oldDir, oldName, newDir, newName, flags));
}

int hook_renameat(int, const char*, int, const char*) NAVCONFIG_EXPORTED_AS("renameat");
int hook_renameat(int oldDir, const char* oldName, int newDir, const char* newName)
{
    static std::atomic<void*> slot;
    using Renameat = int (*)(int, const char*, int, const char*);
    const Renameat real = resolve<Renameat>(slot, "renameat");
    if (!watched(__builtin_return_address(0)))
        return real(oldDir, oldName, newDir, newName);
    // As with linkat, the kind describes the target directory. The detail reads "a" -> "b", each
    // name in its own quotes.
    Step step(Call::Renameat, "renameat", kindOf(newDir),
              quoted(oldName) + " -> " + quoted(newName));
    return step.fails() ? step.failed<int>() : step.done(real(oldDir, oldName, newDir, newName));
}

int hook_renameat2(int, const char*, int, const char*, unsigned) NAVCONFIG_EXPORTED_AS("renameat2");
int hook_renameat2(int oldDir, const char* oldName, int newDir, const char* newName, unsigned flags)
{
    static std::atomic<void*> slot;
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    const Renameat2 real = resolve<Renameat2>(slot, "renameat2");
    // Comes before the test for the caller, so a rename from elsewhere sets it off too. It also
    // comes before the Step: calls the action makes are logged ahead of the rename, and the action
    // may change the watch or its faults without disturbing a Step in progress.
    fire(g_beforeRename);
    if (!watched(__builtin_return_address(0)))
        return real(oldDir, oldName, newDir, newName, flags);
    // The two flags are spelled out because they change what the rename does: RENAME_EXCHANGE
    // swaps both names, and RENAME_NOREPLACE fails if the new one exists.
    Step step(Call::Renameat2, "renameat2", kindOf(newDir),
              quoted(oldName) + " -> " + quoted(newName) +
                  (flags & RENAME_EXCHANGE ? " RENAME_EXCHANGE" : "") +
                  (flags & RENAME_NOREPLACE ? " RENAME_NOREPLACE" : ""));
    return step.fails() ? step.failed<int>()
                        : step.done(real(oldDir, oldName, newDir, newName, flags));
}

int hook_unlinkat(int, const char*, int) NAVCONFIG_EXPORTED_AS("unlinkat");
int hook_unlinkat(int dir, const char* name, int flags)
{
    static std::atomic<void*> slot;
    using Unlinkat = int (*)(int, const char*, int);
    const Unlinkat real = resolve<Unlinkat>(slot, "unlinkat");
    if (!watched(__builtin_return_address(0)))
        return real(dir, name, flags);
    // The flags are passed on but not logged, so removing a directory with AT_REMOVEDIR looks like
    // removing a file.
    Step step(Call::Unlinkat, "unlinkat", kindOf(dir), quoted(name));
    return step.fails() ? step.failed<int>() : step.done(real(dir, name, flags));
}

int hook_fchown(int, uid_t, gid_t) NAVCONFIG_EXPORTED_AS("fchown");
int hook_fchown(int fd, uid_t owner, gid_t group)
{
    static std::atomic<void*> slot;
    using Fchown = int (*)(int, uid_t, gid_t);
    const Fchown real = resolve<Fchown>(slot, "fchown");
    if (!watched(__builtin_return_address(0)))
        return real(fd, owner, group);
    // Converted to int so that the "leave unchanged" id shows as -1 and not as 4294967295:
    // changing just the group to 100 is logged as "-1:100".
    Step step(Call::Fchown, "fchown", kindOf(fd),
              std::to_string(int(owner)) + ":" + std::to_string(int(group)));
    return step.fails() ? step.failed<int>() : step.done(real(fd, owner, group));
}

int hook_fchmod(int, mode_t) NAVCONFIG_EXPORTED_AS("fchmod");
int hook_fchmod(int fd, mode_t mode)
{
    static std::atomic<void*> slot;
    using Fchmod = int (*)(int, mode_t);
    const Fchmod real = resolve<Fchmod>(slot, "fchmod");
    if (!watched(__builtin_return_address(0)))
        return real(fd, mode);
    char octal[16];
    // Four digits at least, with a leading zero, so 0644 is logged as "0644". The buffer has room
    // for a 32-bit value, which takes 11 octal digits and the terminator.
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode));
    Step step(Call::Fchmod, "fchmod", kindOf(fd), octal);
    return step.fails() ? step.failed<int>() : step.done(real(fd, mode));
}

int hook_fsetxattr(int, const char*, const void*, size_t, int) NAVCONFIG_EXPORTED_AS("fsetxattr");
int hook_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    static std::atomic<void*> slot;
    using Fsetxattr = int (*)(int, const char*, const void*, size_t, int);
    const Fsetxattr real = resolve<Fsetxattr>(slot, "fsetxattr");
    if (!watched(__builtin_return_address(0)))
        return real(fd, name, value, size, flags);
    // The size of the value is logged, its bytes are not.
    Step step(Call::Fsetxattr, "fsetxattr", kindOf(fd), quoted(name), std::int64_t(size));
    return step.fails() ? step.failed<int>() : step.done(real(fd, name, value, size, flags));
}

ssize_t hook_fgetxattr(int, const char*, void*, size_t) NAVCONFIG_EXPORTED_AS("fgetxattr");
ssize_t hook_fgetxattr(int fd, const char* name, void* value, size_t size)
{
    static std::atomic<void*> slot;
    using Fgetxattr = ssize_t (*)(int, const char*, void*, size_t);
    const Fgetxattr real = resolve<Fgetxattr>(slot, "fgetxattr");
    if (!watched(__builtin_return_address(0)))
        return real(fd, name, value, size);
    // The size is that of the caller's buffer. It is 0 when the caller asks how long the value is,
    // and the length then appears as the entry's result.
    Step step(Call::Fgetxattr, "fgetxattr", kindOf(fd), quoted(name), std::int64_t(size));
    return step.fails() ? step.failed<ssize_t>() : step.done(real(fd, name, value, size));
}

ssize_t hook_flistxattr(int, char*, size_t) NAVCONFIG_EXPORTED_AS("flistxattr");
ssize_t hook_flistxattr(int fd, char* list, size_t size)
{
    static std::atomic<void*> slot;
    using Flistxattr = ssize_t (*)(int, char*, size_t);
    const Flistxattr real = resolve<Flistxattr>(slot, "flistxattr");
    if (!watched(__builtin_return_address(0)))
        return real(fd, list, size);
    // Follows the same two-step use: a call with size 0 to learn the length of the list, then one
    // with a buffer. The two are separate matches for a fault.
    Step step(Call::Flistxattr, "flistxattr", kindOf(fd), "", std::int64_t(size));
    return step.fails() ? step.failed<ssize_t>() : step.done(real(fd, list, size));
}

int hook_fremovexattr(int, const char*) NAVCONFIG_EXPORTED_AS("fremovexattr");
int hook_fremovexattr(int fd, const char* name)
{
    static std::atomic<void*> slot;
    using Fremovexattr = int (*)(int, const char*);
    const Fremovexattr real = resolve<Fremovexattr>(slot, "fremovexattr");
    if (!watched(__builtin_return_address(0)))
        return real(fd, name);
    Step step(Call::Fremovexattr, "fremovexattr", kindOf(fd), quoted(name));
    return step.fails() ? step.failed<int>() : step.done(real(fd, name));
}

} // extern "C"

namespace {

using Sync = int (*)(int);

// Shared by fsync and fdatasync, whose real functions come in already resolved. Three things can
// keep a sync from running: the count set by failSyncs(), a fault, and skipSyncs(), tried in this
// order.
int syncHook(Call call, Sync real, const void* caller, int fd)
{
    // Acts ahead of the watch, so such a failure is not traced, is not counted as fired and leaves
    // the match counts of the faults alone.
    if (g_failingSyncs > 0) {
        --g_failingSyncs;
        errno = EIO;
        return -1;
    }
    if (!watched(caller))
        return real(fd);
    Step step(call, interpose::nameOf(call), kindOf(fd), "");
    if (step.fails())
        return step.failed<int>();
    // Placed after the fault has been ruled out, so skipping spares the disk without hiding
    // injected failures. Success is then reported for a sync that did not happen.
    return step.done(g_watch.skipSyncs ? 0 : real(fd));
}

} // namespace

extern "C" {

int hook_fsync(int) NAVCONFIG_EXPORTED_AS("fsync");
int hook_fsync(int fd)
{
    static std::atomic<void*> slot;
    return syncHook(Call::Fsync, resolve<Sync>(slot, "fsync"), __builtin_return_address(0), fd);
}

int hook_fdatasync(int) NAVCONFIG_EXPORTED_AS("fdatasync");
int hook_fdatasync(int fd)
{
    static std::atomic<void*> slot;
    return syncHook(Call::Fdatasync, resolve<Sync>(slot, "fdatasync"), __builtin_return_address(0),
                    fd);
}

int hook_flock(int, int) NAVCONFIG_EXPORTED_AS("flock");
// Does not return from within the branches, as the one-shot action has to run after either of
// them, once the outcome is known.
int hook_flock(int fd, int operation)
{
    static std::atomic<void*> slot;
    using Flock = int (*)(int, int);
    const Flock real = resolve<Flock>(slot, "flock");
    int result = 0;
    if (!watched(__builtin_return_address(0))) {
        result = real(fd, operation);
    } else {
        // Tests bits, because LOCK_NB may be combined with the kind. Whatever is neither an unlock
        // nor exclusive is logged as shared.
        const char* kind = (operation & LOCK_UN)   ? "LOCK_UN"
                           : (operation & LOCK_EX) ? "LOCK_EX"
                                                   : "LOCK_SH";
        Step step(Call::Flock, "flock", kindOf(fd),
                  std::string(kind) + (operation & LOCK_NB ? "|LOCK_NB" : ""));
        result = step.fails() ? step.failed<int>() : step.done(real(fd, operation));
    }
    // The Step has gone out of scope by now, so the action may make watched calls or start another
    // watch. A call that a fault made fail has a result of -1 and leaves the action waiting.
    if (result == 0 && !(operation & LOCK_UN))
        fire(g_afterLock);
    return result;
}

} // extern "C"

namespace {

// The new length is logged twice, as text for reading and as the entry's size for comparing.
int truncateHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                 off_t length)
{
    using Ftruncate = int (*)(int, off_t);
    const Ftruncate real = resolve<Ftruncate>(slot, symbol);
    if (!watched(caller))
        return real(fd, length);
    Step step(Call::Ftruncate, symbol, kindOf(fd), std::to_string(length), length);
    return step.fails() ? step.failed<int>() : step.done(real(fd, length));
}

// The detail puts the length first: 4096 bytes from offset 8192 on are logged as "4096@8192". The
// mode is passed on but does not appear.
int fallocateHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                  int mode, off_t offset, off_t length)
{
    using Fallocate = int (*)(int, int, off_t, off_t);
    const Fallocate real = resolve<Fallocate>(slot, symbol);
    if (!watched(caller))
        return real(fd, mode, offset, length);
    Step step(Call::Fallocate, symbol, kindOf(fd),
              std::to_string(length) + "@" + std::to_string(offset), length);
    return step.fails() ? step.failed<int>() : step.done(real(fd, mode, offset, length));
}

// posix_fallocate returns its error rather than setting errno.
int posixFallocateHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                       off_t offset, off_t length)
{
    using PosixFallocate = int (*)(int, off_t, off_t);
    const PosixFallocate real = resolve<PosixFallocate>(slot, symbol);
    if (!watched(caller))
        return real(fd, offset, length);
    Step step(Call::Fallocate, symbol, kindOf(fd),
              std::to_string(length) + "@" + std::to_string(offset), length);
    // failed() writes the trace and its -1 is dropped, because the caller of posix_fallocate
    // expects the error number itself as the return value.
    if (step.fails()) {
        step.failed<int>();
        return step.error();
    }
    const int error = real(fd, offset, length);
    // Translates to the convention done() expects. If the real call returns ENOSPC, errno becomes
    // ENOSPC, done(-1) records -1 with that error, and the hook still returns ENOSPC.
    errno = error;
    step.done(error ? -1 : 0);
    return error;
}

ssize_t pwriteHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                   const void* buffer, size_t count, off_t offset)
{
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    const Pwrite real = resolve<Pwrite>(slot, symbol);
    if (!watched(caller))
        return real(fd, buffer, count, offset);
    // Logs the count the caller asked for, also when less is written: a Short fault on 100 bytes
    // at offset 0 gives the detail "100@0" and a result of 50.
    Step step(Call::Pwrite, symbol, kindOf(fd),
              std::to_string(count) + "@" + std::to_string(offset), std::int64_t(count));
    // The shortened count goes to the real function, so half the data really is written and the
    // caller has to carry on from there.
    return step.fails() ? step.failed<ssize_t>()
                        : step.done(real(fd, buffer, step.shortened(count), offset));
}

ssize_t preadHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                  void* buffer, size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    const Pread real = resolve<Pread>(slot, symbol);
    if (!watched(caller))
        return real(fd, buffer, count, offset);
    // Count and offset are logged in the same form as for pwrite, which lets a test compare what
    // was read with what was written.
    Step step(Call::Pread, symbol, kindOf(fd), std::to_string(count) + "@" + std::to_string(offset),
              std::int64_t(count));
    // A short read leaves the rest of the caller's buffer untouched.
    return step.fails() ? step.failed<ssize_t>()
                        : step.done(real(fd, buffer, step.shortened(count), offset));
}

// Needs no symbol or slot from outside: read and its checked form both lead to the real read, and
// the slot in this function serves the two.
ssize_t readHook(const void* caller, int fd, void* buffer, size_t count)
{
    static std::atomic<void*> slot;
    using Read = ssize_t (*)(int, void*, size_t);
    const Read real = resolve<Read>(slot, "read");
    if (!watched(caller))
        return real(fd, buffer, count);
    Step step(Call::Read, "read", kindOf(fd), std::to_string(count), std::int64_t(count));
    return step.fails() ? step.failed<ssize_t>()
                        : step.done(real(fd, buffer, step.shortened(count)));
}

off_t lseekHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                off_t offset, int whence)
{
    using Lseek = off_t (*)(int, off_t, int);
    const Lseek real = resolve<Lseek>(slot, symbol);
    if (!watched(caller))
        return real(fd, offset, whence);
    // Offset and whence are logged as plain numbers: a seek to the end with SEEK_END appears as "0
    // 2".
    Step step(Call::Lseek, symbol, kindOf(fd),
              std::to_string(offset) + " " + std::to_string(whence));
    return step.fails() ? step.failed<off_t>() : step.done(real(fd, offset, whence));
}

// The 64-bit twins have slots of their own, because each name is resolved and forwarded to
// separately.
std::atomic<void*> g_ftruncate, g_ftruncate64, g_fallocate, g_fallocate64, g_posixFallocate,
    g_posixFallocate64, g_pwrite, g_pwrite64, g_pread, g_pread64, g_lseek, g_lseek64;

} // namespace

extern "C" {

int hook_ftruncate(int, off_t) NAVCONFIG_EXPORTED_AS("ftruncate");
int hook_ftruncate(int fd, off_t length)
{
    return truncateHook(g_ftruncate, "ftruncate", __builtin_return_address(0), fd, length);
}

int hook_ftruncate64(int, off_t) NAVCONFIG_EXPORTED_AS("ftruncate64");
int hook_ftruncate64(int fd, off_t length)
{
    return truncateHook(g_ftruncate64, "ftruncate64", __builtin_return_address(0), fd, length);
}

int hook_fallocate(int, int, off_t, off_t) NAVCONFIG_EXPORTED_AS("fallocate");
int hook_fallocate(int fd, int mode, off_t offset, off_t length)
{
    return fallocateHook(g_fallocate, "fallocate", __builtin_return_address(0), fd, mode, offset,
                         length);
}

int hook_fallocate64(int, int, off_t, off_t) NAVCONFIG_EXPORTED_AS("fallocate64");
int hook_fallocate64(int fd, int mode, off_t offset, off_t length)
{
    return fallocateHook(g_fallocate64, "fallocate64", __builtin_return_address(0), fd, mode,
                         offset, length);
}

int hook_posix_fallocate(int, off_t, off_t) NAVCONFIG_EXPORTED_AS("posix_fallocate");
int hook_posix_fallocate(int fd, off_t offset, off_t length)
{
    return posixFallocateHook(g_posixFallocate, "posix_fallocate", __builtin_return_address(0), fd,
                              offset, length);
}

int hook_posix_fallocate64(int, off_t, off_t) NAVCONFIG_EXPORTED_AS("posix_fallocate64");
int hook_posix_fallocate64(int fd, off_t offset, off_t length)
{
    return posixFallocateHook(g_posixFallocate64, "posix_fallocate64", __builtin_return_address(0),
                              fd, offset, length);
}

ssize_t hook_pwrite(int, const void*, size_t, off_t) NAVCONFIG_EXPORTED_AS("pwrite");
ssize_t hook_pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    return pwriteHook(g_pwrite, "pwrite", __builtin_return_address(0), fd, buffer, count, offset);
}

ssize_t hook_pwrite64(int, const void*, size_t, off_t) NAVCONFIG_EXPORTED_AS("pwrite64");
ssize_t hook_pwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    return pwriteHook(g_pwrite64, "pwrite64", __builtin_return_address(0), fd, buffer, count,
                      offset);
}

ssize_t hook_write(int, const void*, size_t) NAVCONFIG_EXPORTED_AS("write");
ssize_t hook_write(int fd, const void* buffer, size_t count)
{
    static std::atomic<void*> slot;
    using Write = ssize_t (*)(int, const void*, size_t);
    const Write real = resolve<Write>(slot, "write");
    if (!watched(__builtin_return_address(0)))
        return real(fd, buffer, count);
    // Takes part in shortening like pwrite. It has no offset to log, as the data goes to the
    // descriptor's current position.
    Step step(Call::Write, "write", kindOf(fd), std::to_string(count), std::int64_t(count));
    return step.fails() ? step.failed<ssize_t>()
                        : step.done(real(fd, buffer, step.shortened(count)));
}

ssize_t hook_pread(int, void*, size_t, off_t) NAVCONFIG_EXPORTED_AS("pread");
ssize_t hook_pread(int fd, void* buffer, size_t count, off_t offset)
{
    return preadHook(g_pread, "pread", __builtin_return_address(0), fd, buffer, count, offset);
}

ssize_t hook_pread64(int, void*, size_t, off_t) NAVCONFIG_EXPORTED_AS("pread64");
ssize_t hook_pread64(int fd, void* buffer, size_t count, off_t offset)
{
    return preadHook(g_pread64, "pread64", __builtin_return_address(0), fd, buffer, count, offset);
}

// The checked reads of _FORTIFY_SOURCE: the buffer's size is known and is
// not passed (the hook is the check's caller, not its replacement).
ssize_t hook_pread_chk(int, void*, size_t, off_t, size_t) NAVCONFIG_EXPORTED_AS("__pread_chk");
// Leads to the plain pread and drops the buffer size, so the length check of __pread_chk is not
// made for calls that arrive here.
ssize_t hook_pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t)
{
    return preadHook(g_pread, "pread", __builtin_return_address(0), fd, buffer, count, offset);
}

ssize_t hook_pread64_chk(int, void*, size_t, off_t, size_t) NAVCONFIG_EXPORTED_AS("__pread64_chk");
ssize_t hook_pread64_chk(int fd, void* buffer, size_t count, off_t offset, size_t)
{
    return preadHook(g_pread64, "pread64", __builtin_return_address(0), fd, buffer, count, offset);
}

ssize_t hook_read(int, void*, size_t) NAVCONFIG_EXPORTED_AS("read");
ssize_t hook_read(int fd, void* buffer, size_t count)
{
    return readHook(__builtin_return_address(0), fd, buffer, count);
}

ssize_t hook_read_chk(int, void*, size_t, size_t) NAVCONFIG_EXPORTED_AS("__read_chk");
ssize_t hook_read_chk(int fd, void* buffer, size_t count, size_t)
{
    return readHook(__builtin_return_address(0), fd, buffer, count);
}

off_t hook_lseek(int, off_t, int) NAVCONFIG_EXPORTED_AS("lseek");
off_t hook_lseek(int fd, off_t offset, int whence)
{
    return lseekHook(g_lseek, "lseek", __builtin_return_address(0), fd, offset, whence);
}

off_t hook_lseek64(int, off_t, int) NAVCONFIG_EXPORTED_AS("lseek64");
off_t hook_lseek64(int fd, off_t offset, int whence)
{
    return lseekHook(g_lseek64, "lseek64", __builtin_return_address(0), fd, offset, whence);
}

} // extern "C"

namespace {

int fstatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
              struct stat* info)
{
    using Fstat = int (*)(int, struct stat*);
    const Fstat real = resolve<Fstat>(slot, symbol);
    if (!watched(caller))
        return real(fd, info);
    // kindOf() has already made a real fstat on the same descriptor by now. A Fail fault therefore
    // still logs the true kind, while the caller's struct is left unfilled.
    Step step(Call::Fstat, symbol, kindOf(fd), "");
    return step.fails() ? step.failed<int>() : step.done(real(fd, info));
}

// The stat calls of glibc before 2.33, which a library built against an
// older glibc binds to: a version number first.
int fxstatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int version,
               int fd, struct stat* info)
{
    using Fxstat = int (*)(int, int, struct stat*);
    const Fxstat real = resolve<Fxstat>(slot, symbol);
    if (!watched(caller))
        return real(version, fd, info);
    // Logged as Call::Fstat like the modern form, so a test's fault works whichever of them the
    // library binds to; the symbol tells them apart. The version is passed on unchanged.
    Step step(Call::Fstat, symbol, kindOf(fd), "");
    return step.fails() ? step.failed<int>() : step.done(real(version, fd, info));
}

// Each name starts with a space, so the text can be appended straight to a quoted name: "a"
// AT_SYMLINK_NOFOLLOW. Other flags are not shown, and the string is empty if neither is set.
std::string atFlags(int flags)
{
    std::string out;
    if (flags & AT_SYMLINK_NOFOLLOW)
        out += " AT_SYMLINK_NOFOLLOW";
    if (flags & AT_EMPTY_PATH)
        out += " AT_EMPTY_PATH";
    return out;
}

// The kind is that of the directory the name is relative to, not of the file being examined.
int fstatatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int dir,
                const char* name, struct stat* info, int flags)
{
    using Fstatat = int (*)(int, const char*, struct stat*, int);
    const Fstatat real = resolve<Fstatat>(slot, symbol);
    if (!watched(caller))
        return real(dir, name, info, flags);
    Step step(Call::Fstatat, symbol, kindOf(dir), quoted(name) + atFlags(flags));
    return step.fails() ? step.failed<int>() : step.done(real(dir, name, info, flags));
}

int fxstatatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int version,
                 int dir, const char* name, struct stat* info, int flags)
{
    using Fxstatat = int (*)(int, int, const char*, struct stat*, int);
    const Fxstatat real = resolve<Fxstatat>(slot, symbol);
    if (!watched(caller))
        return real(version, dir, name, info, flags);
    // Gives the same detail as fstatatHook, so expectations about the trace hold for either entry
    // point.
    Step step(Call::Fstatat, symbol, kindOf(dir), quoted(name) + atFlags(flags));
    return step.fails() ? step.failed<int>() : step.done(real(version, dir, name, info, flags));
}

std::atomic<void*> g_fstat64, g_fxstat, g_fxstat64, g_fstatat, g_fstatat64, g_fxstatat,
    g_fxstatat64, g_fstatvfs, g_fstatvfs64, g_fstatfs, g_fstatfs64, g_getrlimit, g_getrlimit64,
    g_readlinkat, g_fcntl, g_fcntl64;

int fstatvfsHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                 struct statvfs* info)
{
    using Fstatvfs = int (*)(int, struct statvfs*);
    const Fstatvfs real = resolve<Fstatvfs>(slot, symbol);
    if (!watched(caller))
        return real(fd, info);
    Step step(Call::Fstatvfs, symbol, kindOf(fd), "");
    return step.fails() ? step.failed<int>() : step.done(real(fd, info));
}

int fstatfsHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd,
                struct statfs* info)
{
    using Fstatfs = int (*)(int, struct statfs*);
    const Fstatfs real = resolve<Fstatfs>(slot, symbol);
    if (!watched(caller))
        return real(fd, info);
    Step step(Call::Fstatfs, symbol, kindOf(fd), "");
    return step.fails() ? step.failed<int>() : step.done(real(fd, info));
}

// No descriptor is involved, hence FdKind::None; a fault that selects by any other kind does not
// match it. The resource is logged by its number.
int getrlimitHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int resource,
                  struct rlimit* limit)
{
    using Getrlimit = int (*)(int, struct rlimit*);
    const Getrlimit real = resolve<Getrlimit>(slot, symbol);
    if (!watched(caller))
        return real(resource, limit);
    Step step(Call::Getrlimit, symbol, interpose::FdKind::None, std::to_string(resource));
    return step.fails() ? step.failed<int>() : step.done(real(resource, limit));
}

ssize_t readlinkatHook(const void* caller, int dir, const char* name, char* buffer, size_t size)
{
    using ReadLink = ssize_t (*)(int, const char*, char*, size_t);
    const ReadLink real = resolve<ReadLink>(g_readlinkat, "readlinkat");
    // Fires for unwatched callers as well, and before the Step, so that what the action does comes
    // ahead of this call in the trace.
    fire(g_beforeReadLink);
    if (!watched(caller))
        return real(dir, name, buffer, size);
    // The size is that of the buffer, and the result is the length of the target without a
    // terminator. A result equal to the size may thus mean that the target was cut off.
    Step step(Call::Readlinkat, "readlinkat", kindOf(dir), quoted(name), std::int64_t(size));
    return step.fails() ? step.failed<ssize_t>() : step.done(real(dir, name, buffer, size));
}

int fcntlHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int fd, int command,
              void* argument)
{
    using Fcntl = int (*)(int, int, ...);
    const Fcntl real = resolve<Fcntl>(slot, symbol);
    if (!watched(caller))
        return real(fd, command, argument);
    // The command is logged by its number and the argument is left out, since its meaning depends
    // on the command.
    Step step(Call::Fcntl, symbol, kindOf(fd), std::to_string(command));
    return step.fails() ? step.failed<int>() : step.done(real(fd, command, argument));
}

} // namespace

extern "C" {

int hook_fstat(int, struct stat*) NAVCONFIG_EXPORTED_AS("fstat");
int hook_fstat(int fd, struct stat* info)
{
    // Uses the slot that kindOf() uses; whichever runs first resolves the real fstat for both.
    return fstatHook(g_realFstat, "fstat", __builtin_return_address(0), fd, info);
}

int hook_fstat64(int, struct stat*) NAVCONFIG_EXPORTED_AS("fstat64");
int hook_fstat64(int fd, struct stat* info)
{
    return fstatHook(g_fstat64, "fstat64", __builtin_return_address(0), fd, info);
}

int hook_fxstat(int, int, struct stat*) NAVCONFIG_EXPORTED_AS("__fxstat");
int hook_fxstat(int version, int fd, struct stat* info)
{
    return fxstatHook(g_fxstat, "__fxstat", __builtin_return_address(0), version, fd, info);
}

int hook_fxstat64(int, int, struct stat*) NAVCONFIG_EXPORTED_AS("__fxstat64");
int hook_fxstat64(int version, int fd, struct stat* info)
{
    return fxstatHook(g_fxstat64, "__fxstat64", __builtin_return_address(0), version, fd, info);
}

int hook_fstatat(int, const char*, struct stat*, int) NAVCONFIG_EXPORTED_AS("fstatat");
int hook_fstatat(int dir, const char* name, struct stat* info, int flags)
{
    return fstatatHook(g_fstatat, "fstatat", __builtin_return_address(0), dir, name, info, flags);
}

int hook_fstatat64(int, const char*, struct stat*, int) NAVCONFIG_EXPORTED_AS("fstatat64");
int hook_fstatat64(int dir, const char* name, struct stat* info, int flags)
{
    return fstatatHook(g_fstatat64, "fstatat64", __builtin_return_address(0), dir, name, info,
                       flags);
}

int hook_fxstatat(int, int, const char*, struct stat*, int) NAVCONFIG_EXPORTED_AS("__fxstatat");
int hook_fxstatat(int version, int dir, const char* name, struct stat* info, int flags)
{
    return fxstatatHook(g_fxstatat, "__fxstatat", __builtin_return_address(0), version, dir, name,
                        info, flags);
}

int hook_fxstatat64(int, int, const char*, struct stat*, int) NAVCONFIG_EXPORTED_AS("__fxstatat64");
int hook_fxstatat64(int version, int dir, const char* name, struct stat* info, int flags)
{
    return fxstatatHook(g_fxstatat64, "__fxstatat64", __builtin_return_address(0), version, dir,
                        name, info, flags);
}

int hook_statx(int, const char*, int, unsigned, struct statx*) NAVCONFIG_EXPORTED_AS("statx");
int hook_statx(int dir, const char* name, int flags, unsigned mask, struct statx* info)
{
    static std::atomic<void*> slot;
    using Statx = int (*)(int, const char*, int, unsigned, struct statx*);
    const Statx real = resolve<Statx>(slot, "statx");
    if (!watched(__builtin_return_address(0)))
        return real(dir, name, flags, mask, info);
    // The mask of wanted fields is passed on but not logged.
    Step step(Call::Statx, "statx", kindOf(dir), quoted(name) + atFlags(flags));
    return step.fails() ? step.failed<int>() : step.done(real(dir, name, flags, mask, info));
}

int hook_fstatvfs(int, struct statvfs*) NAVCONFIG_EXPORTED_AS("fstatvfs");
int hook_fstatvfs(int fd, struct statvfs* info)
{
    return fstatvfsHook(g_fstatvfs, "fstatvfs", __builtin_return_address(0), fd, info);
}

int hook_fstatvfs64(int, struct statvfs*) NAVCONFIG_EXPORTED_AS("fstatvfs64");
int hook_fstatvfs64(int fd, struct statvfs* info)
{
    return fstatvfsHook(g_fstatvfs64, "fstatvfs64", __builtin_return_address(0), fd, info);
}

int hook_fstatfs(int, struct statfs*) NAVCONFIG_EXPORTED_AS("fstatfs");
int hook_fstatfs(int fd, struct statfs* info)
{
    return fstatfsHook(g_fstatfs, "fstatfs", __builtin_return_address(0), fd, info);
}

int hook_fstatfs64(int, struct statfs*) NAVCONFIG_EXPORTED_AS("fstatfs64");
int hook_fstatfs64(int fd, struct statfs* info)
{
    return fstatfsHook(g_fstatfs64, "fstatfs64", __builtin_return_address(0), fd, info);
}

int hook_getrlimit(int, struct rlimit*) NAVCONFIG_EXPORTED_AS("getrlimit");
int hook_getrlimit(int resource, struct rlimit* limit)
{
    return getrlimitHook(g_getrlimit, "getrlimit", __builtin_return_address(0), resource, limit);
}

int hook_getrlimit64(int, struct rlimit*) NAVCONFIG_EXPORTED_AS("getrlimit64");
int hook_getrlimit64(int resource, struct rlimit* limit)
{
    return getrlimitHook(g_getrlimit64, "getrlimit64", __builtin_return_address(0), resource,
                         limit);
}

ssize_t hook_readlinkat(int, const char*, char*, size_t) NAVCONFIG_EXPORTED_AS("readlinkat");
ssize_t hook_readlinkat(int dir, const char* name, char* buffer, size_t size)
{
    return readlinkatHook(__builtin_return_address(0), dir, name, buffer, size);
}

ssize_t hook_readlinkat_chk(int, const char*, char*, size_t, size_t)
    NAVCONFIG_EXPORTED_AS("__readlinkat_chk");
ssize_t hook_readlinkat_chk(int dir, const char* name, char* buffer, size_t size, size_t)
{
    return readlinkatHook(__builtin_return_address(0), dir, name, buffer, size);
}

// The argument is whatever the command takes, an int or a pointer; either
// travels in one register.
int hook_fcntl(int, int, ...) NAVCONFIG_EXPORTED_AS("fcntl");
int hook_fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    // Has to be taken before forwarding, because whether the command uses it is not examined.
    // Commands without an argument, such as F_GETFD, ignore what is passed on.
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlHook(g_fcntl, "fcntl", __builtin_return_address(0), fd, command, argument);
}

int hook_fcntl64(int, int, ...) NAVCONFIG_EXPORTED_AS("fcntl64");
int hook_fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlHook(g_fcntl64, "fcntl64", __builtin_return_address(0), fd, command, argument);
}

int hook_faccessat(int, const char*, int, int) NAVCONFIG_EXPORTED_AS("faccessat");
int hook_faccessat(int dir, const char* name, int mode, int flags)
{
    static std::atomic<void*> slot;
    using Faccessat = int (*)(int, const char*, int, int);
    const Faccessat real = resolve<Faccessat>(slot, "faccessat");
    if (!watched(__builtin_return_address(0)))
        return real(dir, name, mode, flags);
    // The access mode asked for is not logged, so tests for reading and for writing look the same
    // in the trace.
    Step step(Call::Faccessat, "faccessat", kindOf(dir), quoted(name));
    return step.fails() ? step.failed<int>() : step.done(real(dir, name, mode, flags));
}

int hook_ioctl(int, unsigned long, ...) NAVCONFIG_EXPORTED_AS("ioctl");
int hook_ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    static std::atomic<void*> slot;
    using Ioctl = int (*)(int, unsigned long, ...);
    const Ioctl real = resolve<Ioctl>(slot, "ioctl");
    if (!watched(__builtin_return_address(0)))
        return real(fd, request, argument);
    // The request appears as a decimal number, not as the name of its macro.
    Step step(Call::Ioctl, "ioctl", kindOf(fd), std::to_string(request));
    return step.fails() ? step.failed<int>() : step.done(real(fd, request, argument));
}

int statHook(std::atomic<void*>& slot, const char* symbol, const void* caller, const char* path,
             struct stat* info)
{
    using Stat = int (*)(const char*, struct stat*);
    const Stat real = resolve<Stat>(slot, symbol);
    if (!watched(caller))
        return real(path, info);
    // There is no descriptor to classify. The kind is given as Cwd for an absolute path too,
    // although the working directory plays no part in that case.
    Step step(Call::Stat, symbol, interpose::FdKind::Cwd, quoted(path));
    return step.fails() ? step.failed<int>() : step.done(real(path, info));
}

// The old versioned entry points take a version first.
int xstatHook(std::atomic<void*>& slot, const char* symbol, const void* caller, int version,
              const char* path, struct stat* info)
{
    using Xstat = int (*)(int, const char*, struct stat*);
    const Xstat real = resolve<Xstat>(slot, symbol);
    if (!watched(caller))
        return real(version, path, info);
    Step step(Call::Stat, symbol, interpose::FdKind::Cwd, quoted(path));
    return step.fails() ? step.failed<int>() : step.done(real(version, path, info));
}

std::atomic<void*> g_stat, g_stat64, g_xstat, g_xstat64;

int hook_stat(const char*, struct stat*) NAVCONFIG_EXPORTED_AS("stat");
int hook_stat(const char* path, struct stat* info)
{
    return statHook(g_stat, "stat", __builtin_return_address(0), path, info);
}

int hook_stat64(const char*, struct stat*) NAVCONFIG_EXPORTED_AS("stat64");
int hook_stat64(const char* path, struct stat* info)
{
    return statHook(g_stat64, "stat64", __builtin_return_address(0), path, info);
}

int hook_xstat(int, const char*, struct stat*) NAVCONFIG_EXPORTED_AS("__xstat");
int hook_xstat(int version, const char* path, struct stat* info)
{
    return xstatHook(g_xstat, "__xstat", __builtin_return_address(0), version, path, info);
}

int hook_xstat64(int, const char*, struct stat*) NAVCONFIG_EXPORTED_AS("__xstat64");
int hook_xstat64(int version, const char* path, struct stat* info)
{
    return xstatHook(g_xstat64, "__xstat64", __builtin_return_address(0), version, path, info);
}

DIR* hook_fdopendir(int) NAVCONFIG_EXPORTED_AS("fdopendir");
DIR* hook_fdopendir(int fd)
{
    static std::atomic<void*> slot;
    using Fdopendir = DIR* (*)(int);
    const Fdopendir real = resolve<Fdopendir>(slot, "fdopendir");
    if (!watched(__builtin_return_address(0)))
        return real(fd);
    Step step(Call::Fdopendir, "fdopendir", kindOf(fd), "");
    // The real function is not called, so the descriptor stays with the caller, who still has to
    // close it. That is also how a genuine failure of fdopendir leaves it.
    if (step.fails()) {
        step.failed<int>();
        return nullptr;
    }
    DIR* result = real(fd);
    // done() judges by the sign of a number, so the pointer is translated: a stream counts as 0,
    // null as -1 with the errno of the call.
    step.done(result ? 0 : -1);
    return result;
}

extern "C++" {
// The block around it restores C++ linkage, because a template cannot have C linkage. The entry
// type is the parameter that lets readdir and readdir64 share this body.
template<typename Entry>
Entry* readdirHook(std::atomic<void*>& slot, const char* symbol, const void* caller, DIR* entries)
{
    using Readdir = Entry* (*)(DIR*);
    const Readdir real = resolve<Readdir>(slot, symbol);
    if (!watched(caller))
        return real(entries);
    // A stream is classified by the descriptor beneath it. Each entry read is a call of its own,
    // so a fault with first 3 strikes at the third readdir of a listing.
    Step step(Call::Readdir, symbol, kindOf(::dirfd(entries)), "");
    if (step.fails()) {
        step.failed<int>();
        return nullptr;
    }
    const int before = errno;
    // readdir returns null both at the end and on an error, and errno is what separates them. It
    // must be 0 beforehand for that to work.
    errno = 0;
    Entry* entry = real(entries);
    // Null with errno still 0 is the end of the listing and is recorded as a success. Null with an
    // error is recorded as -1.
    step.done(entry || errno == 0 ? 0 : -1);
    // At the end of a listing the real readdir leaves errno as it was, so the value from before
    // the zeroing is put back. After an error the new value stays for the caller.
    if (!entry && errno == 0)
        errno = before;
    return entry;
}
} // extern "C++"

std::atomic<void*> g_readdir, g_readdir64;

dirent* hook_readdir(DIR*) NAVCONFIG_EXPORTED_AS("readdir");
dirent* hook_readdir(DIR* entries)
{
    return readdirHook<dirent>(g_readdir, "readdir", __builtin_return_address(0), entries);
}

dirent64* hook_readdir64(DIR*) NAVCONFIG_EXPORTED_AS("readdir64");
dirent64* hook_readdir64(DIR* entries)
{
    return readdirHook<dirent64>(g_readdir64, "readdir64", __builtin_return_address(0), entries);
}

// A listing read straight from a directory's descriptor: a readdir without
// the stream.
ssize_t hook_getdents64(int, void*, size_t) NAVCONFIG_EXPORTED_AS("getdents64");
ssize_t hook_getdents64(int fd, void* buffer, size_t size)
{
    static std::atomic<void*> slot;
    using Getdents = ssize_t (*)(int, void*, size_t);
    const Getdents real = resolve<Getdents>(slot, "getdents64");
    if (!watched(__builtin_return_address(0)))
        return real(fd, buffer, size);
    // Counts as Call::Readdir, so a fault on listings works for both ways of reading one. Here one
    // call can return many entries: the result is the number of bytes, and 0 at the end.
    Step step(Call::Readdir, "getdents64", kindOf(fd), "");
    return step.fails() ? step.failed<ssize_t>() : step.done(real(fd, buffer, size));
}

// closedir releases the directory whatever it returns, as close does.
int hook_closedir(DIR*) NAVCONFIG_EXPORTED_AS("closedir");
int hook_closedir(DIR* entries)
{
    static std::atomic<void*> slot;
    using Closedir = int (*)(DIR*);
    const Closedir real = resolve<Closedir>(slot, "closedir");
    if (!watched(__builtin_return_address(0)))
        return real(entries);
    // The descriptor has to be asked for now, as the stream no longer exists once the real
    // closedir has run.
    Step step(Call::Close, "closedir", kindOf(::dirfd(entries)), "");
    // Runs even when a fault is due, so an injected failure leaks neither stream nor descriptor.
    // The true result is then replaced by the injected one.
    const int result = real(entries);
    return step.fails() ? step.failed<int>() : step.done(result);
}

// syscall() is variadic; on x86_64 every argument is a register-sized
// integer, so six longs forward any call. Only openat2 (which the C library
// has no wrapper for) is watched; every other system call passes untouched.
long hook_syscall(long, ...) NAVCONFIG_EXPORTED_AS("syscall");
long hook_syscall(long number, ...)
{
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    // Takes six values whatever the call needs, since the number of real arguments depends on the
    // system call. The surplus ones are ignored by the kernel.
    for (long& argument : a)
        argument = va_arg(arguments, long);
    va_end(arguments);
    static std::atomic<void*> slot;
    using Syscall = long (*)(long, ...);
    const Syscall real = resolve<Syscall>(slot, "syscall");
    // The number is compared first, so other system calls are passed on before the caller is
    // looked at.
    if (number != SYS_openat2 || !watched(__builtin_return_address(0)))
        return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    // Arguments 0 and 1 of openat2 are the directory and the path. The structure with the flags
    // and the resolve rules stays out of the trace.
    Step step(Call::Openat2, "syscall", kindOf(int(a[0])),
              quoted(reinterpret_cast<const char*>(a[1])));
    return step.fails() ? step.failed<long>()
                        : step.done(real(number, a[0], a[1], a[2], a[3], a[4], a[5]));
}

// close releases the descriptor whatever it returns, so a failed close is
// one that closed and then reported an error, as Linux does.
int hook_close(int) NAVCONFIG_EXPORTED_AS("close");
int hook_close(int fd)
{
    static std::atomic<void*> slot;
    using Close = int (*)(int);
    const Close real = resolve<Close>(slot, "close");
    if (!watched(__builtin_return_address(0)))
        return real(fd);
    // Built before the descriptor is closed, so its kind can still be found. A Kill fault also
    // strikes at this point, with the descriptor still open.
    Step step(Call::Close, "close", kindOf(fd), "");
    const int result = real(fd);
    // After an injected error the number is already free and may be reused by another open, so a
    // caller that closes again would hit a foreign descriptor.
    return step.fails() ? step.failed<int>() : step.done(result);
}

} // extern "C"

namespace interpose {

// Lists which exported names lead to which Call, several names often to one. It is kept by hand
// beside the hooks: a new hook needs its row here as well, under the exported name and not the C++
// one. "syscall" stands for openat2, the single number that hook watches.
const std::vector<Symbol>& symbols()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const std::vector<Symbol> table = {
        {"open", Call::Open},
        {"open64", Call::Open},
        {"__open_2", Call::Open},
        {"__open64_2", Call::Open},
        {"openat", Call::Openat},
        {"openat64", Call::Openat},
        {"__openat_2", Call::Openat},
        {"__openat64_2", Call::Openat},
        {"linkat", Call::Linkat},
        {"renameat", Call::Renameat},
        {"renameat2", Call::Renameat2},
        {"unlinkat", Call::Unlinkat},
        {"fchown", Call::Fchown},
        {"fchmod", Call::Fchmod},
        {"fsetxattr", Call::Fsetxattr},
        {"fgetxattr", Call::Fgetxattr},
        {"flistxattr", Call::Flistxattr},
        {"fremovexattr", Call::Fremovexattr},
        {"fsync", Call::Fsync},
        {"fdatasync", Call::Fdatasync},
        {"flock", Call::Flock},
        {"ftruncate", Call::Ftruncate},
        {"ftruncate64", Call::Ftruncate},
        {"fallocate", Call::Fallocate},
        {"fallocate64", Call::Fallocate},
        {"posix_fallocate", Call::Fallocate},
        {"posix_fallocate64", Call::Fallocate},
        {"pwrite", Call::Pwrite},
        {"pwrite64", Call::Pwrite},
        {"write", Call::Write},
        {"pread", Call::Pread},
        {"pread64", Call::Pread},
        {"__pread_chk", Call::Pread},
        {"__pread64_chk", Call::Pread},
        {"read", Call::Read},
        {"__read_chk", Call::Read},
        {"lseek", Call::Lseek},
        {"lseek64", Call::Lseek},
        {"fstat", Call::Fstat},
        {"fstat64", Call::Fstat},
        {"__fxstat", Call::Fstat},
        {"__fxstat64", Call::Fstat},
        {"fstatat", Call::Fstatat},
        {"fstatat64", Call::Fstatat},
        {"__fxstatat", Call::Fstatat},
        {"__fxstatat64", Call::Fstatat},
        {"statx", Call::Statx},
        {"fstatvfs", Call::Fstatvfs},
        {"fstatvfs64", Call::Fstatvfs},
        {"fstatfs", Call::Fstatfs},
        {"fstatfs64", Call::Fstatfs},
        {"getrlimit", Call::Getrlimit},
        {"getrlimit64", Call::Getrlimit},
        {"readlinkat", Call::Readlinkat},
        {"__readlinkat_chk", Call::Readlinkat},
        {"fcntl", Call::Fcntl},
        {"fcntl64", Call::Fcntl},
        {"faccessat", Call::Faccessat},
        {"ioctl", Call::Ioctl},
        {"stat", Call::Stat},
        {"stat64", Call::Stat},
        {"__xstat", Call::Stat},
        {"__xstat64", Call::Stat},
        {"fdopendir", Call::Fdopendir},
        {"readdir", Call::Readdir},
        {"readdir64", Call::Readdir},
        {"getdents64", Call::Readdir},
        {"syscall", Call::Openat2},
        {"closedir", Call::Close},
        {"close", Call::Close},
    };
    return table;
}

} // namespace interpose
