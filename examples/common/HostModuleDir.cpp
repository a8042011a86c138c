// SPDX-License-Identifier: MIT
// The tools are hosts of the library, and answer its one question of the
// host's utility library themselves: the module directory is the host
// directory (--host-dir, else the tool's own), so that one installed tool
// edits the files of any host installation. Linked into the tools' programs
// alone and exported from them: the dynamic linker finds an executable's
// definition ahead of libnuv_fileutil's, which the library still NEEDs.

#include "ConfigFiles.h"

#include <CFileUtil.h>

std::string nuv_public::CFileUtil::getCurModuleDir()
{
    return examples::hostDir().toStdString();
}
