// SPDX-License-Identifier: MIT
// The host of the power-cut replay: it loads the two files from TOP/data/model
// through the library, as a host installed in TOP/a/b would, and prints what
// the library loaded, one line per record, so that a state can be told apart
// from the old and the new text by what a host would see rather than by its
// bytes. With "save", it changes every record it loaded and saves.
//
//   navconfig_powercut_host TOP load
//   navconfig_powercut_host TOP save both|buttons|nav
//
// Output: "button-file loaded|failed", "nav-file loaded|failed" (failed: the
// library logged that the file does not load), then "B ..." lines for the
// button file and "N ..." lines for the navigation file, and for a save
// "saved true|false".

#include "TestHost.h"

#include <CJsonOpt.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool logged(const char* function)
{
    for (const auto& record : testhost::records())
        if (record.level >= log4cplus::ERROR_LOG_LEVEL &&
            record.function.find(function) != std::string::npos)
            return true;
    return false;
}

std::string text(const QString& value)
{
    return value.toUtf8().toStdString();
}

void print(CJsonOpt& opt)
{
    std::printf("button-file %s\n", logged("readBtnJson") ? "failed" : "loaded");
    std::printf("nav-file %s\n", logged("readNavJson") ? "failed" : "loaded");
    std::printf("B separator %s\n", text(opt.getSeparatorPath()).c_str());
    const auto& buttons = opt.getButtonMap();
    for (auto it = buttons.constBegin(); it != buttons.constEnd(); ++it) {
        const ST_NODE& b = it.value();
        std::printf("B %s|%s|%d|%d|%s|%d|%s|%s\n", text(it.key()).c_str(), text(b.name).c_str(),
                    b.used, b.opt, text(b.icon).c_str(), b.web, text(b.data).c_str(),
                    text(b.webData).c_str());
    }
    const auto& nav = opt.getNavMap();
    for (auto it = nav.constBegin(); it != nav.constEnd(); ++it)
        for (const auto& entry : it.value()) {
            const ST_NODE& e = entry.second;
            std::printf("N %d<%d|%s|%d|%d|%s|%d|%s|%s|%s\n", entry.first, it.key(),
                        text(e.name).c_str(), e.used, e.opt, text(e.icon).c_str(), e.web,
                        text(e.data).c_str(), text(e.webType).c_str(), text(e.url).c_str());
        }
}

// Every record changes, and one is added, so that no record of the new text
// equals one of the old: a state that mixes the two shows as neither.
void change(CJsonOpt& opt)
{
    for (auto& button : opt.getButtonMap())
        button.name += QStringLiteral(" (saved)");
    ST_NODE added;
    added.name = QStringLiteral("added by the save");
    opt.getButtonMap().insert(QStringLiteral("m_button_added"), added);
    auto& nav = opt.getNavMap();
    for (auto it = nav.begin(); it != nav.end(); ++it)
        for (auto& entry : it.value())
            entry.second.name += QStringLiteral(" (saved)");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TOP load | TOP save both|buttons|nav\n", argv[0]);
        return 2;
    }
    testhost::setModuleDir(std::string(argv[1]) + "/a/b");
    CJsonOpt opt;
    if (std::strcmp(argv[2], "load") == 0) {
        print(opt);
        return 0;
    }
    if (std::strcmp(argv[2], "save") != 0 || argc < 4) {
        std::fprintf(stderr, "unknown command\n");
        return 2;
    }
    change(opt);
    const std::string kind = argv[3];
    bool saved = false;
    if (kind == "both")
        saved = opt.saveJson(opt.getButtonMap(), opt.getNavMap());
    else if (kind == "buttons")
        saved = opt.saveButtonJson(opt.getButtonMap());
    else if (kind == "nav")
        saved = opt.saveNavJson(opt.getNavMap());
    else
        return 2;
    std::printf("saved %s\n", saved ? "true" : "false");
    return saved ? 0 : 1;
}
