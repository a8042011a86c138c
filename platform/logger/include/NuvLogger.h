// SPDX-License-Identifier: MIT
#ifndef NUV_PUBLIC_NUVLOGGER_H
#define NUV_PUBLIC_NUVLOGGER_H

#include <log4cplus/logger.h>

namespace nuv_public {

// The host's shared logger. Sets ok to true when the returned logger may be
// used; callers pass ok in as false and touch the logger only when it comes
// back true.
__attribute__((visibility("default"))) log4cplus::Logger& getLogger(bool& ok);

} // namespace nuv_public

#endif // NUV_PUBLIC_NUVLOGGER_H
