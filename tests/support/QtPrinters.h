// SPDX-License-Identifier: MIT
#ifndef NAVCONFIG_TESTS_QTPRINTERS_H
#define NAVCONFIG_TESTS_QTPRINTERS_H

// Qt's text types as GoogleTest prints them in a failure: as their text
// rather than as the bytes of the object. Found by argument-dependent
// lookup, so they live in Qt's (the global) namespace.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// A null string is told from an empty one, as the loaders tell them apart.
inline void PrintTo(const QString& text, std::ostream* out)
{
    if (text.isNull())
        *out << "<null>";
    else
        *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (int i = 0; i < list.size(); ++i) {
        *out << (i == 0 ? "" : ", ");
        PrintTo(list.at(i), out);
    }
    *out << '}';
}

// Bytes as text, with what is not printable ASCII as \xNN, and the size,
// since file contents differ by a byte or by thousands.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    constexpr int kShown = 4096;
    *out << bytes.size() << " bytes \"";
    for (int i = 0; i < bytes.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == '\n') {
            *out << "\\n";
        } else if (c == '"' || c == '\\') {
            *out << '\\' << char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            *out << char(c);
        } else {
            const char* digits = "0123456789abcdef";
            *out << "\\x" << digits[c >> 4] << digits[c & 0xf];
        }
    }
    *out << (bytes.size() > kShown ? "\"..." : "\"");
}

#endif // NAVCONFIG_TESTS_QTPRINTERS_H
