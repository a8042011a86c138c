// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_INTERPOSE_H
#define NAVCONFIG_TESTS_INTERPOSE_H

// System calls of the test program stand in for the C library's, so that a
// test can put another process's move between two steps of a save, or make
// a call fail, without depending on timing. The library's calls reach them
// too, since the test program exports them. Each hook fires once and is
// cleared by reset().

#include <functional>

namespace interpose {

// Runs action just before the next renameat2 of this process.
void beforeNextRename(std::function<void()> action);

// Runs action just before the next readlinkat of this process.
void beforeNextReadLink(std::function<void()> action);

// Runs action just after the next flock of this process that takes a lock.
void afterNextLock(std::function<void()> action);

// The next count calls of fsync or fdatasync fail with EIO.
void failSyncs(int count);

void reset();

} // namespace interpose

#endif // NAVCONFIG_TESTS_INTERPOSE_H
