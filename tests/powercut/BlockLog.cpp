// SPDX-License-Identifier: MIT
// A block device that remembers: a FUSE file system with one file, "disk",
// backed by an image file, that appends every write (offset and bytes),
// every zeroed range and every fsync to a log, in the order it serves them.
// Attached to a loop device (buffered, so that the loop driver passes a file
// system's cache flushes on as fsync), the log is what the disk was told and
// which of it the file system asked to be made durable: enough to rebuild any
// state a power cut may leave.
//
//   navconfig_blocklog IMAGE LOG MOUNTPOINT [fuse options]
//
// SIGUSR1 and SIGUSR2 put a mark into the log before the next request is
// logged (1: recording starts, 2: it ends), so that a mark never falls into
// the middle of a request. The server runs single-threaded so that the log's
// order is the order in which requests were served.
//
// A log record is a header of three little-endian fields, kind (u32), length
// (u32) and offset (u64), followed for a write by length bytes of data.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum : uint32_t { LogWrite = 1, LogFlush = 2, LogZero = 3, LogStart = 4, LogEnd = 5 };

int imageFd = -1;
int logFd = -1;
off_t imageSize;
volatile sig_atomic_t startRequested;
volatile sig_atomic_t endRequested;
const char diskPath[] = "/disk";

int writeAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return 0;
}

int logRecord(uint32_t kind, uint32_t length, uint64_t offset, const void* data)
{
    unsigned char header[16];
    // The build machines are little-endian; the replay reads the same layout.
    memcpy(header, &kind, 4);
    memcpy(header + 4, &length, 4);
    memcpy(header + 8, &offset, 8);
    int res = writeAll(logFd, header, sizeof header);
    if (res == 0 && data != nullptr)
        res = writeAll(logFd, data, length);
    return res;
}

// A mark asked for by a signal goes in before the request being served.
int logPendingMarks()
{
    int res = 0;
    if (startRequested) {
        startRequested = 0;
        res = logRecord(LogStart, 0, 0, nullptr);
    }
    if (res == 0 && endRequested) {
        endRequested = 0;
        res = logRecord(LogEnd, 0, 0, nullptr);
    }
    return res;
}

void onSignal(int sig)
{
    if (sig == SIGUSR1)
        startRequested = 1;
    else
        endRequested = 1;
}

int bl_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    static_cast<void>(fi);
    *st = {};
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0700;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, diskPath) == 0) {
        st->st_mode = S_IFREG | 0600;
        st->st_nlink = 1;
        st->st_size = imageSize;
        return 0;
    }
    return -ENOENT;
}

int bl_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
               struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
    static_cast<void>(offset);
    static_cast<void>(fi);
    static_cast<void>(flags);
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, diskPath + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int bl_open(const char* path, struct fuse_file_info* fi)
{
    if (strcmp(path, diskPath) != 0)
        return -ENOENT;
    // No page cache of FUSE's own between the loop device and the log: each
    // request arrives as the loop driver sent it.
    fi->direct_io = 1;
    return 0;
}

int bl_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    static_cast<void>(path);
    static_cast<void>(fi);
    if (offset >= imageSize)
        return 0;
    if (static_cast<off_t>(size) > imageSize - offset)
        size = static_cast<size_t>(imageSize - offset);
    const ssize_t done = pread(imageFd, buf, size, offset);
    return done < 0 ? -errno : static_cast<int>(done);
}

int bl_write(const char* path, const char* buf, size_t size, off_t offset,
             struct fuse_file_info* fi)
{
    static_cast<void>(path);
    static_cast<void>(fi);
    if (offset + static_cast<off_t>(size) > imageSize)
        return -ENOSPC;
    int res = logPendingMarks();
    if (res == 0)
        res = logRecord(LogWrite, static_cast<uint32_t>(size), static_cast<uint64_t>(offset), buf);
    if (res != 0)
        return res;
    size_t written = 0;
    while (written < size) {
        const ssize_t done =
            pwrite(imageFd, buf + written, size - written, offset + static_cast<off_t>(written));
        if (done < 0)
            return -errno;
        written += static_cast<size_t>(done);
    }
    return static_cast<int>(size);
}

int bl_fsync(const char* path, int datasync, struct fuse_file_info* fi)
{
    static_cast<void>(path);
    static_cast<void>(datasync);
    static_cast<void>(fi);
    int res = logPendingMarks();
    return res != 0 ? res : logRecord(LogFlush, 0, 0, nullptr);
}

// The loop driver turns discards and write-zeroes into fallocate; either way
// the range reads as zeros afterwards, and the log says so.
int bl_fallocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi)
{
    static_cast<void>(path);
    static_cast<void>(fi);
    if (!(mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)))
        return 0; // the image already has every block
    if (offset >= imageSize)
        return 0;
    if (length > imageSize - offset)
        length = imageSize - offset;
    int res = logPendingMarks();
    if (res == 0)
        res = logRecord(LogZero, static_cast<uint32_t>(length), static_cast<uint64_t>(offset),
                        nullptr);
    if (res != 0)
        return res;
    if (fallocate(imageFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length) != 0)
        return -errno;
    return 0;
}

fuse_operations operations()
{
    fuse_operations ops = {};
    ops.getattr = bl_getattr;
    ops.readdir = bl_readdir;
    ops.open = bl_open;
    ops.read = bl_read;
    ops.write = bl_write;
    ops.fsync = bl_fsync;
    ops.fallocate = bl_fallocate;
    return ops;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s IMAGE LOG MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    imageFd = open(argv[1], O_RDWR | O_CLOEXEC);
    if (imageFd < 0) {
        perror(argv[1]);
        return 1;
    }
    struct stat st;
    if (fstat(imageFd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    imageSize = st.st_size;
    logFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) {
        perror(argv[2]);
        return 1;
    }

    struct sigaction action = {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);

    // fuse_main gets: program, mount point, single-threaded, foreground,
    // then whatever the caller added.
    char singleThreaded[] = "-s";
    char foreground[] = "-f";
    std::vector<char*> fuseArgv = {argv[0], argv[3], singleThreaded, foreground};
    for (int i = 4; i < argc; ++i)
        fuseArgv.push_back(argv[i]);
    fuseArgv.push_back(nullptr);
    const fuse_operations ops = operations();
    const fuse_operations* opsPointer = &ops;
    return fuse_main(static_cast<int>(fuseArgv.size() - 1), fuseArgv.data(), opsPointer, nullptr);
}
