// SPDX-License-Identifier: MIT
// Every string of the tools' interfaces (the editor's, navconf's output and
// help, and the messages of check and of the files' status that both show)
// is translated in each language's .ts file: lupdate, run over today's
// sources into a copy of the file, adds what the file lacks as unfinished,
// and each such string, each empty translation and each translation that
// loses a placeholder is named.
// English is the source language: navconfig-examples_en.ts only names the
// library's default button, whose source is Chinese.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Message
{
    QString context;
    QString source;
    QString type; // "unfinished", "vanished", "obsolete" or empty
    QStringList forms; // the translation, or its plural forms
};

QList<Message> messagesIn(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.append({context, QString(), QString(), {}});
        } else if (xml.name() == QLatin1String("source") && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.isEmpty()) {
            messages.last().type = xml.attributes().value(QLatin1String("type")).toString();
        } else if (xml.name() == QLatin1String("numerusform") && !messages.isEmpty()) {
            messages.last().forms << xml.readElementText();
        }
        if (xml.name() == QLatin1String("translation") && !messages.isEmpty() &&
            xml.isStartElement()) {
            // A plain translation's text; a plural one holds numerusforms.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (messages.last().forms.isEmpty() && !text.trimmed().isEmpty())
                messages.last().forms << text;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

QSet<QString> placeholders(const QString& text)
{
    QSet<QString> found;
    const QRegularExpression placeholder(QStringLiteral("%(\\d|n)"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(0));
    return found;
}

} // namespace

TEST(Translations, EveryStringOfTheToolsIsTranslated)
{
    const QDir translations(QStringLiteral(NAVCONFIG_TRANSLATIONS_DIR));
    const QStringList files = translations.entryList({QStringLiteral("*.ts")});
    ASSERT_TRUE(files.contains(QStringLiteral("navconfig-examples_zh_CN.ts")));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const QString& name : files) {
        if (name.endsWith(QLatin1String("_en.ts")))
            continue;
        SCOPED_TRACE(name.toStdString());
        const QString copy = tmp.filePath(name);
        ASSERT_TRUE(QFile::copy(translations.filePath(name), copy));
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                         QStringLiteral("-locations"), QStringLiteral("none")};
        for (const char* dir :
             {"examples/navigation-editor", "examples/navconf", "examples/common", "src"})
            args << QStringLiteral(NAVCONFIG_SOURCE_DIR "/") + QLatin1String(dir);
        args << QStringLiteral("-ts") << copy;
        lupdate.start(QStringLiteral(NAVCONFIG_LUPDATE), args);
        ASSERT_TRUE(lupdate.waitForFinished(60000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

        const QList<Message> messages = messagesIn(copy);
        EXPECT_GT(messages.size(), 50);
        for (const Message& message : messages) {
            const std::string what =
                message.context.toStdString() + ": \"" + message.source.toStdString() + "\"";
            if (message.type == QLatin1String("vanished") ||
                message.type == QLatin1String("obsolete"))
                continue;
            EXPECT_NE(message.type, QLatin1String("unfinished")) << what << " is not translated";
            EXPECT_FALSE(message.forms.isEmpty()) << what << " has an empty translation";
            for (const QString& form : message.forms) {
                EXPECT_FALSE(form.trimmed().isEmpty()) << what << " has an empty form";
                EXPECT_EQ(placeholders(form), placeholders(message.source))
                    << what << " as \"" << form.toStdString() << "\"";
            }
        }
    }
}
