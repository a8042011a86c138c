// SPDX-License-Identifier: MIT
#include "JsonText_p.h"

#include "JsonLayout_p.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cstring>

// The layout reproduced here is that of QJsonDocument::toJson(), which Qt
// 5.15 and Qt 6 (measured on 6.4) lay out alike; the tests hold the two to
// the same bytes under the Qt they are built with.
static_assert(QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) && QT_VERSION < QT_VERSION_CHECK(7, 0, 0),
              "the file text follows the layout of QJsonDocument::toJson() of Qt 5.15 and Qt 6");

namespace navconfig {

namespace {

// No text is built past this, whatever the caller allows: QByteArray holds
// less than 2 GiB.
constexpr qint64 kLargestText = qint64(1) << 30;

// Writes what the emitter gives into a buffer that the same emitter, run
// into a counter, has sized exactly; the library writes the files' text
// this way rather than building a QJsonObject tree to serialise it, which
// costs as much again as the serialisation. Every write is checked against
// the buffer's end, in every build: a count that ever fell short of what the
// emitter writes would otherwise write past the buffer. A write that does
// not fit is dropped and marks the text as failed.
class Writer
{
public:
    Writer(char* begin, qint64 size, const NavMap* nav)
        : m_next(begin), m_end(begin + size), m_nav(nav)
    { }

    void raw(const char* text, qint64 size)
    {
        if (!fits(size))
            return;
        std::memcpy(m_next, text, size_t(size));
        m_next += size;
    }
    void raw(char byte)
    {
        if (fits(1))
            *m_next++ = byte;
    }
    // Plain ASCII, one byte per code unit.
    void ascii(const ushort* units, qint64 size)
    {
        if (!fits(size))
            return;
        for (qint64 i = 0; i < size; ++i)
            m_next[i] = char(units[i]);
        m_next += size;
    }
    void indent(int level)
    {
        const qint64 width = qint64(4) * level;
        if (!fits(width))
            return;
        std::memset(m_next, ' ', size_t(width));
        m_next += width;
    }
    void items(int level, int id)
    {
        const auto entries = m_nav->constFind(id);
        layout::emitEntryList(*this, level, entries == m_nav->constEnd() ? nullptr : &*entries);
    }

    // Whether the emitter wrote exactly the buffer: every write fitted and
    // the last one ended at its end.
    bool filledExactly() const { return !m_overflowed && m_next == m_end; }

private:
    bool fits(qint64 size)
    {
        if (size <= m_end - m_next)
            return true;
        m_overflowed = true;
        return false;
    }

    char* m_next;
    char* const m_end;
    const NavMap* m_nav;
    bool m_overflowed = false;
};

// "configure" as Qt serialises it, one level deeper: every raw line feed in
// toJson()'s output is layout (a line feed in a string is written as \n), so
// indenting after each one is safe. The last line feed is dropped.
QByteArray indentedConfigure(const QJsonObject& configure)
{
    const QByteArray text = QJsonDocument(configure).toJson();
    return text.left(text.size() - 1).replace("\n", "\n    ");
}

} // namespace

std::optional<QByteArray> buttonFileText(const ButtonMap& buttons, const QString& separatorPath,
                                         qint64 maxSize)
{
    const qint64 size = buttonFileSize(buttons, separatorPath);
    if (size > maxSize)
        return std::nullopt;
    return buttonFileTextOfSize(buttons, separatorPath, size);
}

std::optional<QByteArray> buttonFileTextOfSize(const ButtonMap& buttons,
                                               const QString& separatorPath, qint64 size)
{
    if (size < 0 || size > kLargestText)
        return std::nullopt;
    QByteArray out(int(size), Qt::Uninitialized);
    Writer writer(out.data(), size, nullptr);
    layout::emitButtonFile(writer, buttons, separatorPath);
    if (!writer.filledExactly())
        return std::nullopt;
    return out;
}

std::optional<QByteArray> navigationFileText(const QJsonObject& configure, const NavMap& nav,
                                             qint64 maxSize)
{
    const TreeMeasure tree = measureTree(nav);
    if (!tree.endsEverywhere || tree.depth > kMaxEntryDepth)
        return std::nullopt;
    const qint64 sizeBound = navigationFileSizeBound(configure, tree);
    if (sizeBound > maxSize || sizeBound > kLargestText)
        return std::nullopt;

    const QByteArray configureText = indentedConfigure(configure);
    const qint64 size = navigationFileSize(tree, configureText.size());
    if (size > maxSize || size > kLargestText)
        return std::nullopt;
    QByteArray out(int(size), Qt::Uninitialized);
    Writer writer(out.data(), size, &nav);
    layout::emitNavigationFile(
        writer, [&]() { writer.raw(configureText.constData(), configureText.size()); });
    if (!writer.filledExactly())
        return std::nullopt;
    return out;
}

} // namespace navconfig
