// SPDX-License-Identifier: MIT
// A minimal host: loads the configuration the library finds beside it, prints
// it, and with "save" writes it back with the combined save.

#include <CJsonOpt.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    CJsonOpt opt;
    std::printf("separator %s\n", opt.getSeparatorPath().toUtf8().constData());
    const auto& buttons = opt.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it)
        std::printf("button %s %s opt=%d data=%s\n", it.key().toUtf8().constData(),
                    it.value().name.toUtf8().constData(), it.value().opt,
                    it.value().data.toUtf8().constData());
    const auto& nav = opt.getNavMap();
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it)
        for (const auto& entry : it.value())
            std::printf("entry %d under %d %s\n", entry.first, it.key(),
                        entry.second.name.toUtf8().constData());

    if (argc > 1 && std::strcmp(argv[1], "save") == 0) {
        const bool saved = opt.saveJson(opt.getButtonMap(), opt.getNavMap());
        std::printf("saved %s\n", saved ? "true" : "false");
        return saved ? 0 : 1;
    }
    return 0;
}
