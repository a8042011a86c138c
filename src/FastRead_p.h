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

// One parser, and its buffers, for all the files that one caller reads.
class FastReader
{
public:
    // On Loaded, separatorPath is set where the file gives "separator" and
    // buttons holds the file's buttons (and nothing else, where the root is
    // an object); on Unsure both are as they were.
    FastRead readButtonFile(const QByteArray& content, QString& separatorPath, ButtonMap& buttons);

    // On Loaded, nav holds the three levels of entries with their ids in
    // pre-order, as readNavJson files them (and nothing else, where the file
    // has entries); on Unsure it is as it was.
    FastRead readNavigationFile(const QByteArray& content, NavMap& nav);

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

    // The document, where simdjson parses it and Qt would too.
    bool parse(const QByteArray& content, simdjson::dom::element& root);

    // The parser's stage 1, and the document that its stage 2 fills, sized
    // by what stage 1 counted.
    simdjson::dom::parser m_parser;
    simdjson::dom::document m_document;
    size_t m_tapeWords = 0;
    size_t m_stringBytes = 0;
    // Where content has no room for simdjson's padding, it is copied here.
    QByteArray m_padded;
};

} // namespace navconfig

#endif // NAVCONFIG_FASTREAD_P_H
