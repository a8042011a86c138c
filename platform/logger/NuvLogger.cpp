// SPDX-License-Identifier: MIT
#include "NuvLogger.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>

#include <memory>

namespace nuv_public {

namespace {

// log4cplus is set up on first use and torn down at exit, after the last
// record: the initializer is declared first so that it is destroyed last.
struct SharedLogger
{
    log4cplus::Initializer initializer;
    log4cplus::Logger logger;

    SharedLogger() : logger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("nuv")))
    {
        log4cplus::SharedAppenderPtr toStdErr(new log4cplus::ConsoleAppender(true, true));
        toStdErr->setLayout(std::make_unique<log4cplus::PatternLayout>(
            LOG4CPLUS_TEXT("%D{%Y-%m-%d %H:%M:%S.%q} %-5p [%b:%L %M] %m%n")));
        logger.addAppender(toStdErr);
        logger.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    }
};

} // namespace

log4cplus::Logger& getLogger(bool& ok)
{
    static SharedLogger shared;
    ok = true;
    return shared.logger;
}

} // namespace nuv_public
