// Which lines a run covers, and how far along its progress is.
#pragma once

#include <cstdint>

namespace hemlet {

// The three choices of the target range: "全体", "現在行以降", "現在行まで".
enum class RangeKind { All, ToEnd, ToTop };

// Line numbers counted from 1, both included; empty when first > last.
// The loop visits the indexes first - 1 to last - 1; last is also the progress maximum.
struct LineRange {
    long first = 1;
    long last = 0;
    bool empty() const { return first > last; }
};

// lineCount is taken once when the run starts; caretLine is at least 1 and may
// be lineCount + 1 (caret after a final line break), which "現在行まで" then visits.
LineRange rangeFor(RangeKind kind, long lineCount, long caretLine);

// The whole percentage of position p on a bar of maximum m (m >= 1), truncated
// toward zero; in 64 bits so that 100 * p cannot overflow.
inline int progressPercent(std::int64_t position, std::int64_t maximum)
{
    return static_cast<int>(100 * position / maximum);
}

}  // namespace hemlet
