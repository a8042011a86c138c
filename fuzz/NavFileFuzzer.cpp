// SPDX-License-Identifier: MIT
// Load, save and load again of any navigation file: a file that parses is
// saved and reloads to the same tree, less what the format drops by design;
// one that does not is refused and left byte for byte. The saved text is
// what QJsonDocument::toJson() gives for the same document.

#include "FuzzHost.h"
#include "QtSerialisation.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    fuzzhost::startRun();
    fuzzhost::writeFile("ButtonGroupWidget.json", R"({"b": {}})");
    fuzzhost::writeFile("NavigationWidget.json", input);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(input, &parseError);
    const bool parses = parseError.error == QJsonParseError::NoError;

    CJsonOpt first;
    const bool saved = first.saveNavJson(first.getNavMap());
    if (saved != parses)
        std::abort();
    if (!saved) {
        if (fuzzhost::readFile("NavigationWidget.json") != input)
            std::abort();
        return 0;
    }
    const QJsonObject configure = document.object().value("configure").toObject();
    fuzzhost::expectSame(qtserialisation::navFile(first, first.getNavMap(), configure),
                         fuzzhost::readFile("NavigationWidget.json"), "saved text");
    if (fuzzhost::holdsLeadingByteOrderMark(first))
        return 0;
    CJsonOpt second;
    fuzzhost::expectSame(fuzzhost::keptNav(first), fuzzhost::keptNav(second), "navigation map");
    return 0;
}
