/*
 * Checks the functions that rewrite line breaks in place and those that measure lines. Each
 * rewriting test copies a row's text, runs one function on the copy and compares the whole result.
 * Measuring is checked on a table through longestLine, then on random texts through lineFigures,
 * against a plain search written in the test. Rewriting treats a lone CR as a break, while
 * measuring does so only at the very end of the text.
 */
#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace hemlet;

struct BreakCase {
    const char* name;
    std::string text;
    std::string want;
};

// A CR is lone when no LF comes right after it. In a, CR, CR, LF, b the first CR is followed by
// another CR and gets an LF; the second already has one, so the result holds two CR LF pairs.
TEST(BreakLoneCarriageReturns, Table)
{
    // clang-format off
    const BreakCase cases[] = {
        {"empty text",                    "",                    ""},
        {"CR LF stays",                   "a\r\nb\r\n",          "a\r\nb\r\n"},
        {"lone LF stays",                 "a\nb",                "a\nb"},
        {"lone CR inside gets LF",        "a\rb",                "a\r\nb"},
        {"lone CR at the end gets LF",    "a\r",                 "a\r\n"},
        {"CR CR LF: only the first",      "a\r\r\nb",            "a\r\n\r\nb"},
        {"several lone CRs",              "\r\r\r",              "\r\n\r\n\r\n"},
        {"double-byte around a CR",       "\x82\xa0\r\x82\xa2",  "\x82\xa0\r\n\x82\xa2"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.text;
        breakLoneCarriageReturns(bytes);
        EXPECT_EQ(bytes, c.want);
    }
}

// Unlike breakLoneCarriageReturns, this also widens a lone LF. CR LF is one break but LF CR is
// two, so a, LF, CR, b becomes six bytes. Bytes are not paired into characters: 0A after the lead
// byte 81 still gets its CR.
TEST(UseCrLfBreaks, Table)
{
    // clang-format off
    const BreakCase cases[] = {
        {"empty text",                    "",                    ""},
        {"CR LF stays",                   "a\r\nb\r\n",          "a\r\nb\r\n"},
        {"no break at all",               "abc",                 "abc"},
        {"lone LF widens",                "a\nb\n",              "a\r\nb\r\n"},
        {"lone LF first",                 "\nb",                 "\r\nb"},
        {"lone CR widens",                "a\rb",                "a\r\nb"},
        {"lone CR last",                  "a\r",                 "a\r\n"},
        {"LF CR is two breaks",           "a\n\rb",              "a\r\n\r\nb"},
        {"mixed breaks",                  "a\rb\nc\r\nd",        "a\r\nb\r\nc\r\nd"},
        {"double-byte around an LF",      "\x82\xa0\n\x82\xa2",  "\x82\xa0\r\n\x82\xa2"},
        {"LF after a lead byte breaks",   "\x81\x0a",            "\x81\r\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.text;
        useCrLfBreaks(bytes);
        EXPECT_EQ(bytes, c.want);
    }
}

// A CR LF pair gives a single LF, so CR, CR, LF gives two: one for the lone CR, one for the pair.
TEST(UseLfBreaks, Table)
{
    // clang-format off
    const BreakCase cases[] = {
        {"empty text",                    "",                    ""},
        {"LF stays",                      "a\nb\n",              "a\nb\n"},
        {"CR LF narrows",                 "a\r\nb\r\n",          "a\nb\n"},
        {"lone CR becomes LF",            "a\rb\r",              "a\nb\n"},
        {"CR CR LF is two breaks",        "a\r\r\nb",            "a\n\nb"},
        {"LF CR is two breaks",           "a\n\rb",              "a\n\nb"},
        {"mixed breaks",                  "a\rb\nc\r\nd",        "a\nb\nc\nd"},
        {"UTF-8 around a CR LF",          "\xE3\x81\x82\r\n\xE3\x81\x84", "\xE3\x81\x82\n\xE3\x81\x84"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.text;
        useLfBreaks(bytes);
        EXPECT_EQ(bytes, c.want);
    }
}

TEST(LongestLine, Table)
{
    // clang-format off
    const struct {
        const char* name;
        std::string text;
        std::size_t want;
    } cases[] = {
        {"empty text",                    "",                    0},
        {"one line, no break",            "abcd",                4},
        {"CR LF is the break",            "abc\r\nde\r\n",         3},
        {"lone LF",                       "a\nbcd\n",              3},
        {"a lone CR is part of the line", "ab\rcd\r\ne",           5},
        {"the last line without a break", "a\r\nbcdef",            5},
        {"a final CR is a break",         "abc\r",                3},
        {"empty lines",                   "\r\n\n\r\n",             0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(longestLine(c.text), c.want);
    }
}

// Long texts are searched 64 bytes at a time: lines of every length, their
// breaks (and a CR before them) on both sides of a block's end, give what a
// search line by line gives, and every line feed is counted once.
TEST(LongestLine, AgreesWithASearchLineByLine)
{
    const auto lineByLine = [](std::string_view text) {
        std::size_t longest = 0;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            // The end > start test keeps text[end - 1] from reading before the text when its first
            // line is empty. For abc and a final CR, end is 4 and cr is 1, which gives 3.
            const std::size_t cr = end > start && text[end - 1] == '\r' ? 1 : 0;
            longest = std::max(longest, end - start - cr);
            start = end + 1;
        }
        return longest;
    };
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // The upper limit changes by round: a small one packs many breaks into one 64-byte block,
        // a large one lets a line run over whole blocks.
        const int most = std::uniform_int_distribution<int>(1, 150)(random);
        while (text.size() < 300) {
            text.append(std::size_t(std::uniform_int_distribution<int>(0, most)(random)), 'a');
            const int end = std::uniform_int_distribution<int>(0, 3)(random);
            // The empty choice joins two runs into one line, and a CR followed by an empty run and
            // an LF makes a pair.
            text += end == 0 ? "\r\n" : end == 1 ? "\n" : end == 2 ? "\r" : "";
        }
        // The text has at least 300 bytes here, so this only shortens it and adds no NULs. The cut
        // may fall between CR and LF and leave a final CR.
        text.resize(std::size_t(std::uniform_int_distribution<int>(0, 300)(random)));
        const LineFigures figures = lineFigures(text);
        ASSERT_EQ(figures.longest, lineByLine(text)) << testing::PrintToString(text);
        ASSERT_EQ(figures.feeds, std::size_t(std::count(text.begin(), text.end(), '\n')))
            << testing::PrintToString(text);
    }
}

}  // namespace
