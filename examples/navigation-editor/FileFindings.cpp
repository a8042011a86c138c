// SPDX-License-Identifier: MIT
#include "FileFindings.h"

#include "FileCheck.h"

#include <vector>

namespace editor {

namespace {

// The lines that a button or a loaded entry spans in the file.
struct Span
{
    // Both ends are inclusive, and lines count from 1. A button's span leaves entry empty, and an
    // entry's span leaves button empty.
    int firstLine = 0;
    int lastLine = 0;
    QString button;
    QList<int> entry;
};

// Walks text that Qt's parser has accepted for the spans of the records
// that load: the members of the button file, the objects in "items" arrays
// of the navigation file down to the third level. Entries deeper than that
// do not load and belong to the span of the entry above them.
class Places
{
public:
    // The whole walk happens here, so spans is complete once the object exists. The text is held
    // by reference and has to outlive the object.
    Places(const QByteArray& text, bool buttons) : m_text(text)
    {
        // A byte order mark stands before the root's brace. Unless it is skipped, value() would
        // take the root for a bare word and record no spans.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        value(buttons ? Kind::ButtonRoot : Kind::NavigationRoot, {});
    }

    std::vector<Span> spans;

private:
    enum class Kind { Other, ButtonRoot, NavigationRoot, Entry, Items };
    static constexpr int kLevelsThatLoad = 3;

    char at() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    // Newlines are counted here, so m_line is read for a token only after the space before it has
    // been skipped.
    void skipSpace()
    {
        while (m_pos < m_text.size() &&
               (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r')) {
            if (at() == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    // At the opening quote; the raw text between the quotes.
    QByteArray string()
    {
        const int start = ++m_pos;
        // A backslash takes the byte after it along, so the \" in "a\"b" does not end the string.
        while (m_pos < m_text.size() && at() != '"')
            m_pos += at() == '\\' ? 2 : 1;
        QByteArray raw = m_text.mid(start, m_pos - start);
        ++m_pos;
        return raw;
    }

    // Each branch leaves m_pos just behind the value. The kind decides whether records are looked
    // for inside it, and entry is the path of the entry around it.
    void value(Kind kind, const QList<int>& entry)
    {
        skipSpace();
        const char c = at();
        if (c == '"') {
            string();
        } else if (c == '{') {
            ++m_pos;
            object(kind, entry);
        } else if (c == '[') {
            ++m_pos;
            array(kind, entry);
        } else {
            // A number, true, false or null ends at a space, comma or closing bracket. That byte
            // is left in place, as the caller's loop needs it.
            while (m_pos < m_text.size() && !QByteArray(" \t\r\n,]}").contains(at()))
                ++m_pos;
        }
    }

    void object(Kind kind, const QList<int>& entry)
    {
        for (skipSpace(); m_pos < m_text.size() && at() != '}'; skipSpace()) {
            if (at() == ',') {
                ++m_pos;
                continue;
            }
            // Taken at the name, so the span covers the key even where its value starts on a later
            // line.
            const int firstLine = m_line;
            const QByteArray name = string();
            skipSpace();
            ++m_pos; // ':'
            const bool items = name == "items" && kind != Kind::Other && kind != Kind::ButtonRoot;
            value(items ? Kind::Items : Kind::Other, entry);
            // Added after value() has returned, when m_line stands on the value's last line. The
            // separator gets no span, as it is not a button.
            if (kind == Kind::ButtonRoot && name != "separator")
                spans.push_back({firstLine, m_line, QString::fromUtf8(name), {}});
        }
        ++m_pos;
    }

    void array(Kind kind, const QList<int>& parent)
    {
        // Counts only the objects: in [{...}, 5, {...}] the entries get 0 and 1, and the 5 takes
        // no index.
        int index = 0;
        for (skipSpace(); m_pos < m_text.size() && at() != ']'; skipSpace()) {
            if (at() == ',') {
                ++m_pos;
                continue;
            }
            if (kind != Kind::Items || at() != '{') {
                value(Kind::Other, parent);
                continue;
            }
            // The parent's path length is its level. Paths of length 0, 1 and 2 can take entries;
            // below a path of length 3 the walk goes on as Other, just to get past the text.
            const bool loads = parent.size() < kLevelsThatLoad;
            const QList<int> entry = loads ? parent + QList<int>{index++} : parent;
            const int firstLine = m_line;
            value(loads ? Kind::Entry : Kind::Other, entry);
            if (loads)
                spans.push_back({firstLine, m_line, QString(), entry});
        }
        ++m_pos;
    }

    const QByteArray& m_text;
    int m_pos = 0;
    int m_line = 1;
};

} // namespace

QList<FileFinding> findingsIn(const QString& name, const QByteArray& content)
{
    const bool buttons = name == QLatin1String("ButtonGroupWidget.json");
    bool parsed = false;
    QList<navconf::Finding> found;
    if (buttons) {
        const navconf::ButtonFileReading reading = navconf::readButtonFile(content);
        parsed = reading.parsed;
        found = reading.findings;
    } else {
        const navconf::NavigationFileReading reading = navconf::readNavigationFile(content);
        parsed = reading.parsed;
        found = reading.findings;
    }
    QList<FileFinding> findings;
    // Places relies on text that the parser accepted, so this return has to come before the walk.
    if (!parsed)
        return findings;
    const Places places(content, buttons);
    for (const navconf::Finding& finding : found) {
        FileFinding place{name, finding.line, finding.column, finding.message, {}, {}};
        // The innermost record around the finding's line.
        const Span* best = nullptr;
        for (const Span& span : places.spans) {
            if (span.firstLine <= finding.line && finding.line <= span.lastLine &&
                (!best || span.lastLine - span.firstLine <= best->lastLine - best->firstLine))
                best = &span;
        }
        // A finding outside all spans is still reported, with button and entry left empty.
        if (best) {
            place.button = best->button;
            place.entry = best->entry;
        }
        findings << place;
    }
    return findings;
}

} // namespace editor
