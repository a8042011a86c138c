// SPDX-License-Identifier: MIT
#include "TextMeasure_p.h"

#include "JsonLayout_p.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

// The sizes here are those of the text that JsonLayout_p.h emits, counted by
// running the same emitter into a sink that only counts.

namespace navconfig {

namespace {

constexpr qint64 kIndentWidth = 4;

qint64 capped(qint64 size)
{
    return std::min(size, kSizeCeiling);
}

// An "items" array as a text at level 0: its bytes, and how many indented
// lines it holds, each of which takes four bytes more per level deeper that
// the array is written; and how many levels of entries it holds. An id
// carried by several entries at different levels is measured once this way.
struct ArrayMeasure
{
    qint64 bytes = 0;
    qint64 lines = 0;
    int depth = 0;
};

class TreeCounter;

// Counts what the emitter gives it; an "items" array goes to the tree.
class Counter
{
public:
    explicit Counter(TreeCounter* tree = nullptr) : m_tree(tree) { }

    void raw(const char* /*text*/, qint64 size) { m_bytes = capped(m_bytes + size); }
    void raw(char /*byte*/) { m_bytes = capped(m_bytes + 1); }
    void ascii(const ushort* /*units*/, qint64 size) { m_bytes = capped(m_bytes + size); }
    void indent(int level)
    {
        m_bytes = capped(m_bytes + kIndentWidth * level);
        m_lines = capped(m_lines + 1);
    }
    inline void items(int level, int id);

    // An array measured at level 0, written at the level.
    void place(const ArrayMeasure& array, int level)
    {
        m_bytes = capped(m_bytes + array.bytes + kIndentWidth * level * array.lines);
        m_lines = capped(m_lines + array.lines);
        m_depth = std::max(m_depth, array.depth);
    }

    qint64 bytes() const { return m_bytes; }
    qint64 lines() const { return m_lines; }
    int depth() const { return m_depth; }

private:
    TreeCounter* m_tree;
    qint64 m_bytes = 0;
    qint64 m_lines = 0;
    int m_depth = 0;
};

// The walk of a navigation map from -1: each id's array measured once, and
// the walk stopped on an id on its own path or past kMaxEntryDepth levels.
class TreeCounter
{
public:
    explicit TreeCounter(const NavMap& nav) : m_nav(nav) { }

    ArrayMeasure measure(int id)
    {
        const auto children = m_nav.constFind(id);
        if (children == m_nav.constEnd() || children->isEmpty() || stopped())
            return leaf();
        if (m_onPath.contains(id)) {
            m_endsEverywhere = false;
            return {};
        }
        const auto known = m_measured.constFind(id);
        if (known != m_measured.constEnd())
            return *known;
        if (m_onPath.size() >= kMaxEntryDepth) {
            m_tooDeep = true;
            return {};
        }
        m_onPath.insert(id);
        Counter array(this);
        layout::emitEntryList(array, 0, &*children);
        m_onPath.remove(id);
        const ArrayMeasure measured{array.bytes(), array.lines(), array.depth() + 1};
        m_measured.insert(id, measured);
        return measured;
    }

    bool stopped() const { return !m_endsEverywhere || m_tooDeep; }
    bool endsEverywhere() const { return m_endsEverywhere; }
    bool tooDeep() const { return m_tooDeep; }

private:
    static ArrayMeasure leaf()
    {
        Counter empty;
        layout::emitEntryList(empty, 0, nullptr);
        return {empty.bytes(), empty.lines(), 0};
    }

    const NavMap& m_nav;
    QHash<int, ArrayMeasure> m_measured;
    // The ids whose arrays are open on the path from the top.
    QSet<int> m_onPath;
    bool m_endsEverywhere = true;
    bool m_tooDeep = false;
};

void Counter::items(int level, int id)
{
    if (m_tree != nullptr)
        place(m_tree->measure(id), level);
}

qint64 stringSize(const QString& text)
{
    Counter counter;
    layout::emitString(counter, text);
    return counter.bytes();
}

// At least the size of QJsonDocument::toJson() of the value, written with
// its closing bracket at the given level.
qint64 qtTextSizeBound(const QJsonValue& value, int level)
{
    const qint64 brackets = 3 + kIndentWidth * level;
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        qint64 size = brackets;
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            size = capped(size + kIndentWidth * (level + 1) + stringSize(member.key()) + 2 +
                          qtTextSizeBound(member.value(), level + 1) + 2);
        }
        return size;
    }
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        qint64 size = brackets;
        for (const auto& element : array)
            size =
                capped(size + kIndentWidth * (level + 1) + qtTextSizeBound(element, level + 1) + 2);
        return size;
    }
    case QJsonValue::String: return stringSize(value.toString());
    // The longest shortest form of a double, "-2.2250738585072014e-308",
    // with room to spare.
    case QJsonValue::Double: return 32;
    case QJsonValue::Bool: return 5;
    case QJsonValue::Null: return 4;
    case QJsonValue::Undefined: return 0;
    }
    return 0;
}

} // namespace

qint64 buttonFileSize(const ButtonMap& buttons, const QString& separatorPath)
{
    Counter counter;
    layout::emitButtonFile(counter, buttons, separatorPath);
    return counter.bytes();
}

TreeMeasure measureTree(const NavMap& nav)
{
    TreeCounter tree(nav);
    Counter top(&tree);
    // The top-level array, written at level 1.
    top.items(1, -1);
    TreeMeasure result;
    result.endsEverywhere = tree.endsEverywhere();
    result.depth = tree.tooDeep() ? kMaxEntryDepth + 1 : top.depth();
    result.itemsSize = top.bytes();
    return result;
}

qint64 navigationFileSize(const TreeMeasure& tree, qint64 configureSize)
{
    // The frame, with "configure" and the top-level "items" as measured.
    Counter frame;
    layout::emitNavigationFile(frame, [&]() { frame.raw(nullptr, configureSize); });
    return capped(frame.bytes() + tree.itemsSize);
}

qint64 navigationFileSizeBound(const QJsonObject& configure, const TreeMeasure& tree)
{
    return navigationFileSize(tree, qtTextSizeBound(configure, 1));
}

} // namespace navconfig
