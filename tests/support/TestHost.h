// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_TESTHOST_H
#define NAVCONFIG_TESTS_TESTHOST_H

// Test doubles of the host's logger and utility libraries, for the tests,
// the fuzz targets and the benchmarks. A program that links them defines
// nuv_public::getLogger and nuv_public::CFileUtil::getCurModuleDir itself and
// exports them, so the library's calls reach these instead of the stand-ins
// it is linked with.

#include <log4cplus/loglevel.h>

#include <string>
#include <vector>

namespace testhost {

struct LogRecord
{
    int level;
    std::string message;
    std::string file;
    int line;
    std::string function;
};

// What CFileUtil::getCurModuleDir() returns.
void setModuleDir(const std::string& dir);
const std::string& moduleDir();

// Whether getLogger() reports its logger as usable, and the logger's level.
void setLoggerUsable(bool usable);
void setLogLevel(log4cplus::LogLevel level);

// The records the logger received since the last clearRecords().
const std::vector<LogRecord>& records();
void clearRecords();

// Back to a usable logger at ALL level, no records, no module directory.
void reset();

} // namespace testhost

#endif // NAVCONFIG_TESTS_TESTHOST_H
