// SPDX-License-Identifier: MIT
#include "FastRead_p.h"

#include "ConfigFile_p.h"
#include "Fields_p.h"

#include <QJsonArray>
#include <QtGlobal>
#include <QJsonValue>
#include <QLatin1String>
#include <QPair>
#include <QVector>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <climits>
#include <cmath>
#include <string_view>

#include <sys/mman.h>

// The rules below were measured on these versions; another version of
// either parser may part ways elsewhere, so it is let in only once they are
// measured again.
static_assert(QT_VERSION_MAJOR != 5 || (QT_VERSION >= QT_VERSION_CHECK(5, 15, 0) &&
                                        QT_VERSION < QT_VERSION_CHECK(5, 16, 0)),
              "the fast reader's rules were measured against Qt 5.15's parser");
static_assert(QT_VERSION_MAJOR != 6 || (QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) &&
                                        QT_VERSION < QT_VERSION_CHECK(6, 5, 0)),
              "the fast reader's rules were measured against Qt 6.4's parser");
static_assert(QT_VERSION_MAJOR == 5 || QT_VERSION_MAJOR == 6,
              "the fast reader's rules are measured for Qt 5 and Qt 6 only");
static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3 && simdjson::SIMDJSON_VERSION_MINOR == 0 &&
                  simdjson::SIMDJSON_VERSION_REVISION == 1,
              "the fast reader's rules were measured against simdjson 3.0.1");

// Where Qt's parser and simdjson part ways (Qt 5.15 and Qt 6.4, simdjson
// 3.0.1), and how each is kept out of the maps; the two Qts read alike but
// where a rule names one:
// - inputs that only Qt accepts (a byte order mark, lone surrogates, raw
//   control characters, unknown escapes, "1.", integers past 64 bits)
//   fail simdjson's parse: Unsure;
// - a scalar root, which Qt rejects: Unsure;
// - numbers that underflow to zero, which Qt rejects, parse in simdjson as
//   0.0, like a written zero: any double that is zero makes it Unsure;
// - a string or name that begins with U+FEFF, which Qt drops when it was
//   raw and keeps when it was escaped: Unsure where the text is read (a
//   record's names and texts, the button group file's keys and separator
//   path, the root's names, and all of "configure");
// - duplicate names: Qt 5 keeps an occurrence that depends on the object's
//   size, Qt 6 the last; Unsure under both, where the name is read (a
//   record's fields by a bit per field, the root's "items", "configure" and
//   buttons, and all of "configure");
// - nesting past kMaxDepth, far below Qt's 1024: Unsure;
// - numbers: Qt 5 holds every number as a double; Qt 6 holds integers
//   within 64 bits exactly, and whole doubles within qint64 as integers
//   (qtNumberOf). QJsonValue::toInt() gives the same under both, so the
//   records read alike; only "configure", which a save writes back, sees
//   the difference.
// Every other difference is looked for only where the loaders read, in the
// same pass that fills the maps; only the zero doubles are looked for in the
// whole document, on simdjson's tape.

namespace navconfig {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr size_t kMaxDepth = 256;

static_assert(simdjson::SIMDJSON_PADDING <= kReadPadding,
              "the file layer leaves the room that simdjson reads past the end");

static_assert(kFieldCount <= 32, "a record's fields are one bit each");

// Buffers of a large file's parse are faulted in by huge pages where the
// system offers them on request: a few hundred faults instead of tens of
// thousands. Only allocations that glibc always maps on their own (from
// 32 MiB) are advised, so that the advice ends with the buffer and never
// reaches heap memory that others reuse.
void adviseHugePages(void* buffer, size_t size)
{
    constexpr size_t kAlwaysMapped = size_t(32) << 20;
    constexpr size_t kHugePage = size_t(2) << 20;
    if (buffer == nullptr || size < kAlwaysMapped)
        return;
    // The whole huge pages inside the buffer.
    const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(buffer) % kHugePage) % kHugePage;
    if (size <= lead)
        return;
    const size_t length = (size - lead) & ~(kHugePage - 1);
    if (length > 0)
        ::madvise(static_cast<char*>(buffer) + lead, length, MADV_HUGEPAGE);
}

