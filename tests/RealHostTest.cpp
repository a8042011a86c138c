// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QProcess>

// A real program installed in D/a/b: the stand-ins of the host libraries find
// the module directory from the executable and log to standard error.
TEST(RealHost, ProgramInAnInstallationFindsItsConfiguration)
{
    QTemporaryDir tmp;
    const QString top = tmp.path() + "/D";
    ASSERT_TRUE(QDir().mkpath(top + "/a/b"));
    ASSERT_TRUE(QDir().mkpath(top + "/data/model"));
    const QString program = top + "/a/b/probe";
    ASSERT_TRUE(QFile::copy(NAVCONFIG_PROBE_FILE, program));
    writeFile(
        top + "/data/model/" + kNavFile,
        R"({"configure": {"w": 1}, "items": [{"name": "Home", "items": [{"name": "Sub"}]}]})");

    QProcess run;
    run.start(program, {"save"});
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("entry 0 under -1 Home")) << out.toStdString();
    EXPECT_TRUE(out.contains("entry 1 under 0 Sub")) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("button m_button1 自定义项目 opt=2 data=1")))
        << out.toStdString();
    EXPECT_TRUE(out.contains("saved true")) << out.toStdString();
#ifdef NAVCONFIG_HOST_STANDINS
    // The missing button group file was reported through the stand-in
    // logger, in its layout; a host's own logger has a layout of its own.
    EXPECT_TRUE(err.contains("ERROR")) << err.toStdString();
    EXPECT_TRUE(err.contains("CJsonReader error: 5, string: illegal value")) << err.toStdString();
    EXPECT_TRUE(err.contains("readBtnJson")) << err.toStdString();
#endif

    EXPECT_TRUE(readFile(top + "/data/model/" + kButtonFile).contains("\"m_button1\""));
}
