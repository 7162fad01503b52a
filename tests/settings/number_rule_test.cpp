/*
 * Checks the whole-number reader against a table of texts, then checks its variant that turns
 * refused text into 0. Each table row feeds one text to readWholeNumber and compares the complete
 * optional, so a refusal and a parsed 0 cannot be mistaken for each other. The rows need no order,
 * as no state passes between them.
 */
#include <gtest/gtest.h>

#include "settings/core/number_rule.h"

using hemlet::readWholeNumber;

namespace {

// An empty want means the text must be refused; a want of 0 or -1 is an ordinary value and must
// come back as one.
struct CountCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> want;
};

// Decimal text is held to the signed 32-bit range, but hexadecimal text is read as a 32-bit
// pattern. So 2147483648 is refused, while 0x80000000, the same magnitude, gives INT32_MIN and
// $FFFFFFFF gives -1. Size is judged by value, not by digit count: 0x000000001 has nine digits and
// still gives 1.
TEST(ReadWholeNumber, Table)
{
    // clang-format off
    const CountCase cases[] = {
        {"zero",                            "0",            0},
        {"plain digits",                    "12",           12},
        {"leading zeros kept as typed",     "03",           3},
        {"minus sign",                      "-5",           -5},
        {"plus sign",                       "+8",           8},
        {"minus one is a value",            "-1",           -1},
        {"leading spaces skipped",          "  7",          7},
        {"trailing space refused",          "7 ",           std::nullopt},
        {"tab is not a space",              "\t7",          std::nullopt},
        {"letters after digits refused",    "12a",          std::nullopt},
        {"empty refused",                   "",             std::nullopt},
        {"spaces only refused",             "   ",          std::nullopt},
        {"lone minus refused",              "-",            std::nullopt},
        {"lone plus refused",               "+",            std::nullopt},
        {"space between sign and digits",   "- 5",          std::nullopt},
        {"two signs refused",               "--5",          std::nullopt},
        {"largest int",                     "2147483647",   2147483647},
        {"smallest int",                    "-2147483648",  INT32_MIN},
        {"one past largest refused",        "2147483648",   std::nullopt},
        {"one below smallest refused",      "-2147483649",  std::nullopt},
        {"huge decimal refused",            "99999999999999999999", std::nullopt},
        {"dollar hex",                      "$1f",          31},
        {"x hex",                           "x10",          16},
        {"X hex",                           "XfF",          255},
        {"0x hex",                          "0x1F",         31},
        {"0X hex",                          "0X1f",         31},
        {"spaces before hex",               " $A",          10},
        {"eight F digits are minus one",    "$FFFFFFFF",    -1},
        {"top bit pattern",                 "0x80000000",   INT32_MIN},
        {"leading zeros in hex",            "0x000000001",  1},
        {"more than 32 bits refused",       "0x100000000",  std::nullopt},
        {"lone dollar refused",             "$",            std::nullopt},
        {"lone 0x refused",                 "0x",           std::nullopt},
        {"lone x refused",                  "x",            std::nullopt},
        {"sign before hex refused",         "-$1",          std::nullopt},
        {"sign before 0x refused",          "+0x1",         std::nullopt},
        {"non-hex digit refused",           "$1G",          std::nullopt},
        {"space after prefix refused",      "$ 1",          std::nullopt},
        {"full-width digit refused",        "\x82\x4f",     std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readWholeNumber(c.text), c.want);
    }
}

// Refused text gives 0 as a whole: "12a" does not count as 12, the part before the letter.
TEST(WholeNumberOrZero, RefusedTextCountsZero)
{
    EXPECT_EQ(hemlet::wholeNumberOrZero(""), 0);
    EXPECT_EQ(hemlet::wholeNumberOrZero("12a"), 0);
    EXPECT_EQ(hemlet::wholeNumberOrZero("03"), 3);
}

}  // namespace