bool startsWithByteOrderMark(std::string_view text)
{
    return text.size() >= 3 && text.substr(0, 3) == std::string_view("\xef\xbb\xbf", 3);
}

// Whether the document holds a double that is zero, which Qt rejects where
// it underflowed and which cannot be told from a written zero. Read off the
// tape (the layout of simdjson 3.0.1's DOM, fenced above): a number takes
// two words, its kind in the first and its bits in the second.
bool holdsZeroDouble(const simdjson::dom::document& document)
{
    const uint64_t* const tape = document.tape.get();
    const uint64_t end = tape[0] & simdjson::internal::JSON_VALUE_MASK;
    for (uint64_t i = 1; i < end; ++i) {
        const auto kind = simdjson::internal::tape_type(tape[i] >> 56);
        switch (kind) {
        case simdjson::internal::tape_type::DOUBLE: {
            double value;
            std::memcpy(&value, &tape[i + 1], sizeof value);
            if (value == 0.0)
                return true;
            ++i;
            break;
        }
        case simdjson::internal::tape_type::INT64:
        case simdjson::internal::tape_type::UINT64: ++i; break;
        default: break;
        }
    }
    return false;
}

// Whether the text is one that Qt reads alike: Unsure on a leading U+FEFF.
bool textReadsAlike(std::string_view text)
{
    return !startsWithByteOrderMark(text);
}

// Whether every byte is below 0x80, eight at a time: such text is Latin-1
// as well as UTF-8, and QString::fromLatin1 widens it without the decoder's
// checks.
bool isAscii(std::string_view text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    uint64_t bits = 0;
    for (; end - at >= 8; at += 8) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        bits |= word;
    }
    for (; at < end; ++at)
        bits |= static_cast<unsigned char>(*at);
    return (bits & UINT64_C(0x8080808080808080)) == 0;
}

// The text of valid UTF-8 as Qt decodes it; "" is empty but not null.
QString textFrom(std::string_view bytes)
{
    if (bytes.empty())
        return QString(QLatin1String(""));
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), int(bytes.size()));
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// QJsonValue::toString(): the text of a string, a null string otherwise; a
// parsed "" is empty but not null. False where Qt would read the text
// differently.
bool textOf(const element& value, QString& text)
{
    if (value.type() != element_type::STRING) {
        text = QString();
        return true;
    }
    const std::string_view bytes = value.get_string().value_unsafe();
    if (!textReadsAlike(bytes))
        return false;
    text = textFrom(bytes);
    return true;
}

// QJsonValue::toInt(0): a whole number within int, 0 otherwise.
int numberOf(const element& value)
{
    switch (value.type()) {
    case element_type::INT64: {
        const int64_t number = value.get_int64().value_unsafe();
        return number >= INT_MIN && number <= INT_MAX ? int(number) : 0;
    }
    case element_type::UINT64: {
        const uint64_t number = value.get_uint64().value_unsafe();
        return number <= uint64_t(INT_MAX) ? int(number) : 0;
    }
    case element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        return number >= INT_MIN && number <= INT_MAX && std::trunc(number) == number ? int(number)
                                                                                      : 0;
    }
    default: return 0;
    }
}

// The "items" of an entry, where it has one.
struct ItemsMember
{
    bool found = false;
    element value;
};

// makeStButton on a value taken as an object: the members that the value
// carries overwrite their fields. Where items is given, it receives the
// value of "items" (left as it is without one). False where Qt could read
// the record differently: a field's name twice, or a name or a text that
// begins with U+FEFF.
bool fillRecord(ST_NODE& node, const element& value, ItemsMember* items)
{
    if (value.type() != element_type::OBJECT)
        return true;
    uint32_t seen = 0;
    // The files hold the fields in the order of kFields, so the field after
    // the last one found is tried first: one comparison a member, not a
    // search through the list.
    int expected = 0;
    const object members = value.get_object().value_unsafe();
    for (const auto member : members) {
        const std::string_view name = member.key;
        if (!textReadsAlike(name))
            return false;
        const int index =
            expected < kFieldCount && kFields[expected].name == name ? expected : fieldNamed(name);
        if (index < 0) {
            if (items == nullptr || name != "items")
                continue;
            if (items->found)
                return false;
            items->found = true;
            items->value = member.value;
            continue;
        }
        const uint32_t bit = uint32_t(1) << index;
        if ((seen & bit) != 0)
            return false;
        seen |= bit;
        expected = index + 1;
        const Field& field = kFields[index];
        if (field.text == nullptr)
            node.*field.number = numberOf(member.value);
        else if (!textOf(member.value, node.*field.text))
            return false;
    }
    return true;
}

