// SPDX-License-Identifier: MIT
#ifndef NUV_PUBLIC_CFILEUTIL_H
#define NUV_PUBLIC_CFILEUTIL_H

#include <string>

namespace nuv_public {

class __attribute__((visibility("default"))) CFileUtil
{
public:
    // The directory of the running module, UTF-8 encoded, without a trailing
    // separator; empty when it cannot be found.
    static std::string getCurModuleDir();
};

} // namespace nuv_public

#endif // NUV_PUBLIC_CFILEUTIL_H
