// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_FASTREAD_P_H
#define NAVCONFIG_FASTREAD_P_H

// Both files read with simdjson straight into the maps, in one pass, for
// every input that this reader can prove Qt reads the same way; for every
// other input it says Unsure, and Qt's loader reads the file. Not installed;
// the library and its tests compile it.

#include "Maps_p.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <simdjson.h>

namespace navconfig {

enum class FastRead { Loaded, Unsure };

// How many bytes of its block lie behind the content's end. Not capacity()
// less size(): Qt 6 counts in capacity() the room in front of the bytes as
// well, which a removal from the front leaves where Qt 5 moves the bytes.
qsizetype roomBehind(const QByteArray& content);

// At least as many as the structural characters and value starts that
// simdjson's stage 1 finds in the bytes, by one look at each byte: the room
// its index array needs.
size_t structuralBound(const char* bytes, size_t size);

// Entries that stage 1 writes past the structurals it counts: a block's
// indexes go out sixteen at a time, then three closing entries (at most 15
// past the count, measured).
constexpr size_t kStructuralSlack = 64;

// One parser for all the files that one caller reads; each file's buffers
// live only while its maps are built.
class FastReader
{
public:
    // On Loaded, separatorPath is set where the file gives "separator" and
    // buttons holds the file's buttons (and nothing else, where the root is
    // an object); on Unsure both are as they were.
    FastRead readButtonFile(QByteArray content, QString& separatorPath, ButtonMap& buttons);

    // On Loaded, nav holds the three levels of entries with their ids in
    // pre-order, as readNavJson files them (and nothing else, where the file
    // has entries); on Unsure it is as it was.
    FastRead readNavigationFile(QByteArray content, NavMap& nav);

    // On Loaded, Qt parses the content without an error.
    FastRead checkParses(const QByteArray& content);

    // For a save: on Loaded, the content parses as Qt parses it, configure
    // holds its "configure" object as Qt would (empty where there is none),
    // and holdsEntries whether its "items" would load an entry; on Unsure
    // both are as they were.
    FastRead readConfigure(const QByteArray& content, QJsonObject& configure, bool& holdsEntries);

private:
    // Gives the parser's buffers back, so that Qt's loader, which reads
    // what this reader is unsure of, does not need memory for both parses.
    FastRead unsure();

    // The document, where simdjson parses it and Qt would too. Its
    // structural indexes are gone by then, and so is content (this
    // reference to it), which the document no longer needs.
    bool parse(QByteArray& content, simdjson::dom::element& root);

    // Gives the document's buffers back once its maps are built, so that
    // the next file's maps take their room.
    class Parsed
    {
    public:
        explicit Parsed(FastReader& reader) : m_reader(reader) { }
        ~Parsed();
        Parsed(const Parsed&) = delete;
        Parsed& operator=(const Parsed&) = delete;

    private:
        FastReader& m_reader;
    };

    // The parser's stages, and the document that stage 2 fills; each
    // buffer sized by what the document needs.
    simdjson::dom::parser m_parser;
    simdjson::dom::document m_document;
};

} // namespace navconfig

#endif // NAVCONFIG_FASTREAD_P_H