// The members of the root that the loaders look up, each found once; false
// where one of them occurs twice or a name begins with U+FEFF (which Qt
// would drop, making it any of them).
template<size_t N>
bool rootMembers(const object& root, const std::string_view (&names)[N], element (&values)[N],
                 bool (&found)[N])
{
    for (const auto member : root) {
        const std::string_view name = member.key;
        if (!textReadsAlike(name))
            return false;
        for (size_t i = 0; i < N; ++i) {
            if (name != names[i])
                continue;
            if (found[i])
                return false;
            found[i] = true;
            values[i] = member.value;
        }
    }
    return true;
}

// A number as QJsonDocument::fromJson() holds it, which toJson() writes
// back. Qt 5 keeps every number as a double, integers beyond 2^53 rounded
// as a conversion rounds them. Qt 6 keeps an integer within 64 bits exactly,
// and a number whose double is whole and within qint64 as that integer
// (1e18 is written back as 1000000000000000000, not as 1e+18); any other
// number is a double.
QJsonValue qtNumberOf(const element& value)
{
    switch (value.type()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    case element_type::INT64: return qint64(value.get_int64().value_unsafe());
    case element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        if (std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63)
            return qint64(number);
        return number;
    }
#else
    case element_type::INT64: return double(value.get_int64().value_unsafe());
    case element_type::DOUBLE: return value.get_double().value_unsafe();
#endif
    // Past INT64_MAX: a double under either Qt.
    case element_type::UINT64: return double(value.get_uint64().value_unsafe());
    default: return QJsonValue();
    }
}

// The value as QJsonDocument::fromJson() holds it, where Qt reads all of it
// alike (no name twice in an object, no name or string that begins with
// U+FEFF).
bool qtValueOf(const element& value, QJsonValue& result)
{
    switch (value.type()) {
    case element_type::OBJECT: {
        // QJsonObject keeps its members sorted, and an insert before the end
        // moves all that follow: members in descending order would take
        // quadratic time (hours at a few million). Sorted first, each insert
        // appends, and a name that occurs twice stands beside its twin.
        const object members = value.get_object().value_unsafe();
        QVector<QPair<QString, QJsonValue>> sorted;
        sorted.reserve(int(members.size()));
        for (const auto member : members) {
            const std::string_view name = member.key;
            QJsonValue memberValue;
            if (!textReadsAlike(name) || !qtValueOf(member.value, memberValue))
                return false;
            sorted.append(qMakePair(QString::fromUtf8(name.data(), int(name.size())), memberValue));
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QJsonObject object;
        for (int i = 0; i < sorted.size(); ++i) {
            if (i > 0 && sorted.at(i - 1).first == sorted.at(i).first)
                return false;
            object.insert(sorted.at(i).first, sorted.at(i).second);
        }
        result = object;
        return true;
    }
    case element_type::ARRAY: {
        QJsonArray items;
        const array elements = value.get_array().value_unsafe();
        for (const element item : elements) {
            QJsonValue itemValue;
            if (!qtValueOf(item, itemValue))
                return false;
            items.append(itemValue);
        }
        result = items;
        return true;
    }
    case element_type::STRING: {
        QString text;
        if (!textOf(value, text))
            return false;
        result = text;
        return true;
    }
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: result = qtNumberOf(value); return true;
    case element_type::BOOL: result = value.get_bool().value_unsafe(); return true;
    case element_type::NULL_VALUE: result = QJsonValue(QJsonValue::Null); return true;
    }
    return false;
}

// The entries of one level and the levels below, with ids in pre-order;
// each record starts as a copy of fresh, whose empty strings it shares.
bool readLevel(NavMap& nav, int parentId, const array& entries, int levelsLeft, int& nextId,
               const ST_NODE& fresh)
{
    NavList& list = childrenOf(nav, parentId, int(entries.size()));
    for (const element value : entries) {
        const int id = nextId++;
        list.append(qMakePair(id, fresh));
        ItemsMember children;
        if (!fillRecord(list.last().second, value, levelsLeft > 1 ? &children : nullptr))
            return false;
        if (!children.found || children.value.type() != element_type::ARRAY)
            continue;
        const array below = children.value.get_array().value_unsafe();
        if (below.size() > 0 && !readLevel(nav, id, below, levelsLeft - 1, nextId, fresh))
            return false;
    }
    return true;
}

} // namespace

