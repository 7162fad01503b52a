/*
 * Checks the byte-level rules for cutting, matching and adding at the two ends of a single line,
 * on plain strings and without an editor. Tables of cases go through one or two functions each,
 * and the tests share no state, so they can run in any order. The two ends follow different rules:
 * a string at the head is compared byte by byte, while one at the end counts only if it starts
 * where a character starts. That start depends on the encoding, code page 932 unless another is
 * passed, so the later tests run the same bytes through both encodings and through the settings
 * that carry one.
 */
#include <gtest/gtest.h>

#include "processing/core/line_rules.h"

using namespace hemlet;
using namespace std::string_literals;

namespace {

TEST(IsBlank, ControlBytesAndSpaceOnly)
{
    // The counter is an int because an unsigned char would wrap from 0xFF back to 0 and the loop
    // would not end.
    for (int b = 0; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        // The cast keeps bytes from 0x80 up positive. Where char is signed, 0x81 would otherwise
        // be -127 and pass for a blank, which would eat the first half of a double-byte character.
        EXPECT_EQ(isBlank(static_cast<unsigned char>(b)), b <= 0x20);
    }
}

// One row for either end: the head and tail tables share this shape and differ only in the
// function they call.
struct CutCase {
    const char* name;
    // A std::string rather than a char pointer, so that a row can hold a NUL. Such rows need the s
    // suffix, since a plain literal would stop at the first NUL.
    std::string line;
    CutRule rule;
    std::string want;
};

// A count is limited to the line: 3 bytes off "ab" leave nothing, and zero or less takes nothing.
// It may split a character, as 82 A0 62 less one byte is A0 62. A string goes once, so "ababx"
// becomes "abx". Literals such as "\x81\x40" "a" are split because the a would otherwise be read
// as another hex digit.
TEST(CutHead, Table)
{
    // clang-format off
    const CutCase cases[] = {
        {"tab and space go",              "\t a",             CutRule::blanks(),      "a"},
        {"NUL and other control bytes go", "\0\x01\x1f a"s,   CutRule::blanks(),      "a"},
        {"0x21 is no blank",              "!a",               CutRule::blanks(),      "!a"},
        {"full-width space stays",        "\x81\x40" "a",     CutRule::blanks(),      "\x81\x40" "a"},
        {"blanks only empties",           " \t ",             CutRule::blanks(),      ""},
        {"blanks at the end stay",        "a ",               CutRule::blanks(),      "a "},
        {"count cuts bytes",              "abcd",             CutRule::bytes(3),      "d"},
        {"count past the length empties", "ab",               CutRule::bytes(3),      ""},
        {"count equal to the length",     "abc",              CutRule::bytes(3),      ""},
        {"count cuts a character",        "\x82\xa0" "b",     CutRule::bytes(1),      "\xa0" "b"},
        {"count of zero takes nothing",   "ab",               CutRule::bytes(0),      "ab"},
        {"negative count takes nothing",  "ab",               CutRule::bytes(-2),     "ab"},
        {"string taken off once",         "ababx",            CutRule::string("ab"),  "abx"},
        {"string elsewhere stays",        "xab",              CutRule::string("ab"),  "xab"},
        {"string longer than the line",   "a",                CutRule::string("ab"),  "a"},
        {"letter case matters",           "Abx",              CutRule::string("ab"),  "Abx"},
        {"whole line is the string",      "ab",               CutRule::string("ab"),  ""},
        {"string of blanks is plain",     "  x",              CutRule::string(" "),   " x"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutHead(c.line, c.rule), c.want);
    }
}

// Looking at the byte before a match is not enough; characters have to be paired from the start of
// the line. In 95 95 5C the first two bytes pair up, so the 5C stands alone and is cut. In 95 95
// 95 5C the second pair is 95 5C, so the 5C is a trail byte and stays. In 95 20 the 20 cannot be a
// trail byte, so it goes.
TEST(CutTail, Table)
{
    // clang-format off
    const CutCase cases[] = {
        {"tab and space go",              "a \t",             CutRule::blanks(),      "a"},
        {"NUL goes",                      "a\0"s,             CutRule::blanks(),      "a"},
        {"full-width space stays",        "a\x81\x40",        CutRule::blanks(),      "a\x81\x40"},
        {"blanks only empties",           "   ",              CutRule::blanks(),      ""},
        {"count cuts bytes",              "abcd",             CutRule::bytes(3),      "a"},
        {"count past the length empties", "ab",               CutRule::bytes(5),      ""},
        {"count cuts a character",        "b\x82\xa0",        CutRule::bytes(1),      "b\x82"},
        {"string taken off once",         "xabab",            CutRule::string("ab"),  "xab"},
        {"string at the head stays",      "abx",              CutRule::string("ab"),  "abx"},
        {"line shorter than the string",  "b",                CutRule::string("ab"),  "b"},
        {"whole line is the string",      "ab",               CutRule::string("ab"),  ""},
        // The second byte of a double-byte character is not the ASCII byte it equals.
        {"表 keeps its 5C",               "\x95\x5c",         CutRule::string("\\"),  "\x95\x5c"},
        {"ソ keeps its 5C",               "a\x83\x5c",        CutRule::string("\\"),  "a\x83\x5c"},
        {"ア keeps its 41",               "\x83\x41",         CutRule::string("A"),   "\x83\x41"},
        {"real backslash after 表 goes",  "\x95\x5c\\",       CutRule::string("\\"),  "\x95\x5c"},
        {"two-byte string after 表",      "\x95\x5c\x95\x5c", CutRule::string("\x95\x5c"), "\x95\x5c"},
        {"lead byte as a trail, then \\",  "\x95\x95\x5c",     CutRule::string("\\"),  "\x95\x95"},
        {"lone lead byte before match",   "\x95\x95\x95\x5c", CutRule::string("\x5c"), "\x95\x95\x95\x5c"},
        {"lead then match on a boundary", "\x95\x95\x5c\\",   CutRule::string("\\"),  "\x95\x95\x5c"},
        {"lead before a non-trail byte",  "a\x95\x20",        CutRule::string(" "),   "a\x95"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No encoding is passed, so these results also hold the default to code page 932.
        EXPECT_EQ(cutTail(c.line, c.rule), c.want);
    }
}

// Both answers sit in one row because the same line and string can match at one end and not at the
// other.
struct PresentCase {
    const char* name;
    std::string line;
    std::string s;
    bool begins;
    bool ends;
};

// The empty string is treated differently at the two ends: absent at the head, present at the end.
// Code that handles both ends alike must not assume one answer for it.
TEST(Present, BeginsAndEndsTable)
{
    // clang-format off
    const PresentCase cases[] = {
        {"empty string: never at the head, always at the end", "abc", "", false, true},
        {"empty line, empty string",           "",                 "",     false, true},
        {"at both ends",                       "PxP",              "P",    true,  true},
        {"only in the middle",                 "xPx",              "P",    false, false},
        {"line shorter than the string",       "P",                "PP",   false, false},
        {"full-width against half-width",      "\x82\x60",         "A",    false, false},
        {"表 does not end with \\",            "\x95\x5c",         "\\",   false, false},
        {"ソ does not end with \\",            "\x83\x5c",         "\\",   false, false},
        {"ア does not end with A",             "\x83\x41",         "A",    false, false},
        {"表 then \\ ends with \\",            "\x95\x5c\\",       "\\",   false, true},
        {"head match needs no boundary test",  "\\\x95",           "\\",   true,  false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(beginsWith(c.line, c.s), c.begins);
        EXPECT_EQ(endsWith(c.line, c.s), c.ends);
    }
}

// The same end match in either encoding: only where a character starts differs.
// UTF-8 lines below are written in UTF-8, code page 932 ones in code page 932.
struct EndsCase {
    const char* name;
    std::string line;
    std::string s;
    bool cp932;
    bool utf8;
};

// The same bytes divide differently. E3 80 82 E3 80 82 is two characters in UTF-8, so the last
// three bytes match. Code page 932 pairs E3 80 and then 82 E3, which puts the start of the match
// inside a pair. The other way round, E3 81 82 leaves 82 on its own in code page 932 but inside あ
// in UTF-8.
TEST(Present, EndsWithInEitherEncoding)
{
    // clang-format off
    const EndsCase cases[] = {
        {"ASCII ends alike",                         "abc",                      "bc",          true,  true},
        {"whole UTF-8 character",                    "a\xE3\x81\x82",            "\xE3\x81\x82", true,  true},
        {"UTF-8 あ does not end with its last byte", "\xE3\x81\x82",             "\x82",        true,  false},
        {"UTF-8 ー does not end with its last byte", "\xE3\x83\xBC",             "\xBC",        true,  false},
        {"UTF-8 。。 ends with 。 (82 E3 pair up in 932)", "\xE3\x80\x82\xE3\x80\x82", "\xE3\x80\x82", false, true},
        {"表 (95 5C): in UTF-8 a stray byte, then \\", "\x95\x5c",                "\\",          false, true},
        {"a stray byte after a whole é stands alone", "\xC3\xA9\xA9",             "\xA9",        true,  true},
        {"a malformed beginning is one unit",        "\xE3\x81\x41",             "\x41",        true,  true},
        {"a cut-off sequence at the end is one unit", "a\xE3\x81",                "\x81",        false, false},
        {"empty string is always present",           "\xE3\x81\x82",             "",            true,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(endsWith(c.line, c.s, TextEncoding::Cp932), c.cp932);
        EXPECT_EQ(endsWith(c.line, c.s, TextEncoding::Utf8), c.utf8);
        EXPECT_EQ(endsWith(c.line, c.s), c.cp932) << "code page 932 unless told";
    }
}

// The rules that reach the end match carry the encoding; the others count bytes alike.
TEST(LineRules, EncodingReachesEveryEndMatch)
{
    const std::string wave = "\xE3\x80\x9C";  // 〜 in UTF-8; its last byte 9C is no character of its own
    for (const TextEncoding encoding : {TextEncoding::Cp932, TextEncoding::Utf8}) {
        SCOPED_TRACE(encoding == TextEncoding::Utf8 ? "UTF-8" : "code page 932");
        const bool utf8 = encoding == TextEncoding::Utf8;
        // A lone 9C is a lead byte in code page 932 and matches there; in UTF-8 it is inside 〜.
        EXPECT_EQ(cutTail("a" + wave, CutRule::string("\x9C"), encoding), utf8 ? "a" + wave : "a\xE3\x80");
        // The whole character matches in both encodings, because its first byte E3 follows the
        // single byte "a" and so starts a character either way.
        EXPECT_EQ(cutTail("a" + wave, CutRule::string(wave), encoding), "a");
        // Blanks need no boundary test: no byte up to 0x20 can be part of a longer character in
        // either encoding.
        EXPECT_EQ(cutTail("a" + wave + " \t", CutRule::blanks(), encoding), "a" + wave);
        EXPECT_EQ(cutTail("a" + wave, CutRule::bytes(2), encoding), "a\xE3") << "a count may cut a character";
        // The head cut is called without an encoding, and one byte goes even from the middle of a
        // character: E3 is taken, 80 9C stays.
        EXPECT_EQ(cutHead(wave + "a", CutRule::bytes(1)),
                  "\x80\x9C"
                  "a");

        DeletionSettings del;
        del.end = CutRule::string("\x9C");
        del.encoding = encoding;
        // The encoding now travels inside the settings, and the result must equal that of the
        // direct cutTail call with the same string.
        EXPECT_EQ(deleteFromLine("a" + wave, del), utf8 ? "a" + wave : "a\xE3\x80");

        const AdditionSettings add{"", "\x9C", false, true, encoding};
        // An end that is already there is not due. Code page 932 sees 9C as a unit of its own, so
        // nothing is added; in UTF-8 it belongs to 〜, so the end is still due.
        EXPECT_EQ(dueSides("a" + wave, add).end, utf8) << "present only where a character starts";
    }
}

// Each side is judged separately, by its own string at its own end. "Pabc" lacks only the end,
// "abcS" only the head, and the S in "Sabc" does not count because it is at the wrong end.
TEST(DueSides, DecidedFromTheLineAlone)
{
    AdditionSettings s{"P", "S", false, true};
    EXPECT_TRUE(dueSides("abc", s).head && dueSides("abc", s).end);
    EXPECT_FALSE(dueSides("Pabc", s).head);
    EXPECT_TRUE(dueSides("Pabc", s).end);
    EXPECT_TRUE(dueSides("abcS", s).head);
    EXPECT_FALSE(dueSides("abcS", s).end);
    EXPECT_TRUE(dueSides("Sabc", s).end);
    // With the check off, both sides are due even on a line that already has both.
    s.skipPresent = false;
    EXPECT_TRUE(dueSides("PxS", s).head && dueSides("PxS", s).end);
}

struct ComplaintCase {
    const char* name;
    DeletionSettings settings;
    DeletionComplaint want;
};

// Only one complaint comes back, and the end's takes precedence: an empty head string with an end
// count of 0 gives MissingCount. An end that passes does not clear the head's complaint, and a
// side left as {} is not checked. The cuts themselves accept a count of zero silently, so this is
// where it gets reported.
TEST(DeletionComplaint, Table)
{
    // clang-format off
    const ComplaintCase cases[] = {
        {"blanks never fail",         {CutRule::blanks(), CutRule::blanks(), false},          DeletionComplaint::None},
        {"empty head string",         {CutRule::string(""), {}, false},                       DeletionComplaint::MissingString},
        {"head count zero",           {CutRule::bytes(0), {}, false},                         DeletionComplaint::MissingCount},
        {"negative count",            {{}, CutRule::bytes(-3), false},                        DeletionComplaint::MissingCount},
        {"side off is not looked at", {{}, CutRule::bytes(1), false},                         DeletionComplaint::None},
        {"end complaint wins",        {CutRule::string(""), CutRule::bytes(0), false},        DeletionComplaint::MissingCount},
        {"end complaint wins, other way", {CutRule::bytes(0), CutRule::string(""), false},    DeletionComplaint::MissingString},
        {"passing end keeps head's",  {CutRule::bytes(0), CutRule::string("x"), false},       DeletionComplaint::MissingCount},
        {"empty lines only",          {{}, {}, true},                                         DeletionComplaint::None},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deletionComplaint(c.settings), c.want);
    }
}

}  // namespace
