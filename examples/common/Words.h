// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_EXAMPLES_WORDS_H
#define NAVCONFIG_EXAMPLES_WORDS_H

// The language of one output of the tools. What a person reads (navconf's
// text, its help, the editor's banners and dialogs) follows the interface's
// language, the translations that the program installed for the user's
// locale; the machine formats (check's JSON and SARIF) are English whatever
// the locale, so that a script's comparison or a CI baseline does not change
// with the machine it runs on, as version control's plumbing keeps its
// output.

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>

namespace examples {

enum class Language { Interface, English };

class Words
{
public:
    explicit Words(Language language = Language::Interface) : m_language(language) { }

    Language language() const { return m_language; }

    // As QCoreApplication::translate, whose name lupdate looks for: the
    // message in the interface's language, or the source text in English.
    // A plural message (n not negative) writes its English forms in the
    // source as {singular|plural} ("in %n {place|places}"), since English
    // has no translation to take them from where none is installed (the C
    // locale) or where none is wanted (English); a translation has no
    // braces to choose from.
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const
    {
        QString text = m_language == Language::Interface
                           ? QCoreApplication::translate(context, source, disambiguation, n)
                           : QString::fromUtf8(source);
        if (n < 0)
            return text;
        if (m_language == Language::English)
            text.replace(QLatin1String("%n"), QString::number(n));
        static const QRegularExpression forms(QStringLiteral("\\{([^{}|]*)\\|([^{}|]*)\\}"));
        return text.replace(forms, n == 1 ? QStringLiteral("\\1") : QStringLiteral("\\2"));
    }

private:
    Language m_language;
};

} // namespace examples

#endif // NAVCONFIG_EXAMPLES_WORDS_H