qsizetype roomBehind(const QByteArray& content)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // A copy shares the block, and data_ptr() does not detach it.
    QByteArray shared = content;
    return shared.data_ptr().freeSpaceAtEnd();
#else
    return content.capacity() - content.size();
#endif
}

size_t structuralBound(const char* bytes, size_t size)
{
    // simdjson's stage 1 marks an operator ({}[]:,) and a byte that may
    // start a value: neither an operator nor white space (space, tab, LF,
    // CR), after an operator, white space, a quote or nothing; it then
    // drops what lies inside strings. Marked here, strings not dropped:
    // every operator and quote, and every byte but a space or LF after one
    // of those or a byte up to 0x20. Each test takes in more bytes than
    // simdjson's where that only marks more: one test for {}[] (which also
    // takes Y, _, y and DEL), one for all bytes up to 0x20.
    using Byte = unsigned char;
    const auto isOperatorOrQuote = [](Byte c) {
        return (c & 0xD9) == 0x59 || c == ':' || c == ',' || c == '"';
    };
    const auto marked = [&](Byte before, Byte c) {
        return isOperatorOrQuote(c) ||
               ((isOperatorOrQuote(before) || before <= 0x20) && c != ' ' && c != '\n');
    };
    if (size == 0)
        return 0;
    const auto* const data = reinterpret_cast<const Byte*>(bytes);
    size_t count = 1; // the first byte, whatever it is
    size_t at = 1;
    // Sixteen bytes at a time in the compiler's vectors (SSE2 on x86-64,
    // NEON on arm64): byte by byte, this look would cost as much as
    // simdjson's whole stage 1.
    using Vector = Byte __attribute__((vector_size(16)));
    using Mask = signed char __attribute__((vector_size(16)));
    const auto load = [](const Byte* from) {
        Vector vector;
        std::memcpy(&vector, from, sizeof vector);
        return vector;
    };
    const auto operatorOrQuote = [](Vector v) {
        return Mask((v & 0xD9) == 0x59) | Mask(v == ':') | Mask(v == ',') | Mask(v == '"');
    };
    // Up to 255 marks per byte of the sum, then added up.
    constexpr size_t kVectorsPerSum = 255;
    while (at + sizeof(Vector) <= size) {
        Vector sum = {};
        for (size_t n = 0; n < kVectorsPerSum && at + sizeof(Vector) <= size;
             ++n, at += sizeof(Vector)) {
            const Vector before = load(data + at - 1);
            const Vector c = load(data + at);
            const Mask startsAfter = operatorOrQuote(before) | Mask(before <= 0x20);
            const Mask blank = Mask(c == ' ') | Mask(c == '\n');
            // A mark is all ones: taking it away adds 1.
            sum -= Vector(operatorOrQuote(c) | (startsAfter & ~blank));
        }
        for (size_t i = 0; i < sizeof(Vector); ++i)
            count += sum[i];
    }
    for (; at < size; ++at)
        count += marked(data[at - 1], data[at]) ? 1 : 0;
    return count;
}

namespace {

// The structural index array is simdjson's to size, by the bytes (4 a
// byte); its capacity is what its stage 1 checks the input against. This
// reader sizes the array by structuralBound instead, and states the
// input's size as the capacity: the one member that simdjson keeps from
// its users, reached as its subclasses reach it.
struct ParserCapacity : simdjson::internal::dom_parser_implementation
{
    static size_t& of(simdjson::internal::dom_parser_implementation& parser)
    {
        return parser.*(&ParserCapacity::_capacity);
    }
};

} // namespace

FastRead FastReader::unsure()
{
    m_parser = simdjson::dom::parser();
    m_document = simdjson::dom::document();
    return FastRead::Unsure;
}

