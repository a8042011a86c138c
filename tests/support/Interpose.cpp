// SPDX-License-Identifier: MIT
#include "Interpose.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

std::function<void()> g_beforeRename;
std::function<void()> g_afterLock;
std::function<void()> g_beforeReadLink;
int g_failingSyncs = 0;

template<typename Function> Function realFunction(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void fire(std::function<void()>& hook)
{
    if (hook)
        std::exchange(hook, nullptr)();
}

} // namespace

namespace interpose {

void beforeNextRename(std::function<void()> action)
{
    g_beforeRename = std::move(action);
}

void beforeNextReadLink(std::function<void()> action)
{
    g_beforeReadLink = std::move(action);
}

void afterNextLock(std::function<void()> action)
{
    g_afterLock = std::move(action);
}

void failSyncs(int count)
{
    g_failingSyncs = count;
}

void reset()
{
    g_beforeRename = nullptr;
    g_afterLock = nullptr;
    g_beforeReadLink = nullptr;
    g_failingSyncs = 0;
}

} // namespace interpose

extern "C" {

int renameat2(int oldDir, const char* oldName, int newDir, const char* newName,
              unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = realFunction<Rename>("renameat2");
    fire(g_beforeRename);
    return real(oldDir, oldName, newDir, newName, flags);
}

ssize_t readlinkat(int dir, const char* name, char* buffer, size_t size) noexcept
{
    using ReadLink = ssize_t (*)(int, const char*, char*, size_t);
    static const ReadLink real = realFunction<ReadLink>("readlinkat");
    fire(g_beforeReadLink);
    return real(dir, name, buffer, size);
}

int flock(int fd, int operation) noexcept
{
    using Flock = int (*)(int, int);
    static const Flock real = realFunction<Flock>("flock");
    const int result = real(fd, operation);
    if (result == 0 && !(operation & LOCK_UN))
        fire(g_afterLock);
    return result;
}

namespace {

using Sync = int (*)(int);

int sync(Sync real, int fd)
{
    if (g_failingSyncs > 0) {
        --g_failingSyncs;
        errno = EIO;
        return -1;
    }
    return real(fd);
}

} // namespace

int fdatasync(int fd)
{
    static const Sync real = realFunction<Sync>("fdatasync");
    return sync(real, fd);
}

int fsync(int fd)
{
    static const Sync real = realFunction<Sync>("fsync");
    return sync(real, fd);
}

} // extern "C"
