// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace {

// Checks what a CJsonOpt holds straight after construction, and how lookups, copies, moves and
// destruction treat that content. Construction is what loads the two configuration files, so a
// test puts its files in place first, then creates the object and compares its maps, often as text
// from describeButtons and describeNav. The node built here is the expected fallback for when no
// button was loaded; its data is a joined list with one "1" for each top-level navigation entry.
ST_NODE defaultButton(const QString& data)
{
    ST_NODE node;
    node.name = QStringLiteral("自定义项目");
    node.opt = 2;
    // The joined list of no entries is a null string.
    node.data = data.isEmpty() ? QString() : data;
    return node;
}

} // namespace

using Construction = ConfigTest;

TEST_F(Construction, WithoutFilesTheObjectHoldsOnlyTheDefaultButton)
{
    CJsonOpt opt;

    // isNull is stricter than isEmpty: an empty but non-null string would fail here.
    EXPECT_TRUE(opt.getSeparatorPath().isNull());
    EXPECT_TRUE(opt.getNavMap().isEmpty());
    EXPECT_EQ(describeButtons(opt.getButtonMap()),
              "m_button1: " + fieldsOf(defaultButton("")) + "\n");
    // Both missing files are reported, and nothing is written.
    EXPECT_EQ(testhost::records().size(), 2u);
    EXPECT_TRUE(dir.entries().isEmpty());
}

TEST_F(Construction, DefaultButtonCountsOnlyTopLevelEntries)
{
    dir.write(kButtonFile, R"({"separator": "/sep"})");
    // Seven entries in all, but only A, B and C are at the top, so the expected data is "1,1,1".
    // The button file holds just a separator, which does not count as a button, so the default is
    // still added.
    dir.write(kNavFile, R"({"items": [
        {"name": "A", "items": [{"name": "A1", "items": [{"name": "A1a"}]}, {"name": "A2"}]},
        {"name": "B"},
        {"name": "C", "items": [{"name": "C1"}]}]})");
    CJsonOpt opt;

    EXPECT_EQ(opt.getSeparatorPath(), "/sep");
    EXPECT_EQ(describeButtons(opt.getButtonMap()),
              "m_button1: " + fieldsOf(defaultButton("1,1,1")) + "\n");
}

TEST_F(Construction, AnyLoadedButtonSuppressesTheDefault)
{
    // "Separator" with a capital is an ordinary button key, and so is the empty string; only the
    // exact lower-case key is special.
    for (const char* key : {"zzz", "m_button2", "Separator", ""}) {
        SCOPED_TRACE(key);
        dir.write(kButtonFile, QByteArray("{\"") + key + "\": {\"name\": \"only\"}}");
        CJsonOpt opt;
        EXPECT_EQ(opt.getButtonMap().keys(), QStringList{QString::fromUtf8(key)});
    }
}

TEST_F(Construction, DefaultButtonNameIsTranslated)
{
    class Translator : public QTranslator
    {
    public:
        // A QTranslator with nothing loaded reports itself empty, and installTranslator would then
        // return false.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (QLatin1String(context) == QLatin1String("QObject") &&
                QString::fromUtf8(source) == QStringLiteral("自定义项目"))
                return QStringLiteral("Custom item");
            return QString();
        }
    } translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    CJsonOpt opt;
    // The name is looked up during construction and stored, so the check below still holds once
    // the translator is gone.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(opt.getButtonMap().value("m_button1").name, "Custom item");
}

TEST_F(Construction, GetStButtonReturnsCopiesAndNeverAddsKeys)
{
    dir.write(kButtonFile, R"({"b": {"name": "B", "opt": 4}})");
    CJsonOpt opt;

    EXPECT_EQ(fieldsOf(opt.getStButton("absent")), fieldsOf(ST_NODE()));
    // The failed lookup must not insert its key, as the non-const operator[] of a QMap would.
    EXPECT_EQ(opt.getButtonMap().size(), 1);

    ST_NODE copy = opt.getStButton("b");
    EXPECT_EQ(copy.opt, 4);
    copy.name = "changed";
    EXPECT_EQ(opt.getButtonMap().value("b").name, "B");
}