FastReader::Parsed::~Parsed()
{
    m_reader.m_document = simdjson::dom::document();
}

bool FastReader::parse(QByteArray& content, element& root)
{
    const auto size = size_t(content.size());
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; the file
    // layer leaves that room behind what it reads, and other content is
    // copied into a buffer that has it.
    const char* bytes = content.constData();
    if (roomBehind(content) < qsizetype(simdjson::SIMDJSON_PADDING)) {
        QByteArray padded(int(size + simdjson::SIMDJSON_PADDING), Qt::Uninitialized);
        std::memcpy(padded.data(), bytes, size);
        content = padded;
        bytes = content.constData();
    }
    // Every buffer of the parse sized by what the document needs, not by
    // what a document of its size could: simdjson's own sizes (4 bytes of
    // structural indexes, 8 of tape and 5/3 of string room a byte) are
    // mostly never touched, yet they push the maps, built after them, past
    // the 128 KiB that glibc keeps on top of its heap; each load then has
    // the pages trimmed at its end and faults them in again.
    if (!m_parser.implementation || m_parser.max_depth() != kMaxDepth) {
        if (m_parser.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxDepth) !=
            simdjson::SUCCESS)
            return false;
    }
    simdjson::internal::dom_parser_implementation& parser = *m_parser.implementation;
    // The indexes of a small file are bounded by a look at its bytes: its
    // array, sized by the bytes, would come from the top of the heap and
    // push what follows past the kept 128 KiB. From kScannedSize on, the
    // look costs more than it saves (measured at 1,000 entries): an array
    // of 1 MiB and more is mapped on its own, or glibc's thresholds have
    // grown past it, and its untouched pages cost nothing.
    constexpr size_t kScannedSize = size_t(256) << 10;
    const size_t structuralRoom =
        (size <= kScannedSize ? std::min(structuralBound(bytes, size), size) : size) +
        kStructuralSlack;
    parser.structural_indexes.reset(new (std::nothrow) uint32_t[structuralRoom]);
    if (!parser.structural_indexes)
        return false;
    adviseHugePages(parser.structural_indexes.get(), structuralRoom * sizeof(uint32_t));
    ParserCapacity::of(parser) = size;
    const auto* const input = reinterpret_cast<const uint8_t*>(bytes);
    if (parser.stage1(input, size, simdjson::stage1_mode::regular) != simdjson::SUCCESS)
        return false;
    // What stage 2 writes, structural by structural: a number two words of
    // tape, a "," or ":" none, any other one; the root two more. A string
    // writes its length (4 bytes), its bytes (no more than lie before the
    // next structural) and a 0, and its copy stores a vector past its end.
    // Counted for a small file, whose buffers come from the heap's top,
    // like its index array; a larger one takes bounds of the count alone
    // (at most two words a structural; its strings' bytes are fewer than
    // the content's), whose untouched pages cost nothing where they are
    // mapped on their own.
    const size_t structurals = parser.n_structural_indexes;
    size_t tapeWords = 2 + 64;
    size_t stringBytes = 2 * simdjson::SIMDJSON_PADDING;
    if (size <= kScannedSize) {
        const uint32_t* const indexes = parser.structural_indexes.get();
        for (size_t i = 0; i < structurals; ++i) {
            const auto c = static_cast<unsigned char>(bytes[indexes[i]]);
            const size_t next = i + 1 < structurals ? indexes[i + 1] : size;
            if (c == '"')
                stringBytes += 4 + (next - indexes[i]);
            tapeWords += c == ',' || c == ':' ? 0
                         : c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == 't' ||
                                 c == 'f' || c == 'n'
                             ? 1
                             : 2;
        }
    } else {
        tapeWords += std::min(2 * structurals, size + 1);
        stringBytes += std::min(size + 5 * structurals, 5 * size / 3);
    }
    m_document.tape.reset(new (std::nothrow) uint64_t[tapeWords]);
    m_document.string_buf.reset(new (std::nothrow) uint8_t[stringBytes]);
    if (!m_document.tape || !m_document.string_buf)
        return false;
    adviseHugePages(m_document.tape.get(), tapeWords * sizeof(uint64_t));
    adviseHugePages(m_document.string_buf.get(), stringBytes);
    if (parser.stage2(m_document) != simdjson::SUCCESS)
        return false;
    // The indexes and the bytes are done with: the maps, built next, take
    // their room.
    parser.structural_indexes.reset();
    ParserCapacity::of(parser) = 0;
    content = QByteArray();
    root = m_document.root();
    // Qt rejects a scalar root.
    const element_type type = root.type();
    return (type == element_type::OBJECT || type == element_type::ARRAY) &&
           !holdsZeroDouble(m_document);
}

