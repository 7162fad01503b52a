/*
 * Checks how UTF-8 text is split into units, where a unit is a whole character, a malformed run or
 * a sequence cut off by the end of the text. Fixed tables pin down the form and length sequenceAt
 * reports and the offsets isCharBoundary accepts. A sweep over generated byte strings then uses a
 * forward walk with sequenceAt as the reference for both isCharBoundary and firstInvalid, so the
 * sweep relies on the sequenceAt table being right.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include "support/ByteStrings.h"

#include <string>
#include <vector>

namespace hemlet::utf8 {
namespace {

TEST(Utf8Sequence, Table)
{
    const struct {
        const char* name;
        std::string bytes;
        Form form;
        // Bytes in the unit, even when it is bad. A malformed unit keeps only the beginning that
        // could still have become a character: E3 81 then "a" gives 2, but ED A0 80 gives 1
        // because A0 may not follow ED.
        std::size_t length;
    } cases[] = {
        {"ASCII", "a", Form::Valid, 1},
        {"two bytes", "\xC3\xA9", Form::Valid, 2},
        {"three bytes", "\xE3\x81\x82", Form::Valid, 3},
        {"four bytes", "\xF0\x9F\x98\x80", Form::Valid, 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", Form::Valid, 4},
        {"stray continuation", "\x80", Form::Malformed, 1},
        {"C0 is only ever overlong", "\xC0\xAF", Form::Malformed, 1},
        {"C1 too", "\xC1\xBF", Form::Malformed, 1},
        {"F5 and above start nothing", "\xF5\x80\x80\x80", Form::Malformed, 1},
        {"overlong three-byte form", "\xE0\x9F\xBF", Form::Malformed, 1},
        {"surrogate", "\xED\xA0\x80", Form::Malformed, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Form::Malformed, 1},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", Form::Malformed, 1},
        {"broken after a valid beginning",
         "\xE3\x81"
         "a",
         Form::Malformed, 2},
        {"broken at the fourth byte",
         "\xF0\x9F\x98"
         "a",
         Form::Malformed, 3},
        {"lead then a lead", "\xE3\xE3\x81\x82", Form::Malformed, 1},
        {"cut off after the lead", "\xE3", Form::CutOff, 1},
        {"cut off after two of four", "\xF0\x9F", Form::CutOff, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sequence s = sequenceAt(c.bytes, 0);
        EXPECT_EQ(s.form, c.form);
        EXPECT_EQ(s.length, c.length);
    }
}

TEST(Utf8Boundaries, Table)
{
    // Literals are split before a letter such as "b" because a hex escape takes in every hex digit
    // that follows it.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> starts;  // every offset where a unit starts, the end included
    } cases[] = {
        {"ASCII", "ab", {0, 1, 2}},
        {"three-byte character",
         "a\xE3\x81\x82"
         "b",
         {0, 1, 4, 5}},
        {"stray continuation stands alone", "a\x82", {0, 1, 2}},
        {"after a whole character, strays", "\xC3\xA9\xA9\xA9", {0, 2, 3, 4}},
        {"malformed beginning is one unit",
         "\xE3\x81"
         "a",
         {0, 2, 3}},
        {"cut off at the end is one unit", "a\xE3\x81", {0, 1, 3}},
        {"surrogate lead stands alone", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"code page 932 hiragana", "\x82\xA0", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> starts;
        // The end offset is included because it counts as a boundary; one past it must not.
        for (std::size_t offset = 0; offset <= c.bytes.size(); ++offset)
            if (isCharBoundary(c.bytes, offset))
                starts.push_back(offset);
        EXPECT_EQ(starts, c.starts);
        EXPECT_FALSE(isCharBoundary(c.bytes, c.bytes.size() + 1));
    }
}

// isCharBoundary looks back a few bytes; it must agree with walking forwards from the start.
TEST(Utf8Boundaries, AgreesWithForwardWalk)
{
    // 0x9F and 0xA0 straddle the second-byte limit: E0 needs A0 or above, ED needs 9F or below.
    const unsigned char alphabet[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC3, 0xE0, 0xE3, 0xED, 0xF0, 0xF4, 0xFF};
    hemlet::test::forEveryByteString(alphabet, 5, [](const std::string& bytes) {
        const std::size_t length = bytes.size();
        std::vector<bool> starts(length + 1, false);
        bool valid = true;
        for (std::size_t pos = 0; pos < length;) {
            starts[pos] = true;
            const Sequence s = sequenceAt(bytes, pos);
            valid = valid && s.form == Form::Valid;
            // A zero length would keep pos in place and the walk would never finish.
            ASSERT_GE(s.length, 1u);
            pos += s.length;
        }
        // The walk stops before marking the end, so it is set here.
        starts[length] = true;
        for (std::size_t offset = 0; offset <= length; ++offset)
            ASSERT_EQ(isCharBoundary(bytes, offset), starts[offset])
                << testing::PrintToString(bytes) << " offset " << offset;
        // A cut-off unit counts as invalid too, not just a malformed one.
        ASSERT_EQ(firstInvalid(bytes) == std::string_view::npos, valid) << testing::PrintToString(bytes);
    });
}

TEST(Utf8FirstInvalid, FindsTheFirstBadUnitPastLongAscii)
{
    EXPECT_EQ(firstInvalid(""), std::string_view::npos);
    EXPECT_EQ(firstInvalid("plain ASCII, longer than a word"), std::string_view::npos);
    EXPECT_EQ(firstInvalid(std::string(20, 'a') + "\xE3\x81\x82" + std::string(9, 'b')), std::string_view::npos);
    // The stray 0x82 sits at 20 + 3 + 9 = 32.
    EXPECT_EQ(firstInvalid(std::string(20, 'a') + "\xE3\x81\x82" + std::string(9, 'b') + "\x82\xA0"), 32u);
    // A cut-off sequence is reported at its lead byte, not at the end of the text.
    EXPECT_EQ(firstInvalid(std::string(17, 'a') + "\xE3\x81"), 17u);
}

}  // namespace
}  // namespace hemlet::utf8
