// SPDX-License-Identifier: MIT
// Any input read both ways, as the button group file, as the navigation
// file and as both at once in a construction: wherever the fast reader
// loads, Qt reports no error and the maps are Qt's to the null-ness of each
// string; construction, whichever reader it takes, gives Qt's maps and one
// parse-error record per file that Qt rejects.

#include "FastRead_p.h"
#include "FuzzHost.h"
#include "QtLoad.h"
#include "Records.h"
#include "TestHost.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void expectSame(const std::string& fast, const std::string& qt, const char* what)
{
    fuzzhost::expectSame(QByteArray::fromStdString(fast), QByteArray::fromStdString(qt), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    fuzzhost::startRun();
    const qtload::Buttons qtButtons = qtload::buttonFile(input);
    const qtload::Navigation qtNav = qtload::navigationFile(input);

    // One reader for all four reads, as a construction reuses one.
    navconfig::FastReader reader;
    QString separator;
    QMap<QString, ST_NODE> buttons;
    if (reader.readButtonFile(input, separator, buttons) == navconfig::FastRead::Loaded) {
        if (!qtButtons.parsed)
            std::abort();
        expectSame(records::loadedButtons(separator, buttons),
                   records::loadedButtons(qtButtons.separatorPath, qtButtons.buttons),
                   "fast buttons");
    }
    QMap<int, QList<QPair<int, ST_NODE>>> nav;
    if (reader.readNavigationFile(input, nav) == navconfig::FastRead::Loaded) {
        if (!qtNav.parsed)
            std::abort();
        expectSame(records::loadedNav(nav), records::loadedNav(qtNav.nav), "fast navigation");
    }

    QJsonObject configure;
    bool holdsEntries = false;
    if (reader.readConfigure(input, configure, holdsEntries) == navconfig::FastRead::Loaded) {
        if (!qtNav.parsed)
            std::abort();
        fuzzhost::expectSame(QJsonDocument(configure).toJson(),
                             QJsonDocument(qtNav.configure).toJson(), "fast configure");
        if (holdsEntries == qtNav.nav.isEmpty())
            std::abort();
    }
    if (reader.checkParses(input) == navconfig::FastRead::Loaded && !qtNav.parsed)
        std::abort();

    fuzzhost::writeFile("ButtonGroupWidget.json", input);
    fuzzhost::writeFile("NavigationWidget.json", input);
    CJsonOpt config;
    if (testhost::records().size() != size_t(!qtButtons.parsed) + size_t(!qtNav.parsed))
        std::abort();
    expectSame(records::loadedNav(config.getNavMap()), records::loadedNav(qtNav.nav),
               "constructed navigation");
    if (!qtButtons.buttons.isEmpty())
        expectSame(records::loadedButtons(config.getSeparatorPath(), config.getButtonMap()),
                   records::loadedButtons(qtButtons.separatorPath, qtButtons.buttons),
                   "constructed buttons");
    return 0;
}
