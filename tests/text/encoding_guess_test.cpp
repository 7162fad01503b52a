#include "text/encoding_guess.h"

#include <gtest/gtest.h>

#include <string>

namespace hemlet {
namespace {

struct GuessCase {
    const char* name;
    std::string bytes;
    bool utf8;
};

// Japanese in either encoding, and the code page 932 texts that come closest.
// Only a sequence of three bytes (U+0800-U+FFFF) makes a text UTF-8.
// clang-format off
const GuessCase kCases[] = {
    {"empty", "", false},
    {"ASCII is the same in both", "plain text\r\nwith lines\r\n", false},
    {"UTF-8 Japanese", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\r\n", true},
    {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "abc", true},
    {"UTF-8 after a long ASCII stretch", std::string(5000, 'a') + "\xE2\x80\x94", true},
    {"UTF-8 Latin letters and emoji with a kana", "caf\xC3\xA9 \xF0\x9F\x98\x80\xE3\x81\x82", true},
    {"UTF-8 Latin letters alone do not count", "caf\xC3\xA9\n", false},
    {"UTF-8 emoji alone do not count", "ok \xF0\x9F\x98\x80", false},
    {"code page 932 hiragana", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", false},
    {"code page 932 表示 (second byte 5C)", "\x95\x5C\x8E\xA6", false},
    {"code page 932 level-2 kanji", "\xE0\x40\xEA\xA4", false},
    {"half-width katakana ﾃﾞｰﾀ", "\xC3\xDE\xB0\xC0", false},
    {"full-width tilde 81 60", "a\x81\x60", false},
    {"UTF-8 then code page 932", "\xE3\x81\x82\x82\xA0", false},
    {"UTF-8 cut off at the end", "\xE3\x81\x82\xE3\x81", false},
    {"overlong slash", "a\xC0\xAF", false},
    {"encoded surrogate", "\xED\xA0\x80", false},
    // Code page 932 that is valid UTF-8 by chance, without a three-byte sequence.
    {"half-width ﾃｨ is C3 A8, è", "\xC3\xA8", false},
    {"ﾆｼ in an ASCII line", "PC \xC6\xBC x", false},
    {"ﾃｽﾄ and three pairs make a four-byte sequence", "\xC3\xBD\xC4\x95\xF1\x8D\x90\x81\x45", false},
    // The false alarm the rule accepts: a level-2 kanji whose bytes line up with what follows.
    {"kanji, hiragana and ｨ that line up", "\xE0\xA0\x82\xC3\xA8", true},
};
// clang-format on

TEST(LooksLikeUtf8, Table)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeUtf8(c.bytes), c.utf8);
    }
}

// A stream cut anywhere, even inside a sequence, gets the verdict of the whole.
TEST(Utf8Guess, PiecesAgreeWithTheWhole)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            Utf8Guess guess;
            guess.feed(std::string_view(c.bytes).substr(0, cut));
            guess.feed(std::string_view(c.bytes).substr(cut));
            ASSERT_EQ(guess.looksLikeUtf8(), c.utf8) << "cut at " << cut;
        }
        Utf8Guess byteByByte;
        for (char b : c.bytes)
            byteByByte.feed(std::string_view(&b, 1));
        EXPECT_EQ(byteByByte.looksLikeUtf8(), c.utf8);
    }
}

TEST(Utf8Guess, RuledOutForGood)
{
    Utf8Guess guess;
    guess.feed("\xE3\x81\x82");
    EXPECT_FALSE(guess.ruledOut());
    EXPECT_TRUE(guess.looksLikeUtf8());
    guess.feed("\xE3");
    EXPECT_FALSE(guess.ruledOut()) << "a cut-off sequence may still be finished";
    EXPECT_FALSE(guess.looksLikeUtf8()) << "but does not count as the end";
    guess.feed("a");
    EXPECT_TRUE(guess.ruledOut());
    guess.feed("\xE3\x81\x82");
    EXPECT_TRUE(guess.ruledOut());
    EXPECT_FALSE(guess.looksLikeUtf8());
}

}  // namespace
}  // namespace hemlet