// Where a directory of data/model is missing, the walk stays where it is and
// looks for the files there.
TEST_F(Construction, DirectoryWalkFallsBackWhereDirectoriesAreMissing)
{
    struct Layout
    {
        const char* label;
        const char* filesIn; // below D
    } const layouts[] = {
        {"data/model", "data/model"},
        {"model without data", "model"},
        {"neither data nor model", ""},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.label);
        // A new directory for each layout: a data/model left from an earlier row would be found
        // first.
        QTemporaryDir tmp;
        const QString top = tmp.path() + "/D";
        QDir().mkpath(top + "/a/b");
        const QString files = top + "/" + layout.filesIn;
        QDir().mkpath(files);
        writeFile(files + "/" + kButtonFile, R"({"found": {}})");
        writeFile(files + "/" + kNavFile, R"({"items": [{"name": "entry"}]})");
        testhost::reset();
        // The walk starts here, two levels below D, so this must be set before the object is
        // constructed. In the second row D/data is missing, so the walk stays in D and then enters
        // D/model.
        testhost::setModuleDir((top + "/a/b").toStdString());

        CJsonOpt opt;
        EXPECT_EQ(opt.getButtonMap().keys(), QStringList{"found"});
        EXPECT_EQ(describeNav(opt.getNavMap()), "-1: 0 entry\n");
        // A save goes back to the file that was read.
        EXPECT_TRUE(opt.saveButtonJson(opt.getButtonMap()));
        EXPECT_TRUE(readFile(files + "/" + kButtonFile).contains("\"found\""));
        testhost::reset();
    }
}

TEST_F(Construction, CopiesAndMovesOwnTheirMaps)
{
    dir.write(kButtonFile, R"({"b": {"name": "B"}, "separator": "s"})");
    dir.write(kNavFile, R"({"items": [{"name": "A", "items": [{"name": "A1"}]}]})");
    CJsonOpt source;
    const std::string buttons = describeButtons(source.getButtonMap());
    const std::string nav = describeNav(source.getNavMap());
    // Copies and moves take the object as it is and read no file.
    dir.write(kButtonFile, R"({"other": {}})");
    ::QFile::remove(dir.path(kNavFile));

    CJsonOpt copy(source);
    copy.getButtonMap().insert("added", ST_NODE());
    copy.getNavMap()[-1].append(qMakePair(9, makeNode("new")));
    copy.getSeparatorPath() = "changed";
    EXPECT_EQ(describeButtons(source.getButtonMap()), buttons);
    EXPECT_EQ(describeNav(source.getNavMap()), nav);
    EXPECT_EQ(source.getSeparatorPath(), "s");

    // This object first loads "other" from the rewritten file, so the assignment has to replace
    // content, not merge into it.
    CJsonOpt assigned;
    assigned = source;
    EXPECT_EQ(describeButtons(assigned.getButtonMap()), buttons);
    assigned.getButtonMap().clear();
    EXPECT_EQ(describeButtons(source.getButtonMap()), buttons);

    CJsonOpt moved(std::move(copy));
    EXPECT_TRUE(moved.getButtonMap().contains("added"));
    EXPECT_EQ(moved.getSeparatorPath(), "changed");
    EXPECT_TRUE(copy.getButtonMap().isEmpty());
    EXPECT_TRUE(copy.getNavMap().isEmpty());

    CJsonOpt moveAssigned;
    moveAssigned = std::move(moved);
    EXPECT_TRUE(moveAssigned.getButtonMap().contains("added"));
    // Each key is a parent's id, with -1 for the top level: A (0) and the appended 9 lie under -1,
    // and A1 (1) lies under A's id 0.
    EXPECT_EQ(describeNav(moveAssigned.getNavMap()), "-1: 0 A 9 new\n0: 1 A1\n");
    EXPECT_TRUE(moved.getButtonMap().isEmpty());
    EXPECT_TRUE(moved.getNavMap().isEmpty());

    // The copies kept the files' earlier content, wherever it was saved.
    EXPECT_TRUE(moveAssigned.saveButtonJson(moveAssigned.getButtonMap()));
    EXPECT_TRUE(dir.read(kButtonFile).contains("\"added\""));
}

TEST_F(Construction, EachObjectReadsTheFilesAnewAndDestructionWritesNothing)
{
    dir.write(kButtonFile, R"({"first": {}})");
    const QByteArray navBytes = R"({"items": [{"name": "A"}]})";
    dir.write(kNavFile, navBytes);
    // Held by pointer so that reset() can destroy it in the middle of the test.
    auto first = std::make_unique<CJsonOpt>();
    dir.write(kButtonFile, R"({"second": {}})");
    CJsonOpt second;

    EXPECT_EQ(first->getButtonMap().keys(), QStringList{"first"});
    EXPECT_EQ(second.getButtonMap().keys(), QStringList{"second"});

    // Unsaved edits to both maps: a destructor that saved would put "edited" in the button file
    // and drop A from the navigation file.
    first->getButtonMap().insert("edited", ST_NODE());
    first->getNavMap().clear();
    first.reset();
    EXPECT_EQ(dir.read(kButtonFile), R"({"second": {}})");
    EXPECT_EQ(dir.read(kNavFile), navBytes);
}
