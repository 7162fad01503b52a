/*
 * Checks escapedForTerminal against a table of byte strings and the exact text each must give.
 * Well-formed UTF-8 comes through unchanged unless it encodes a control character. Each byte of a
 * control or of an ill-formed sequence turns into a backslash, an x and two upper-case hex digits.
 */
#include "text/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace hemlet {
namespace {

TEST(EscapedForTerminal, Table)
{
    // The bytes are std::string so that a row can hold a NUL, which needs the explicit length 4.
    // E3 81 and the a after it are separate literals because a hex escape takes every hex digit
    // that follows. In that row E3 asks for two more bytes and gets only 81, so both are escaped
    // and the a stays.
    const struct {
        const char* name;
        std::string bytes;
        std::string want;
    } cases[] = {
        // clang-format off
        {"ASCII stays",                                  "memo 1.txt",                   "memo 1.txt"},
        {"kana and kanji stay",                          "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"an emoji stays",                               "\xF0\x9F\x98\x80",             "\xF0\x9F\x98\x80"},
        {"an escape sequence cannot drive the terminal", "red\x1b[31m",                  "red\\x1B[31m"},
        {"NUL, tab and line feed",                       std::string("a\0\t\n", 4),      "a\\x00\\x09\\x0A"},
        {"DEL",                                          "\x7F",                         "\\x7F"},
        {"a C1 control shows both its bytes",            "\xC2\x9B" "x",                 "\\xC2\\x9Bx"},
        {"the first character after C1 stays",           "\xC2\xA0",                     "\xC2\xA0"},
        {"a byte of code page 932",                      "sjis\x93\xfa",                 "sjis\\x93\\xFA"},
        {"a cut sequence, then ASCII",                   "\xE3\x81" "a",                 "\\xE3\\x81a"},
        {"a cut sequence at the end",                    "\xE3\x81",                     "\\xE3\\x81"},
        {"a surrogate",                                  "\xED\xA0\x80",                 "\\xED\\xA0\\x80"},
        {"an overlong form",                             "\xC0\xAF",                     "\\xC0\\xAF"},
        {"past U+10FFFF",                                "\xF4\x90\x80\x80",             "\\xF4\\x90\\x80\\x80"},
        {"F5 and above start nothing, whatever follows", "\xF5\x80\x80",                 "\\xF5\\x80\\x80"},
        {"FF",                                           "\xFF",                         "\\xFF"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escapedForTerminal(c.bytes), c.want);
    }
}

}  // namespace
}  // namespace hemlet
