// Load, save and load again of any button group file: the second load holds
// what the first did, less what the file format drops by design, and the
// saved text is what QJsonDocument::toJson() gives for the same document.

#include "FuzzHost.h"
#include "QtSerialisation.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    fuzzhost::writeFile("NavigationWidget.json", R"({"items": [{"name": "A"}]})");
    fuzzhost::writeFile("ButtonGroupWidget.json", input);

    CJsonOpt first;
    if (!first.saveButtonJson(first.getButtonMap()))
        std::abort();
    fuzzhost::expectSame(
        qtserialisation::buttonFile(first.getButtonMap(), first.getSeparatorPath()),
        fuzzhost::readFile("ButtonGroupWidget.json"), "saved text");
    CJsonOpt second;
    fuzzhost::expectSame(fuzzhost::keptButtons(first), fuzzhost::keptButtons(second), "button map");
    return 0;
}
