// SPDX-License-Identifier: MIT
// The table of interposed calls (Interpose.h) covers the library: every C
// library function the shared object binds to is either in the table or
// one that touches no file, every symbol of the table is the test program's
// own hook, and the library's calls reach the hooks. A call that the file
// layer made through a name the table lacks (a 64-bit twin, a checked
// variant, syscall()) could not be failed, and would pass every fault test
// unnoticed; this is where it shows.
#include "Fixtures.h"
#include "Interpose.h"

#include <QFile>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The names that the shared object's dynamic symbol table leaves for the
// dynamic linker to bind, read from the file itself.
std::vector<std::string> undefinedSymbols(const QString& path)
{
    const QByteArray file = readFile(path);
    std::vector<std::string> names;
    if (file.size() < int(sizeof(Elf64_Ehdr)))
        return names;
    const char* base = file.constData();
    Elf64_Ehdr header;
    std::memcpy(&header, base, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    const auto section = [&](int index) {
        Elf64_Shdr out;
        std::memcpy(&out, base + header.e_shoff + std::size_t(index) * header.e_shentsize,
                    sizeof out);
        return out;
    };
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr strings = section(int(symbols.sh_link));
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size;
             offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, base + symbols.sh_offset + offset, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF && symbol.st_name != 0)
                names.emplace_back(base + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// C library functions that reach no file: memory, strings, time, sleep,
// identity, the C++ runtime's hooks. Anything else the library binds to must
// be in the table.
const std::set<std::string> kTouchesNoFile = {
    "__cxa_atexit",
    "__cxa_finalize",
    "__errno_location",
    "__stack_chk_fail",
    "__assert_fail",
    "abort",
    "clock_gettime",
    "nanosleep",
    "clock_nanosleep",
    "usleep",
    "sched_yield",
    "time",
    "gettimeofday",
    "geteuid",
    "getuid",
    "getegid",
    "getgid",
    "getgroups",
    "getpid",
    "memcmp",
    "memcpy",
    "memmove",
    "memset",
    "memchr",
    "__memcpy_chk",
    "__memmove_chk",
    "__memset_chk",
    "strlen",
    "strnlen",
    "strcmp",
    "strncmp",
    "strchr",
    "strrchr",
    "strstr",
    "strerror",
    "malloc",
    "calloc",
    "realloc",
    "free",
    // Advice on the parse buffers' pages: memory, not files.
    "madvise",
    "posix_memalign",
    "aligned_alloc",
    "qsort",
    "bsearch",
    "__tls_get_addr",
    "_ITM_registerTMCloneTable",
    "_ITM_deregisterTMCloneTable",
    "__gmon_start__",
};

std::set<std::string> tableNames()
{
    std::set<std::string> names;
    for (const interpose::Symbol& symbol : interpose::symbols())
        names.insert(symbol.name);
    return names;
}

std::string objectOf(const void* address)
{
    Dl_info info = {};
    return ::dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

} // namespace

TEST(InterposedCalls, EveryFileCallOfTheLibraryIsInTheTable)
{
    const std::vector<std::string> imports = undefinedSymbols(NAVCONFIG_LIBRARY_FILE);
    ASSERT_FALSE(imports.empty()) << "no dynamic symbols read from " NAVCONFIG_LIBRARY_FILE;
    void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr) << ::dlerror();
    const std::set<std::string> table = tableNames();
    int fromLibc = 0;
    for (const std::string& name : imports) {
        if (!::dlsym(libc, name.c_str()))
            continue; // Qt, the C++ runtime, the host's libraries
        ++fromLibc;
        EXPECT_TRUE(table.count(name) || kTouchesNoFile.count(name))
            << "the library binds to the C library's " << name
            << ", which the table of interposed calls does not cover: add it to "
               "tests/support/Interpose.cpp (or, where it touches no file, to kTouchesNoFile)";
    }
    ::dlclose(libc);
    EXPECT_GT(fromLibc, 10) << "the C library's functions were not told apart";
}

// Each name of the table, looked up as the dynamic linker binds the
// library's calls, is the test program's hook, not the C library's function.
TEST(InterposedCalls, EveryNameOfTheTableIsTheTestProgramsHook)
{
    const std::string self = objectOf(reinterpret_cast<const void*>(&interpose::reset));
    ASSERT_FALSE(self.empty());
    for (const interpose::Symbol& symbol : interpose::symbols()) {
        const void* bound = ::dlsym(RTLD_DEFAULT, symbol.name);
        ASSERT_NE(bound, nullptr) << symbol.name;
        EXPECT_EQ(objectOf(bound), self) << symbol.name << " is not the test program's hook";
    }
}

// The library's own calls reach the hooks and are told apart from the
// test's: a watched load and save trace the calls every save makes, and the
// test's own file calls meanwhile trace nothing.
TEST(InterposedCalls, TheLibrarysCallsAreWatchedAndNoOneElses)
{
    ConfigDir dir;
    dir.write(kButtonFile, "{\"m_button1\": {\"name\": \"one\"}}\n");
    dir.write(kNavFile, "{\"items\": []}\n");
    ASSERT_TRUE(interpose::watch(NAVCONFIG_LIBRARY_FILE));
    (void)readFile(dir.path(kButtonFile));
    EXPECT_TRUE(interpose::trace().empty()) << "the test's own read was traced";
    bool saved = false;
    {
        CJsonOpt opt;
        saved = opt.saveButtonJson(opt.getButtonMap());
    }
    std::set<interpose::Call> calls;
    for (const interpose::TraceEntry& entry : interpose::trace())
        calls.insert(entry.call);
    interpose::reset();
    EXPECT_TRUE(saved);
    for (const interpose::Call call :
         {interpose::Call::Openat, interpose::Call::Flock, interpose::Call::Pread,
          interpose::Call::Pwrite, interpose::Call::Close}) {
        EXPECT_TRUE(calls.count(call)) << interpose::nameOf(call) << " was not traced";
    }
}

// A fault fires on the call it names and on no other, and only as often as
// it says.
TEST(InterposedCalls, AFaultFailsTheCallItNames)
{
    ConfigDir dir;
    const QByteArray old = "{\"m_button1\": {\"name\": \"one\"}}\n";
    dir.write(kButtonFile, old);
    dir.write(kNavFile, "{\"items\": []}\n");
    CJsonOpt opt;
    opt.getButtonMap()[QStringLiteral("m_button2")] = makeNode(QStringLiteral("two"));
    ASSERT_TRUE(interpose::watch(NAVCONFIG_LIBRARY_FILE));
    interpose::Fault fault;
    fault.call = interpose::Call::Pwrite;
    fault.error = ENOSPC;
    fault.times = 0;
    interpose::inject(fault);
    const bool saved = opt.saveButtonJson(opt.getButtonMap());
    const std::vector<interpose::TraceEntry> trace = interpose::trace();
    const int fired = interpose::firedFaults();
    interpose::reset();
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.read(kButtonFile), old);
    int writes = 0;
    for (const interpose::TraceEntry& entry : trace) {
        EXPECT_EQ(entry.injected, entry.call == interpose::Call::Pwrite) << entry.symbol;
        if (entry.call == interpose::Call::Pwrite) {
            ++writes;
            EXPECT_EQ(entry.result, -1);
            EXPECT_EQ(entry.error, ENOSPC);
        }
    }
    EXPECT_GT(writes, 0);
    EXPECT_EQ(fired, writes);
}