FastRead FastReader::readButtonFile(QByteArray content, QString& separatorPath, ButtonMap& buttons)
{
    element root;
    if (!parse(content, root))
        return unsure();
    const Parsed parsed(*this);
    if (root.type() != element_type::OBJECT)
        return FastRead::Loaded;
    // Filled apart, so that Unsure leaves the maps as they were.
    ButtonMap loaded;
    QString separator;
    bool separatorFound = false;
    // A fresh record's six empty strings, built once for the file rather
    // than once a button: copies share them.
    const ST_NODE fresh;
    const object members = root.get_object().value_unsafe();
    for (const auto member : members) {
        const std::string_view name = member.key;
        if (!textReadsAlike(name))
            return unsure();
        if (name == "separator") {
            if (separatorFound || !textOf(member.value, separator))
                return unsure();
            separatorFound = true;
            continue;
        }
        const QString key = textFrom(name);
        // Files that this library wrote hold their buttons in key order, so
        // the end of the map is where most go; QMap checks the hint. A key
        // that is there already occurs twice.
        const int before = int(loaded.size());
        const auto button = loaded.insert(loaded.constEnd(), key, fresh);
        if (loaded.size() == before || !fillRecord(*button, member.value, nullptr))
            return unsure();
    }
    if (separatorFound)
        separatorPath = separator;
    buttons.swap(loaded);
    return FastRead::Loaded;
}

FastRead FastReader::readNavigationFile(QByteArray content, NavMap& nav)
{
    element root;
    if (!parse(content, root))
        return unsure();
    const Parsed parsed(*this);
    if (root.type() != element_type::OBJECT)
        return FastRead::Loaded;
    const std::string_view names[] = {"items"};
    element values[1];
    bool found[1] = {false};
    if (!rootMembers(root.get_object().value_unsafe(), names, values, found))
        return unsure();
    if (!found[0] || values[0].type() != element_type::ARRAY)
        return FastRead::Loaded;
    const array topLevel = values[0].get_array().value_unsafe();
    if (topLevel.size() == 0)
        return FastRead::Loaded;
    NavMap loaded;
    int nextId = 0;
    // A fresh record's six empty strings, built once for the file rather
    // than once a record: copies share them.
    const ST_NODE fresh;
    if (!readLevel(loaded, -1, topLevel, 3, nextId, fresh))
        return unsure();
    nav.swap(loaded);
    return FastRead::Loaded;
}

FastRead FastReader::checkParses(const QByteArray& content)
{
    QByteArray bytes = content;
    element root;
    if (!parse(bytes, root))
        return unsure();
    const Parsed parsed(*this);
    return FastRead::Loaded;
}

FastRead FastReader::readConfigure(const QByteArray& content, QJsonObject& configure,
                                   bool& holdsEntries)
{
    element root;
    QByteArray bytes = content;
    if (!parse(bytes, root))
        return unsure();
    const Parsed parsed(*this);
    if (root.type() != element_type::OBJECT) {
        configure = QJsonObject();
        holdsEntries = false;
        return FastRead::Loaded;
    }
    const std::string_view names[] = {"configure", "items"};
    element values[2];
    bool found[2] = {false, false};
    if (!rootMembers(root.get_object().value_unsafe(), names, values, found))
        return unsure();
    QJsonValue value;
    if (found[0] && values[0].type() == element_type::OBJECT && !qtValueOf(values[0], value))
        return unsure();
    configure = value.toObject();
    holdsEntries = found[1] && values[1].type() == element_type::ARRAY &&
                   values[1].get_array().value_unsafe().size() > 0;
    return FastRead::Loaded;
}

} // namespace navconfig
