// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

// The shared object exports the configuration class whole and nothing else
// of its own.
TEST(Exports, DynamicSymbolsAreTheMembersOfCJsonOptOnly)
{
    QProcess nm;
    // -D reads the dynamic symbol table, --defined-only leaves out what the library imports, and
    // -C demangles, so the names below can be written as C++ signatures.
    nm.start("nm", {"-D", "--defined-only", "-C", NAVCONFIG_LIBRARY_FILE});
    // Also false when nm cannot be started, so a machine without it fails here rather than on an
    // empty list.
    ASSERT_TRUE(nm.waitForFinished(30000)) << "nm did not run";
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();

    QStringList symbols;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n')) {
        // A line reads "address type name". Taking everything from the third field on keeps the
        // spaces inside a signature, as in "CJsonOpt::getSaveItems(... const&, int)".
        const QString symbol = line.section(' ', 2).trimmed();
        if (!symbol.isEmpty())
            symbols << symbol;
    }
    // An empty list would pass this loop; the presence checks at the end catch that. A name such
    // as "vtable for CJsonOpt" fails, since the prefix must come first.
    for (const QString& symbol : symbols)
        EXPECT_TRUE(symbol.startsWith("CJsonOpt::")) << symbol.toStdString();

        // Qt 6's QPair is std::pair, which is how its symbols name it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString navMap = "QMap<int, QList<std::pair<int, ST_NODE> > >";
#else
    const QString navMap = "QMap<int, QList<QPair<int, ST_NODE> > >";
#endif
    // Compared as whole strings, so spacing and "const&" must match the demangler's spelling
    // exactly.
    const QStringList operations = {
        "CJsonOpt::CJsonOpt()",
        "CJsonOpt::CJsonOpt(CJsonOpt const&)",
        "CJsonOpt::CJsonOpt(CJsonOpt&&)",
        "CJsonOpt::~CJsonOpt()",
        "CJsonOpt::operator=(CJsonOpt const&)",
        "CJsonOpt::operator=(CJsonOpt&&)",
        "CJsonOpt::getButtonMap()",
        "CJsonOpt::getNavMap()",
        "CJsonOpt::getSeparatorPath()",
        "CJsonOpt::getStButton(QString const&)",
        "CJsonOpt::saveButtonJson(QMap<QString, ST_NODE> const&)",
        "CJsonOpt::saveNavJson(" + navMap + " const&)",
        "CJsonOpt::saveJson(QMap<QString, ST_NODE> const&, " + navMap + " const&)",
        "CJsonOpt::readBtnJson(QString const&)",
        "CJsonOpt::readNavJson(QString const&)",
        "CJsonOpt::getSaveItems(" + navMap + " const&, int)",
        "CJsonOpt::makeStButton(ST_NODE&, QJsonObject const&)",
        "CJsonOpt::onFirst()",
    };
    for (const QString& operation : operations)
        EXPECT_TRUE(symbols.contains(operation)) << "not exported: " << operation.toStdString();
}
