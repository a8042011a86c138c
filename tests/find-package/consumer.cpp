// SPDX-License-Identifier: MIT
#include <CJsonOpt.h>

#include <cstdio>

int main()
{
    CJsonOpt config;
    const ST_NODE button = config.getStButton(QStringLiteral("m_button1"));
    std::printf("buttons %d opt %d\n", config.getButtonMap().size(), button.opt);
    return config.getButtonMap().size() == 1 && button.opt == 2 ? 0 : 1;
}
