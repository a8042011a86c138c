// SPDX-License-Identifier: MIT
// The load budget: whether a file's load stays within the memory that the
// library allows itself, by an estimate that is never below the cost.
#include "../ConfigFile_p.h"

#include <algorithm>

namespace navconfig {

bool fitsLoadBudget(const QByteArray& content)
{
    const qint64 size = content.size();
    if (size > kLoadMemoryBudget / kLoadMemoryPerByte)
        return false;
    // One pass, in blocks whose count fits a byte, which the compiler turns
    // into byte-wide vector code: four times faster than std::count's
    // 64-bit sums, so that the estimate costs little beside the parse.
    const char* bytes = content.constData();
    qint64 values = 0;
    for (qint64 start = 0; start < size; start += 255) {
        const qint64 end = std::min(size, start + 255);
        unsigned char inBlock = 0;
        for (qint64 i = start; i < end; ++i)
            inBlock += static_cast<unsigned char>(int(bytes[i] == ',') | int(bytes[i] == '['));
        values += inBlock;
    }
    return kLoadMemoryPerByte * size + kLoadMemoryPerValue * values <= kLoadMemoryBudget;
}

} // namespace navconfig
