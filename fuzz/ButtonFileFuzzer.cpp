// SPDX-License-Identifier: MIT
// Load, save and load again of any button group file: the second load holds
// what the first did, less what the file format drops by design, and the
// saved text is what QJsonDocument::toJson() gives for the same document. A
// file that does not parse is kept beside it, byte for byte, before the save
// replaces it.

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
    fuzzhost::writeFile("NavigationWidget.json", R"({"items": [{"name": "A"}]})");
    fuzzhost::writeFile("ButtonGroupWidget.json", input);
    fuzzhost::removeFile("ButtonGroupWidget.json.broken");

    QJsonParseError parseError;
    QJsonDocument::fromJson(input, &parseError);
    const bool kept = parseError.error != QJsonParseError::NoError && !input.trimmed().isEmpty();

    CJsonOpt first;
    if (!first.saveButtonJson(first.getButtonMap()))
        std::abort();
    if (kept)
        fuzzhost::expectSame(input, fuzzhost::readFile("ButtonGroupWidget.json.broken"),
                             "kept content");
    fuzzhost::expectSame(
        qtserialisation::buttonFile(first.getButtonMap(), first.getSeparatorPath()),
        fuzzhost::readFile("ButtonGroupWidget.json"), "saved text");
    if (fuzzhost::holdsLeadingByteOrderMark(first))
        return 0;
    CJsonOpt second;
    fuzzhost::expectSame(fuzzhost::keptButtons(first), fuzzhost::keptButtons(second), "button map");
    return 0;
}
