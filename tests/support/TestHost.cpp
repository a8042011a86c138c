// SPDX-License-Identifier: MIT
#include "TestHost.h"

#include <CFileUtil.h>
#include <NuvLogger.h>

#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace {

struct HostState
{
    std::string moduleDir;
    bool loggerUsable = true;
    std::vector<testhost::LogRecord> records;
};

// Built on first call, so it is ready however early the library asks for a logger or a module
// directory.
HostState& state()
{
    static HostState hostState;
    return hostState;
}

class CapturingAppender : public log4cplus::Appender
{
public:
    // log4cplus needs this call in the derived destructor: it closes the appender through the
    // virtual close(), which the base destructor could no longer reach.
    ~CapturingAppender() override { destructorImpl(); }
    void close() override { }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        state().records.push_back({event.getLogLevel(), event.getMessage(), event.getFile(),
                                   event.getLine(), event.getFunction()});
    }
};

struct TestLogger
{
    // Declared before the logger because members are built in order: log4cplus must be set up
    // before getInstance runs, and is shut down only after the logger member is gone.
    log4cplus::Initializer initializer;
    log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("navconfig-tests"));

    TestLogger()
    {
        logger.addAppender(log4cplus::SharedAppenderPtr(new CapturingAppender));
        // Keeps events from also going to the appenders of the root logger.
        logger.setAdditivity(false);
        logger.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    }
};

TestLogger& testLogger()
{
    static TestLogger instance;
    return instance;
}

} // namespace

namespace nuv_public {

log4cplus::Logger& getLogger(bool& ok)
{
    log4cplus::Logger& logger = testLogger().logger;
    // When the logger is set unusable, ok keeps the value the caller gave it, and the logger is
    // still returned.
    if (state().loggerUsable)
        ok = true;
    return logger;
}

std::string CFileUtil::getCurModuleDir()
{
    return state().moduleDir;
}

} // namespace nuv_public

namespace testhost {

void setModuleDir(const std::string& dir)
{
    state().moduleDir = dir;
}

const std::string& moduleDir()
{
    return state().moduleDir;
}

void setLoggerUsable(bool usable)
{
    state().loggerUsable = usable;
}

void setLogLevel(log4cplus::LogLevel level)
{
    testLogger().logger.setLogLevel(level);
}

// Refers to the live list, so later logging, clearRecords() or reset() changes what the caller
// sees; copy it to keep a snapshot.
const std::vector<LogRecord>& records()
{
    return state().records;
}

void clearRecords()
{
    state().records.clear();
}

void reset()
{
    state().moduleDir.clear();
    state().loggerUsable = true;
    state().records.clear();
    // Goes through testLogger(), so the first reset also sets up log4cplus, which main() relies on
    // before any test forks.
    setLogLevel(log4cplus::ALL_LOG_LEVEL);
}

} // namespace testhost
