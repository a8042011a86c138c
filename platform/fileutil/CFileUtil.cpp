// SPDX-License-Identifier: MIT
#include "CFileUtil.h"

#include <climits>
#include <unistd.h>

namespace nuv_public {

std::string CFileUtil::getCurModuleDir()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer))
        return std::string();

    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // The executable of a module that lies in the root directory.
    if (slash == 0)
        return "/";
    path.resize(slash);
    return path;
}

} // namespace nuv_public
