// SPDX-License-Identifier: MIT
#include <CJsonOpt.h>
#include <navconfig_version.h>

#include <cstdio>

// Checks while compiling that the version macros order correctly, then loads a configuration
// through the library and exits with 0 only if it holds one button and m_button1 has opt 2.
static_assert(NAVCONFIG_VERSION >= NAVCONFIG_VERSION_CHECK(1, 0, 0), "navconfig too old");
static_assert(NAVCONFIG_VERSION < NAVCONFIG_VERSION_CHECK(NAVCONFIG_VERSION_MAJOR + 1, 0, 0),
              "the version check is off");

int main()
{
    CJsonOpt config;
    const ST_NODE button = config.getStButton(QStringLiteral("m_button1"));
    std::printf("navconfig %s on Qt %s: buttons %d opt %d\n", NAVCONFIG_VERSION_STRING, qVersion(),
                int(config.getButtonMap().size()), button.opt);
    return config.getButtonMap().size() == 1 && button.opt == 2 ? 0 : 1;
}
