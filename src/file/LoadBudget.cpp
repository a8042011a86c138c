// SPDX-License-Identifier: MIT
// The load budget: whether a file's load stays within the memory that the
// library allows itself, by an estimate that is never below the cost.
#include "../ConfigFile_p.h"

namespace navconfig {

bool fitsLoadBudget(const QByteArray& content)
{
    const qint64 size = content.size();
    if (size > kLoadMemoryBudget / kLoadMemoryPerByte)
        return false;
    // No byte counts as more than one value: content this small fits
    // whatever it holds (every configuration a host keeps), without a look
    // at its bytes.
    if ((kLoadMemoryPerByte + kLoadMemoryPerValue) * size <= kLoadMemoryBudget)
        return true;
    // One pass, in blocks whose count fits a byte. A block of a fixed size,
    // a multiple of every vector width, is what g++ turns into byte-wide
    // vector code at -O2 as well as at -O3: at -O2 it vectorises no loop
    // that would need a remainder.
    constexpr qint64 kBlock = 240;
    const char* bytes = content.constData();
    const auto isValue = [](char c) {
        return static_cast<unsigned char>(int(c == ',') | int(c == '['));
    };
    qint64 values = 0;
    qint64 start = 0;
    for (; start + kBlock <= size; start += kBlock) {
        unsigned char inBlock = 0;
        for (qint64 i = 0; i < kBlock; ++i)
            inBlock += isValue(bytes[start + i]);
        values += inBlock;
    }
    for (; start < size; ++start)
        values += isValue(bytes[start]);
    return kLoadMemoryPerByte * size + kLoadMemoryPerValue * values <= kLoadMemoryBudget;
}

} // namespace navconfig
