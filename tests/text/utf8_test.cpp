/*
 * Checks UTF-8 decoding from two sides: tables with hand-written answers, and comparisons of one
 * function against another over many generated byte strings. The tables for sequenceAt come first
 * because the later tests lean on it: stepping forward by the length it returns gives the unit
 * starts that isCharBoundary must reproduce, and the offset that firstInvalid must return. A unit
 * is one valid character, one malformed beginning or one cut-off tail, so those steps cover a text
 * without gaps.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include "support/ByteStrings.h"

#include <random>
#include <string>
#include <vector>

namespace hemlet::utf8 {
namespace {

TEST(Utf8Sequence, Table)
{
    // Some literals are split because a hex escape takes every hex digit after it: "\x81a" would
    // be read as one escape, not as 0x81 followed by 'a'.
    const struct {
        const char* name;
        std::string bytes;
        Form form;
        // For a malformed or cut-off row this counts only the bytes that could still begin a valid
        // character. E3 81 61 gives 2, since 61 is the byte that breaks it; E0 9F BF gives 1,
        // since 9F cannot follow E0.
        std::size_t length;
        char32_t codePoint = 0;  // of a valid one
    } cases[] = {
        {"ASCII", "a", Form::Valid, 1, U'a'},
        {"two bytes", "\xC3\xA9", Form::Valid, 2, U'\u00E9'},
        {"three bytes", "\xE3\x81\x82", Form::Valid, 3, U'\u3042'},
        {"lowest three-byte code point", "\xE0\xA0\x80", Form::Valid, 3, U'\u0800'},
        {"last before the surrogates", "\xED\x9F\xBF", Form::Valid, 3, U'\uD7FF'},
        {"four bytes", "\xF0\x9F\x98\x80", Form::Valid, 4, U'\U0001F600'},
        {"highest code point", "\xF4\x8F\xBF\xBF", Form::Valid, 4, U'\U0010FFFF'},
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
        char32_t codePoint = 0;
        // The pointer interface must classify and measure exactly as sequenceAt does; the code
        // point is compared for valid rows only, so nothing is required of it otherwise.
        const Sequence read = readSequence(c.bytes.data(), c.bytes.size(), codePoint);
        EXPECT_EQ(read.form, c.form);
        EXPECT_EQ(read.length, c.length);
        if (c.form == Form::Valid) {
            EXPECT_EQ(codePoint, c.codePoint);
        }
    }
}

TEST(Utf8Boundaries, Table)
{
    const struct {
        const char* name;
        std::string bytes;
        // Strays each start a unit of their own: in C3 A9 A9 A9 the first two bytes form a
        // character, which leaves starts at 2, 3 and 4. ED A0 80 splits into three, because A0
        // cannot follow ED and the two bytes left over are then strays.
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
        // The loop includes the size itself, because the end counts as a boundary, even of a text
        // that is cut off; one past it does not.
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
    // The continuation bytes sit on the edges of what particular leads accept next: E0 takes A0 to
    // BF, ED takes 80 to 9F.
    const unsigned char alphabet[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC3, 0xE0, 0xE3, 0xED, 0xF0, 0xF4, 0xFF};
    hemlet::test::forEveryByteString(alphabet, 5, [](const std::string& bytes) {
        const std::size_t length = bytes.size();
        std::vector<bool> starts(length + 1, false);
        bool valid = true;
        for (std::size_t pos = 0; pos < length;) {
            starts[pos] = true;
            const Sequence s = sequenceAt(bytes, pos);
            valid = valid && s.form == Form::Valid;
            // A length of zero would keep pos in place and the loop would never end. A failed
            // ASSERT leaves only this lambda call, not the whole test.
            ASSERT_GE(s.length, 1u);
            pos += s.length;
        }
        starts[length] = true;
        for (std::size_t offset = 0; offset <= length; ++offset)
            ASSERT_EQ(isCharBoundary(bytes, offset), starts[offset])
                << testing::PrintToString(bytes) << " offset " << offset;
        // Ties validity to the same walk: firstInvalid may report npos exactly when every unit was
        // valid, which includes a text with no units.
        ASSERT_EQ(firstInvalid(bytes) == std::string_view::npos, valid) << testing::PrintToString(bytes);
    });
}

// The offset of the first unit that is not valid, walking unit by unit.
std::size_t walkToFirstInvalid(std::string_view bytes)
{
    // Returns where the bad unit starts, not the byte that breaks it: E3 81 61 gives 0, although
    // 61 at offset 2 is the culprit.
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Sequence s = sequenceAt(bytes, pos);
        if (s.form != Form::Valid)
            return pos;
        pos += s.length;
    }
    return std::string_view::npos;
}

// firstInvalid checks long texts 32 bytes at a time where the processor can:
// every short byte string, put where a block ends (its bytes on both sides of
// the boundary) or at the very end, after ASCII or after three-byte
// characters, gives what the walk gives.
TEST(Utf8FirstInvalid, AgreesWithAWalkWhereverABlockEnds)
{
    // 8F is here for the edges after F4, which takes 80 to 8F, and F0, which takes 90 to BF. C1
    // and F5 never occur in valid text.
    const unsigned char alphabet[] = {0x41, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC1,
                                      0xC3, 0xE0, 0xE3, 0xED, 0xF0, 0xF4, 0xF5};
    // 96 is a multiple of three, so the kana filler ends on a whole character, and it is longer
    // than the largest prefix taken below, 66.
    const std::string fillers[] = {std::string(96, 'a'), [] {
                                       std::string kana;
                                       while (kana.size() < 96)
                                           kana += "\xE3\x81\x82";
                                       return kana;
                                   }()};
    hemlet::test::forEveryByteString(alphabet, 4, [&](const std::string& piece) {
        for (const std::string& filler : fillers)
            for (const std::size_t at : {28, 30, 31, 32, 33, 62, 64, 66}) {
                for (const bool last : {false, true}) {
                    // The 40-byte tail of kana is 13 characters and a lone E3, so even a valid
                    // piece has an invalid unit after it: at 30 with the piece "A", both sides
                    // must answer 30 + 1 + 39 = 70.
                    const std::string bytes = filler.substr(0, at) + piece + (last ? "" : filler.substr(0, 40));
                    ASSERT_EQ(firstInvalid(bytes), walkToFirstInvalid(bytes))
                        << testing::PrintToString(bytes) << " at " << at;
                }
            }
    });
}

// On long texts of mostly valid pieces firstInvalid finds what a walk unit by
// unit finds.
TEST(Utf8FirstInvalid, AgreesWithAWalkOnLongTexts)
{
    // The fixed seed makes a failing round repeat on the next run with the same standard library.
    std::mt19937 random(8);
    const std::string pieces[] = {"a", "abcdefgh", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\x82", "\xE3\x81"};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int n = std::uniform_int_distribution<int>(0, 120)(random); n > 0; --n) {
            // Mostly valid pieces, so that a bad one comes late.
            const int k = std::uniform_int_distribution<int>(0, 60)(random);
            // Values 0 to 54 pick one of the five valid pieces evenly; 55 to 60 pick one of the
            // last two, about one draw in ten. These can still join up: E3 81 followed by 82 is a
            // valid character.
            bytes += pieces[k < 55 ? k % 5 : 5 + k % 2];
        }
        ASSERT_EQ(firstInvalid(bytes), walkToFirstInvalid(bytes)) << testing::PrintToString(bytes);
    }
}

TEST(Utf8CharacterCount, Table)
{
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("ab"), 2u);
    // One, two, three and four bytes: ten bytes, four characters.
    EXPECT_EQ(characterCount("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"), 4u);
}

TEST(Utf8FirstInvalid, FindsTheFirstBadUnitPastLongAscii)
{
    EXPECT_EQ(firstInvalid(""), std::string_view::npos);
    EXPECT_EQ(firstInvalid("plain ASCII, longer than a word"), std::string_view::npos);
    EXPECT_EQ(firstInvalid(std::string(20, 'a') + "\xE3\x81\x82" + std::string(9, 'b')), std::string_view::npos);
    // 20 + 3 + 9 = 32, so the stray 82 is the first byte after a full 32-byte block.
    EXPECT_EQ(firstInvalid(std::string(20, 'a') + "\xE3\x81\x82" + std::string(9, 'b') + "\x82\xA0"), 32u);
    // A character cut off by the end counts as invalid and is reported at its lead, 17, not at the
    // end of the text, 19.
    EXPECT_EQ(firstInvalid(std::string(17, 'a') + "\xE3\x81"), 17u);
}

}  // namespace
}  // namespace hemlet::utf8
