/*
 * Pins down the arithmetic a run rests on, which lines it covers and what percent it shows,
 * without an editor or dialog. Lines count from 1, and a range is empty when its first line lies
 * past its last.
 */
#include <gtest/gtest.h>

#include "processing/core/run_range.h"

using namespace hemlet;

namespace {

struct RangeCase {
    const char* name;
    RangeKind kind;
    long lineCount;
    long caret;
    long first;
    long last;
};

TEST(RangeFor, Table)
{
    // clang-format off
    const RangeCase cases[] = {
        {"all",                                   RangeKind::All,   100, 50,  1,  100},
        {"from the caret",                        RangeKind::ToEnd, 100, 50,  50, 100},
        {"up to the caret",                       RangeKind::ToTop, 100, 50,  1,  50},
        {"empty text, all: nothing",              RangeKind::All,   0,   1,   1,  0},
        {"empty text, up to the caret: one line", RangeKind::ToTop, 0,   1,   1,  1},
        {"caret after a final break, from it",    RangeKind::ToEnd, 3,   4,   4,  3},
        {"caret after a final break, up to it",   RangeKind::ToTop, 3,   4,   1,  4},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRange r = rangeFor(c.kind, c.lineCount, c.caret);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        // On an empty text, 1 to 0 is empty while 1 to 1 still holds one line.
        EXPECT_EQ(r.empty(), c.first > c.last);
    }
}

TEST(ProgressPercent, TruncatesInSixtyFourBits)
{
    EXPECT_EQ(progressPercent(2, 3), 66);
    EXPECT_EQ(progressPercent(3, 3), 100);
    EXPECT_EQ(progressPercent(50, 100), 50);
    EXPECT_EQ(progressPercent(0, 7), 0);  // the step after deleting the first line: index -1, position 0
    // A 32-bit product with 100 would overflow here.
    EXPECT_EQ(progressPercent(2147483647, 2147483647), 100);
    // The exact value is just under 100 and is cut, not rounded up.
    EXPECT_EQ(progressPercent(2147483646, 2147483647), 99);
}

}  // namespace
