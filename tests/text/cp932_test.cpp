/*
 * Converts code page 932 bytes to UTF-8 and UTF-16 and back and compares the results with texts
 * written here as code points. utf16Of and the shared utf8Of build the Unicode side without the
 * converter, so a fault in it cannot hide in the expectation. Tables pin down chosen cases, while
 * exhaustive or seeded loops compare quicker questions, such as character boundaries, lengths and
 * open lead bytes, with a plain walk or a full conversion. broken and nonStandard spell the
 * reserved code points that let bytes without a normal character survive the trip. The tests share
 * no state and may run in any order.
 */
#include "text/cp932.h"

#include <gtest/gtest.h>

#include "support/ByteStrings.h"

#include "support/Utf8Of.h"
#include "text/utf8.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hemlet::cp932 {
namespace {

// Independent of the code under test: the expected Unicode texts are written as
// code points and turned into UTF-8 / UTF-16 here.
using hemlet::test::utf8Of;

// Pairs up code points from U+10000 as two surrogates and copies the rest as single units. It
// checks nothing, so a lone surrogate in the text would pass straight through; the tests that need
// one write UTF-16 literals instead.
std::u16string utf16Of(std::u32string_view text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // The shift binds tighter than the OR. U+1F600 less 0x10000 is 0xF600, whose upper ten
            // bits are 0x3D, which gives D83D.
            out += static_cast<char16_t>(0xD800 | (c - 0x10000) >> 10);
            // The low ten bits need no subtraction, because 0x10000 leaves them unchanged: U+1F600
            // has 0x200 there, which gives DE00.
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

std::string hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned, or a byte from 80 up could become a negative index into
    // digits.
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The code point that stands for a single byte forming no character. It can be built for every
// byte, but only those that decoding yields can be encoded: broken(0x80) can, broken(0xB1) cannot,
// since B1 is a katakana.
constexpr char32_t broken(unsigned char b) { return kBrokenByteBase + b; }
// The code holds the lead byte above the trail byte, so the pair EE EF is nonStandard(0xEEEF). As
// with broken, building the value does not make it encodable.
constexpr char32_t nonStandard(unsigned code) { return kNonStandardPairBase + code; }

// Checks both directions through both Unicode forms.
void expectRoundTrip(std::string_view bytes)
{
    // A failed ASSERT leaves only this helper, not the test that called it; a caller that loops
    // has to ask HasFatalFailure itself.
    SCOPED_TRACE(hex(bytes));
    std::string back;
    const std::string utf8 = toUtf8(bytes);
    // The result is the failure, so nullopt means that the whole text was encoded.
    ASSERT_EQ(fromUtf8(utf8, back), std::nullopt);
    ASSERT_EQ(back, bytes);
    // back still holds the bytes from the UTF-8 trip. The comparison below therefore also requires
    // that fromUtf16 replaces its output rather than adding to it.
    ASSERT_EQ(fromUtf16(toUtf16(bytes), back), std::nullopt);
    ASSERT_EQ(back, bytes);
    ASSERT_EQ(utf8Length(bytes), utf8.size());
    // The buffer must fit the worst case, in which each byte grows by the largest factor. A lone
    // lead byte, for one, becomes a reserved code point of four UTF-8 bytes.
    std::vector<char> into(kMostUtf8PerByte * bytes.size());
    // decodeInto returns the position after its last written byte, so the distance from the start
    // is the decoded length.
    ASSERT_EQ(std::string_view(into.data(), std::size_t(decodeInto(bytes, into.data()) - into.data())), utf8);
    // byteLength works from the UTF-8 alone and must find the size of the bytes it came from,
    // without encoding them here.
    ASSERT_EQ(byteLength(utf8), bytes.size());
    ASSERT_TRUE(isDecodedForm(utf8));
    ASSERT_EQ(countDecoded(utf8).length, std::int64_t(bytes.size()));
}

// Pairs whose first byte leads nothing, or that map to no character, are included: they decode to
// two characters and must still give back the same two bytes.
TEST(Cp932RoundTrip, EverySingleByteAndEveryPair)
{
    for (int b = 0; b < 0x100; ++b)
        expectRoundTrip(std::string(1, static_cast<char>(b)));
    // The counter is wider than the 16 bits it runs through, so it can reach 0x10000 and end the
    // loop.
    for (int code = 0; code < 0x10000; ++code) {
        // The high byte comes first, as in the file: 0x82A0 becomes 82 A0.
        const char pair[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        expectRoundTrip(std::string_view(pair, 2));
        // Stops at the first bad pair; one fault in the converter could otherwise report thousands
        // of them.
        if (HasFatalFailure())
            return;
    }
}

// Chunks of the conversions end every 64 KiB; a pair split there must survive.
TEST(Cp932RoundTrip, LongArbitraryBytes)
{
    std::string bytes;
    // A fixed start makes the same bytes on every run, so a failure can be repeated.
    std::uint64_t state = 1;
    for (int i = 0; i < 300000; ++i) {
        // The multiplication wraps modulo 2^64, which is well defined for an unsigned type. The
        // byte is taken from the top because the low bits of such a generator repeat after short
        // periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        bytes += static_cast<char>(state >> 56);
    }
    expectRoundTrip(bytes);
    // The pair 95 5C starts at offset split - 1. With 65536 its lead is the last byte of the first
    // 64 KiB and its trail the first byte of the next; with 65535 the pair ends just at the
    // border, and with 65537 it starts there.
    for (std::size_t split : {65535u, 65536u, 65537u}) {
        std::string straddling(split - 1, 'a');
        straddling += "\x95\x5C\xEE\xEF\x85";  // 表, non-standard ⅰ, broken lead at the end
        expectRoundTrip(straddling);
    }
}

// What decoding never gives: a look-alike, a character code page 932 cannot
// hold, malformed UTF-8, a reserved code point no byte decodes to.
TEST(Cp932DecodedForm, OnlyWhatDecodingGives)
{
    // clang-format off
    const struct {
        const char* name;
        std::string utf8;
        // True when some bytes decode to exactly this text. Being encodable is not enough: the
        // wave dash U+301C can be written as 81 60, but those bytes decode to U+FF5E.
        bool decoded;
    } cases[] = {
        {"empty",                       "",                         true},
        {"ASCII and kana",              "ab\xe3\x81\x82\r\n",         true},
        {"wave dash look-alike U+301C", "\xe3\x80\x9c",              false},
        {"full-width tilde U+FF5E",     "\xef\xbd\x9e",              true},
        {"yen sign U+00A5",             "\xc2\xa5",                  false},
        {"emoji",                       "\xf0\x9f\x98\x80",          false},
        {"lone continuation byte",      "a\x80",                     false},
        {"cut three-byte sequence",     "\xe3\x81",                  false},
        {"broken half-width katakana",  utf8Of(std::u32string(1, broken(0xB1))), false},
        {"broken byte 0x80",            utf8Of(std::u32string(1, broken(0x80))), true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isDecodedForm(c.utf8), c.decoded);
    }
}

// Two texts in decoded form meet: only a lone lead byte before a character
// whose first byte it pairs with makes their joint no longer decoded form.
TEST(Cp932DecodedForm, JoinsIntoAPairOnlyAfterALoneLeadByte)
{
    // The UTF-8 of the reserved code point for 81, which is how a lead byte without a trail looks
    // once decoded.
    const std::string lone81 = utf8Of(std::u32string(1, broken(0x81)));
    // clang-format off
    const struct {
        const char* name;
        std::string before, after;
        bool joins;
    } cases[] = {
        {"81 then @ is the full-width space", lone81,                                "@",            true},
        {"81 then a kana's lead byte",        lone81,                                "\xe3\x81\x82", true},
        {"81 then a half-width katakana",     lone81,                                "\xef\xbd\xa6", true},
        {"81 then a line break",              lone81,                                "\r\n",         false},
        {"81 then 7F, which trails nothing",  lone81,                                "\x7f",         false},
        {"85 40 maps to nothing",             utf8Of(std::u32string(1, broken(0x85))), "@",           false},
        {"byte 80 leads nothing",             utf8Of(std::u32string(1, broken(0x80))), "@",           false},
        {"a character before",                "\xe3\x81\x82",                         "@",            false},
        {"nothing after",                     lone81,                                "",             false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The joint is judged by the code page 932 bytes behind the text. The kana U+3042 is 82
        // A0, so after a lone 81 the bytes run 81 82 A0 and would be read as the pair 81 82 and a
        // lone A0.
        EXPECT_EQ(joinsIntoPair(c.before, c.after), c.joins);
    }
}

// Beside the reference: every character decoding gives, after every byte that
// decodes alone, joins exactly when the two together are not decoded form.
TEST(Cp932DecodedForm, JoinsIntoAPairWhereTheWholeIsNotDecodedForm)
{
    std::vector<std::string> characters;
    // Single bytes give ASCII, half-width katakana and the reserved code points of lone bytes,
    // each of them one character.
    for (int b = 0; b < 0x100; ++b)
        characters.push_back(toUtf8(std::string(1, static_cast<char>(b))));
    for (int code = 0x8100; code < 0x10000; ++code) {
        const char pair[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const std::string utf8 = toUtf8(std::string_view(pair, 2));
        // A pair that falls apart gives two sequences and is left out. 82 A0 gives three bytes in
        // one sequence and stays; 85 40 gives a four-byte reserved point and an @, so 4 is not 5
        // and it goes.
        if (utf8::sequenceAt(utf8, 0).length == utf8.size())  // one character
            characters.push_back(utf8);
    }
    // Starts at 80, since a lower byte is ASCII and leads nothing. Half-width katakana are still
    // among these bytes and must never join.
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string before = toUtf8(std::string(1, static_cast<char>(b)));
        for (const std::string& after : characters) {
            ASSERT_EQ(joinsIntoPair(before, after), !isDecodedForm(before + after)) << hex(before + after);
        }
    }
}

// Each row is used in both directions, so the text must be the very form decoding gives. A
// look-alike here would encode to the bytes but not come back from them.
struct DecodeCase {
    const char* name;
    // Built from a literal, which ends at its first zero byte; a row that needs byte 00 has to
    // give its length.
    std::string bytes;
    std::u32string text;
};

TEST(Cp932Decode, Table)
{
    // clang-format off
    const DecodeCase cases[] = {
        {"ASCII with backslash and tilde", "a\\~", U"a\\~"},
        {"hiragana a", "\x82\xA0", U"あ"},
        {"full-width space", "\x81\x40", U"\u3000"},
        {"8160 is the full-width tilde", "\x81\x60", U"\uFF5E"},
        {"815F is the full-width backslash", "\x81\x5F", U"\uFF3C"},
        {"NEC row 13 circled one", "\x87\x40", U"①"},
        {"half-width katakana a", "\xB1", U"ｱ"},
        {"trail byte 5C of a pair", "\x95\x5C\x5C", U"表\\"},
        {"IBM extension small roman one", "\xFA\x40", U"ⅰ"},
        {"its NEC-selected twin keeps its bytes", "\xEE\xEF", {nonStandard(0xEEEF)}},
        {"because: JIS code", "\x81\xE6", U"∵"},
        {"because: NEC row 13 twin", "\x87\x9A", {nonStandard(0x879A)}},
        {"because: IBM twin", "\xFA\x5B", {nonStandard(0xFA5B)}},
        {"roman one: NEC row 13 code", "\x87\x54", U"Ⅰ"},
        {"roman one: IBM twin", "\xFA\x4A", {nonStandard(0xFA4A)}},
        {"nearly equal: NEC twin", "\x87\x90", {nonStandard(0x8790)}},
        {"not sign", "\x81\xCA", U"￢"},
        {"user area start", "\xF0\x40", U"\uE000"},
        {"user area end", "\xF9\xFC", U"\uE757"},
        {"80, A0, FD-FF form no character", "\x80\xA0\xFD\xFE\xFF",
         {broken(0x80), broken(0xA0), broken(0xFD), broken(0xFE), broken(0xFF)}},
        {"lead byte at the end", "a\x82", {U'a', broken(0x82)}},
        {"lead byte before a line break", "\x82\r\n", {broken(0x82), U'\r', U'\n'}},
        {"lead byte before 7F", "\x81\x7F", {broken(0x81), 0x7F}},
        {"three leads: a pair and a broken one", "\x81\x81\x81", {U'＝', broken(0x81)}},
        {"unmapped pair: decoding goes on at the trail", "\x85\x40\x85", {broken(0x85), U'@', broken(0x85)}},
        {"unmapped pair whose trail leads a pair", "\x85\x82\xA0", {broken(0x85), U'あ'}},
        {"unmapped lead EB", "\xEB\xDF", {broken(0xEB), U'ﾟ'}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf8(c.bytes), utf8Of(c.text));
        EXPECT_EQ(toUtf16(c.bytes), utf16Of(c.text));
        std::string back;
        // Works for the twins too, because their text is the reserved code point: EE EF comes back
        // as EE EF, while the plain character U+2170 would be written as FA 40.
        EXPECT_EQ(fromUtf8(utf8Of(c.text), back), std::nullopt);
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(Cp932Decode, AppendKeepsWhatIsThere)
{
    std::string out = "x";
    appendUtf8("\x82\xA0", out);
    // The lead byte ends the input, so it is written as a broken byte at once; appendUtf8 does not
    // hold it back for a later call.
    appendUtf8("\x85", out);
    EXPECT_EQ(out, utf8Of(std::u32string{U'x', U'あ', broken(0x85)}));
}

// Tried only from text to bytes, unlike DecodeCase.
struct EncodeCase {
    const char* name;
    std::u32string text;
    std::string bytes;
};

// Typing a character gives the bytes Windows writes for it.
TEST(Cp932Encode, WindowsBytes)
{
    // clang-format off
    const EncodeCase cases[] = {
        {"small roman one: IBM code, not NEC-selected", U"ⅰ", "\xFA\x40"},
        {"because: JIS code", U"∵", "\x81\xE6"},
        {"not sign: JIS code", U"￢", "\x81\xCA"},
        {"roman one: NEC row 13 before IBM", U"Ⅰ", "\x87\x54"},
        {"nearly equal: JIS before NEC row 13", U"≒", "\x81\xE0"},
        {"full-width tilde", U"\uFF5E", "\x81\x60"},
        {"kanji of NEC-selected range: IBM code", U"\u7E8A", "\xFA\x5C"},
        {"half-width katakana", U"ｱﾟ", "\xB1\xDF"},
        {"mixed line", U"\tあa表\\ ", "\t\x82\xA0" "a\x95\x5C\\ "},
        {"user area", U"\uE757", "\xF9\xFC"},
        {"broken byte after ASCII", {U'a', broken(0xFF)}, "a\xFF"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftover content must vanish: fromUtf8 starts its output afresh, where appendUtf8 keeps
        // what is there.
        std::string out = "junk";
        EXPECT_EQ(fromUtf8(utf8Of(c.text), out), std::nullopt);
        EXPECT_EQ(hex(out), hex(c.bytes));
        EXPECT_EQ(fromUtf16(utf16Of(c.text), out), std::nullopt);
        EXPECT_EQ(hex(out), hex(c.bytes));
    }
}

// Look-alikes that input methods on Linux give are written with their twins'
// bytes; the bytes still decode to the twins, so the text comes back as the
// twins and a loaded file keeps its bytes.
TEST(Cp932Encode, LookAlikesOneWay)
{
    const struct {
        char32_t lookAlike;
        std::string bytes;
        char32_t twin;  // what the bytes decode to
    } cases[] = {
        {0x301C, "\x81\x60", 0xFF5E}, {0x2016, "\x81\x61", 0x2225}, {0x2212, "\x81\x7C", 0xFF0D},
        {0x00A2, "\x81\x91", 0xFFE0}, {0x00A3, "\x81\x92", 0xFFE1}, {0x00AC, "\x81\xCA", 0xFFE2},
        {0x2014, "\x81\x5C", 0x2015}, {0x00A5, "\x5C", U'\\'},      {0x203E, "\x7E", U'~'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describeCodePoint(c.lookAlike));
        // The ASCII letters on both sides show that the replacement neither swallows nor shifts
        // its neighbours.
        const std::u32string text{U'a', c.lookAlike, U'b'};
        const std::string want = "a" + c.bytes + "b";
        std::string out;
        EXPECT_EQ(fromUtf8(utf8Of(text), out), std::nullopt);
        EXPECT_EQ(hex(out), hex(want));
        EXPECT_EQ(fromUtf16(utf16Of(text), out), std::nullopt);
        EXPECT_EQ(hex(out), hex(want));
        // The length must count the twin's bytes: four for a, 81 60, b, but three around the yen
        // sign, which becomes the single byte 5C.
        EXPECT_EQ(byteLength(utf8Of(text)), want.size());
        EXPECT_EQ(byteLength(utf16Of(text)), want.size());
        EXPECT_EQ(toUtf8(want), utf8Of(std::u32string{U'a', c.twin, U'b'}));
    }
    // A character after them is still reported at its own place.
    std::string out;
    const auto failure = fromUtf8(utf8Of(U"\u301C\u00A5😀"), out);
    ASSERT_TRUE(failure.has_value());
    // Counts code points, not units. The emoji follows one character of three UTF-8 bytes and one
    // of two, so its byte index would be 5, yet its character number is 2.
    EXPECT_EQ(failure->character, 2u);
    EXPECT_EQ(hex(out), "81 60 5C");
}

// One failure is located in three ways, since the index counts units of the form that was read. A
// hangul syllable after one hiragana is at byte 3 in UTF-8, at unit 1 in UTF-16 and is character 1
// in both.
struct UnencodableCase {
    const char* name;
    std::u32string text;
    std::size_t utf8Index;
    std::size_t utf16Index;
    std::size_t character;
    char32_t codePoint;
    std::string before;  // the bytes written before it
};

// Reserved code points that no bytes decode to are refused like foreign characters. Were
// nonStandard(0x82A0) written as 82 A0, it would be read back as a hiragana and the text would
// have changed.
TEST(Cp932Encode, ReportsUnencodable)
{
    // clang-format off
    const UnencodableCase cases[] = {
        {"emoji after ASCII", U"a😀b", 1, 1, 1, U'😀', "a"},
        {"hangul after hiragana", U"あ한", 3, 1, 1, U'한', "\x82\xA0"},
        {"after a reserved code point (4 UTF-8 bytes, 2 UTF-16 units)", {nonStandard(0xEEEF), U'한'}, 4, 2, 1,
         U'한', "\xEE\xEF"},
        {"tilde operator, a look-alike no converter writes", U"~\u223C", 1, 1, 1, 0x223C, "~"},
        {"broken bar, beside the yen sign", U"\u00A5\u00A6", 2, 1, 1, 0xA6, "\\"},
        {"en dash, beside the em dash", U"\u2014\u2013", 3, 1, 1, 0x2013, "\x81\x5C"},
        {"U+0080, though byte 80 decodes to a reserved point", U"\u0080", 0, 0, 0, 0x80, ""},
        {"replacement character itself", U"\uFFFD", 0, 0, 0, 0xFFFD, ""},
        {"past the user area", U"\uE758", 0, 0, 0, 0xE758, ""},
        {"reserved point of a katakana byte, which never breaks", {U'a', broken(0xB1)}, 1, 1, 1, broken(0xB1), "a"},
        {"reserved point of a pair that decodes normally", {nonStandard(0x82A0)}, 0, 0, 0, nonStandard(0x82A0), ""},
        {"reserved point of an unmapped pair", {nonStandard(0x8540)}, 0, 0, 0, nonStandard(0x8540), ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto failure = fromUtf8(utf8Of(c.text), out);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->index, c.utf8Index);
        EXPECT_EQ(failure->character, c.character);
        EXPECT_EQ(failure->codePoint, c.codePoint);
        // What was encoded before the failure stays in out, so it can be checked even though the
        // conversion stopped.
        EXPECT_EQ(hex(out), hex(c.before));

        // out still holds those same bytes, and this call must replace them: adding would turn "a"
        // into "aa".
        failure = fromUtf16(utf16Of(c.text), out);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->index, c.utf16Index);
        EXPECT_EQ(failure->character, c.character);
        EXPECT_EQ(failure->codePoint, c.codePoint);
        EXPECT_EQ(hex(out), hex(c.before));
    }
}

struct MalformedUtf8Case {
    const char* name;
    std::string utf8;
    std::size_t index;
    std::size_t character;
};

TEST(Cp932Encode, ReportsMalformedUtf8)
{
    // clang-format off
    const MalformedUtf8Case cases[] = {
        {"stray continuation byte", "ab\x80", 2, 2},
        {"byte FF", "\xFF", 0, 0},
        {"cut off at the end", "\xE3\x81\x82\xE3\x81", 3, 1},
        {"overlong slash", "a\xC0\xAF", 1, 1},
        {"overlong three-byte form", "\xE0\x80\xAF", 0, 0},
        {"encoded surrogate", "\xED\xA0\x80", 0, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead followed by ASCII", "\xE3" "a", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const auto failure = fromUtf8(c.utf8, out);
        ASSERT_TRUE(failure.has_value());
        // The index is where the bad sequence begins, not where it breaks off. In E3 81 82 E3 81
        // the cut sequence starts at byte 3, though the input ends only after byte 5.
        EXPECT_EQ(failure->index, c.index);
        EXPECT_EQ(failure->character, c.character);
        // Malformed input has no code point to name, so U+FFFD stands in, even for ED A0 80, whose
        // bits would spell the surrogate D800.
        EXPECT_EQ(failure->codePoint, U'\uFFFD');
    }
}

// The encoder reads UTF-8 unit by unit as utf8::sequenceAt does: it stops at
// the first unit that is malformed or that code page 932 cannot hold, names it
// by the units before it, and byteLength counts each bad unit as one byte.
TEST(Cp932Encode, ReadsTheUnitsUtf8Reads)
{
    // The first six are well-formed, with an emoji that cannot be encoded and the reserved code
    // point of byte 80 among them; the last five are malformed alone. Neighbours can heal each
    // other: E3 81 followed by 82 is a whole hiragana. The expectation must therefore come from
    // the joined string, not from adding up pieces.
    const std::string pieces[] = {
        "a",    "\xE3\x81\x82", "\xC2\xA7",     "\xEF\xBD\xB1", "\xF4\x8F\xBA\x80", "\xF0\x9F\x98\x80",
        "\x82", "\xE3\x81",     "\xED\xA0\x80", "\xF0\x9F\x98", "\xC0\xAF"};
    // The fixed seed repeats the same strings from run to run.
    std::mt19937 random(932);
    for (int round = 0; round < 3000; ++round) {
        std::string utf8;
        for (int n = std::uniform_int_distribution<int>(1, 8)(random); n > 0; --n)
            utf8 += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        SCOPED_TRACE(hex(utf8));
        std::optional<std::size_t> badAt;
        std::size_t units = 0, unitsBefore = 0, bytes = 0;
        for (std::size_t pos = 0; pos < utf8.size(); ++units) {
            const utf8::Sequence s = utf8::sequenceAt(utf8, pos);
            std::string one;
            // Each unit is encoded on its own, and the negation turns "no failure" into true. A
            // malformed unit is not handed to fromUtf8 at all.
            const bool encodes = s.form == utf8::Form::Valid && !fromUtf8(utf8.substr(pos, s.length), one);
            // For "a", a hiragana and a stray 82 this adds 1, 2 and 1, which makes 4.
            bytes += encodes ? one.size() : 1;
            // Only the first bad unit is kept, while the loop goes on, because the byte count
            // covers the whole string.
            if (!encodes && !badAt) {
                badAt = pos;
                unitsBefore = units;
            }
            // Relies on sequenceAt giving a length above zero for malformed units as well;
            // otherwise the loop would not end.
            pos += s.length;
        }
        std::string out;
        const auto failure = fromUtf8(utf8, out);
        ASSERT_EQ(failure.has_value(), badAt.has_value());
        std::optional<Unencodable> first;
        // Unlike fromUtf8, byteLength does not stop at the first bad unit: it notes it in first
        // and counts on to the end.
        EXPECT_EQ(byteLength(utf8, &first), bytes);
        if (badAt) {
            EXPECT_EQ(failure->index, *badAt);
            EXPECT_EQ(failure->character, unitsBefore);
            EXPECT_EQ(first->index, *badAt);
        }
    }
}

// A unit that cannot be paired is reported where it stands. With D83D D83D DE00 that is index 0,
// although the second and third units form a good emoji.
TEST(Cp932Encode, ReportsLoneSurrogates)
{
    const struct {
        const char* name;
        std::u16string utf16;
        std::size_t index;
        std::size_t character;
    } cases[] = {
        {"high surrogate at the end", u"a\xD83D", 1, 1},
        {"high surrogate before ASCII",
         u"\xD83D"
         "a",
         0, 0},
        {"low surrogate alone", u"あ\xDE00", 1, 1},
        {"two high surrogates", u"\xD83D\xD83D\xDE00", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const auto failure = fromUtf16(c.utf16, out);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->index, c.index);
        EXPECT_EQ(failure->character, c.character);
        EXPECT_EQ(failure->codePoint, U'\uFFFD');
    }
}

// Every three-byte lead with every two following bytes, between ASCII: a
// well-formed sequence encodes as its code point does through UTF-16, and a
// malformed one (overlong, a surrogate, a byte that continues nothing) is
// refused where UTF-8 reading says.
TEST(Cp932Encode, EveryThreeByteSequenceAsItsCodePoint)
{
    // The second byte moves by one from 70 to C0, which covers all continuation bytes 80 to BF and
    // some on either side, and by hex 10 elsewhere. That makes 91 second bytes, and with 16 leads
    // and 81 third bytes 117,936 sequences.
    for (unsigned lead = 0xE0; lead <= 0xEF; ++lead)
        for (unsigned second = 0x00; second <= 0xFF; second += (second >= 0x70 && second < 0xC0) ? 1 : 0x10)
            for (unsigned third = 0x70; third <= 0xC0; ++third) {
                const std::string seq{char(lead), char(second), char(third)};
                const std::string utf8 = "a" + seq + "b";
                SCOPED_TRACE(hex(seq));
                std::string got;
                const auto failure = fromUtf8(utf8, got);
                // As large as the UTF-8 input, which is enough because no character takes more
                // bytes in code page 932 than in UTF-8.
                std::vector<char> into(utf8.size());
                std::optional<Unencodable> intoFailure;
                const std::string_view gotInto(into.data(),
                                               std::size_t(encodeInto(utf8, into.data(), intoFailure) - into.data()));
                // Read at offset 1, just past the "a", so that the reference judges the sequence
                // itself.
                const utf8::Sequence s = utf8::sequenceAt(utf8, 1);
                std::string want;
                std::optional<Unencodable> wantFailure;
                if (s.form == utf8::Form::Valid && s.length == 3) {
                    // Takes 4, 6 and 6 bits: E3 81 82 gives 0x3000 + 0x40 + 2, that is U+3042.
                    const char32_t c = (lead & 0x0F) << 12 | (second & 0x3F) << 6 | (third & 0x3F);
                    // Three UTF-8 bytes reach at most U+FFFF, so one UTF-16 unit holds the value.
                    // This call also decides whether the code page has the character; its index of
                    // 1 agrees with the UTF-8 one because "a" is one unit in both forms.
                    wantFailure = fromUtf16(std::u16string(u"a") + char16_t(c) + u"b", want);
                } else {
                    // Byte index 1 and character 1, both just after the "a".
                    wantFailure = Unencodable{1, 1, U'\uFFFD'};
                }
                ASSERT_EQ(failure.has_value(), wantFailure.has_value());
                ASSERT_EQ(intoFailure.has_value(), wantFailure.has_value());
                if (failure) {
                    EXPECT_EQ(failure->index, 1u);
                    EXPECT_EQ(intoFailure->index, 1u);
                    EXPECT_EQ(failure->codePoint, wantFailure->codePoint);
                    // The returned end lies after the last byte written before the failure, so the
                    // "b" behind the bad sequence must not appear.
                    EXPECT_EQ(gotInto, "a");
                } else {
                    EXPECT_EQ(got, want);
                    EXPECT_EQ(gotInto, want);
                }
            }
}

// ASCII is copied eight bytes at a time, a short run ending inside them:
// every run length before and after a character, both ways, into buffers of
// the least size each direction asks for.
TEST(Cp932Ascii, RunsOfEveryLengthAroundACharacter)
{
    // Three UTF-8 bytes becoming two, three becoming one, and two staying two, so the output falls
    // behind the input by different amounts.
    const struct {
        const char* utf8;
        const char* bytes;
    } characters[] = {{"\xE3\x81\x82", "\x82\xA0"}, {"\xEF\xBD\xB1", "\xB1"}, {"\xC2\xA7", "\x81\x98"}};
    const std::string ascii = "abcdefghijklmnopqrstuvwxyz";
    // Lengths 0 to 17 take in no run, runs shorter than eight bytes, exactly one and two blocks of
    // eight, and one byte beyond each.
    for (const auto& c : characters)
        for (std::size_t before = 0; before <= 17; ++before)
            for (std::size_t after = 0; after <= 17; ++after) {
                const std::string utf8 = ascii.substr(0, before) + c.utf8 + ascii.substr(0, after);
                const std::string bytes = ascii.substr(0, before) + c.bytes + ascii.substr(0, after);
                SCOPED_TRACE(hex(utf8));
                // With the section sign, two bytes both ways, the output fills this buffer
                // exactly, so a block copy has no spare room behind the text.
                std::vector<char> encoded(utf8.size());
                std::optional<Unencodable> failure;
                EXPECT_EQ(std::string_view(encoded.data(),
                                           std::size_t(encodeInto(utf8, encoded.data(), failure) - encoded.data())),
                          bytes);
                EXPECT_FALSE(failure.has_value());
                std::vector<char> decoded(kMostUtf8PerByte * bytes.size());
                EXPECT_EQ(
                    std::string_view(decoded.data(), std::size_t(decodeInto(bytes, decoded.data()) - decoded.data())),
                    utf8);
            }
}

// A failure past the first chunk still reports its place and keeps what came before.
TEST(Cp932Encode, ReportsUnencodableFarIn)
{
    std::u32string text(100000, U'あ');
    text += U"😀";
    std::string out;
    const auto failure = fromUtf8(utf8Of(text), out);
    ASSERT_TRUE(failure.has_value());
    // Each of the 100,000 hiragana takes three UTF-8 bytes but two in code page 932, hence 300,000
    // here and 200,000 written.
    EXPECT_EQ(failure->index, 300000u);
    EXPECT_EQ(failure->character, 100000u);
    EXPECT_EQ(out.size(), 200000u);
    // The last pair before the emoji must be whole, not cut at its lead byte.
    EXPECT_EQ(out.substr(199998), "\x82\xA0");
}

// bytes counts one for each character that cannot be encoded. The last row adds 1, 2, 1, 1 and 1
// to 6, and its first such character is number 2.
struct ByteLengthCase {
    const char* name;
    std::u32string text;
    std::size_t bytes;
    std::optional<std::size_t> unencodableAt;  // character index of the first one
};

TEST(Cp932ByteLength, Table)
{
    // clang-format off
    const ByteLengthCase cases[] = {
        {"empty", U"", 0, std::nullopt},
        {"ASCII", U"abc", 3, std::nullopt},
        {"full-width characters count two", U"あ表　", 6, std::nullopt},
        {"half-width katakana counts one", U"ｱｲ", 2, std::nullopt},
        {"broken byte counts one", {broken(0x85), U'@'}, 2, std::nullopt},
        {"non-standard pair counts two", {nonStandard(0xEEEF)}, 2, std::nullopt},
        {"unencodable counts one and is reported", U"aあ😀한b", 6, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Unencodable> first8, first16;
        EXPECT_EQ(byteLength(utf8Of(c.text), &first8), c.bytes);
        EXPECT_EQ(byteLength(utf16Of(c.text), &first16), c.bytes);
        // The pointer to the first failure may be left out without changing the count.
        EXPECT_EQ(byteLength(utf8Of(c.text)), c.bytes);
        if (c.unencodableAt) {
            ASSERT_TRUE(first8 && first16);
            // Only the character number is compared, since the unit index differs by form: in the
            // last row the emoji is at byte 4 in UTF-8 but at unit 2 in UTF-16.
            EXPECT_EQ(first8->character, *c.unencodableAt);
            EXPECT_EQ(first16->character, *c.unencodableAt);
        } else {
            EXPECT_EQ(first8, std::nullopt);
            EXPECT_EQ(first16, std::nullopt);
            // Where nothing fails, the count must equal the size of a real encoding. The other
            // rows cannot be checked this way, as fromUtf8 stops at the first failure.
            std::string out;
            ASSERT_EQ(fromUtf8(utf8Of(c.text), out), std::nullopt);
            EXPECT_EQ(out.size(), c.bytes);
        }
    }
}

// The four units are a, the cut E3 81, b and the stray 80. The literal is split before b, which
// would otherwise be read as part of the escape \x81.
TEST(Cp932ByteLength, MalformedUtf8CountsOneByteEach)
{
    std::optional<Unencodable> first;
    // A cut-off sequence counts once, a stray continuation byte once.
    EXPECT_EQ(byteLength("a\xE3\x81"
                         "b\x80",
                         &first),
              4u);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index, 1u);
    EXPECT_EQ(first->codePoint, U'\uFFFD');
}

struct BoundaryCase {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> lengths;  // charLengthAt from the start, character by character
};

// Characters are told apart here by byte ranges alone, not by the mapping: 85 40 has length 2,
// though decoding splits it into a broken byte and an @.
TEST(Cp932Boundaries, Table)
{
    // clang-format off
    const BoundaryCase cases[] = {
        {"table then backslash", "\x95\x5C\x5C", {2, 1}},
        {"lone lead byte at the end", "a\x82", {1, 1}},
        {"unmapped pair is still two bytes", "\x85\x40", {2}},
        {"lead before a line break", "\x81\r\n", {1, 1, 1}},
        {"lead before 7F", "\x81\x7F", {1, 1}},
        {"half-width katakana stands alone", "\xB1\x40", {1, 1}},
        {"run of leads pairs up", "A\x81\x81\x81" "A", {1, 2, 2}},
        {"FD cannot trail", "\x81\xFD", {1, 1}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One place more than there are bytes, because the end of the text is a boundary too.
        std::vector<bool> starts(c.bytes.size() + 1, false);
        std::size_t pos = 0;
        for (std::size_t want : c.lengths) {
            starts[pos] = true;
            // Must stop the test on a mismatch, since the next position is built from the expected
            // length.
            ASSERT_EQ(charLengthAt(c.bytes, pos), want) << "at " << pos;
            pos += want;
        }
        ASSERT_EQ(pos, c.bytes.size());
        starts[pos] = true;
        EXPECT_EQ(charLengthAt(c.bytes, pos), 0u);
        // For A 81 81 81 A the lengths 1, 2, 2 mark 0, 1, 3 and 5; offsets 2 and 4 lie inside
        // pairs, the last A being the trail of the third 81.
        for (std::size_t offset = 0; offset <= c.bytes.size(); ++offset)
            EXPECT_EQ(isCharBoundary(c.bytes, offset), starts[offset]) << "offset " << offset;
        EXPECT_FALSE(isCharBoundary(c.bytes, c.bytes.size() + 1));
    }
}

// isCharBoundary scans backwards; it must agree with walking forwards from the start.
TEST(Cp932Boundaries, AgreesWithForwardWalk)
{
    // Mixes lead bytes, bytes that can trail but not lead, such as 40, 5C and A1, and bytes that
    // do neither, such as 7F, FD and 0D. Up to length 5 that is 271,452 strings.
    const unsigned char alphabet[] = {0x41, 0x5C, 0x40, 0x7F, 0x81, 0x85, 0x9F, 0xA1, 0xE0, 0xFC, 0xFD, 0x0D};
    // An ASSERT inside the lambda leaves only the lambda; forEveryByteString then sees the fatal
    // failure and stops.
    hemlet::test::forEveryByteString(alphabet, 5, [](const std::string& bytes) {
        const std::size_t length = bytes.size();
        std::vector<bool> starts(length + 1, false);
        // Each step must be at least one byte, which holds as long as charLengthAt gives zero only
        // at the end.
        for (std::size_t pos = 0; pos < length; pos += charLengthAt(bytes, pos))
            starts[pos] = true;
        starts[length] = true;
        // A backward scan has to find how a run of lead bytes pairs up: in 81 81 41 the 41 starts
        // a character, while in 81 41 it is a trail.
        for (std::size_t offset = 0; offset <= length; ++offset)
            ASSERT_EQ(isCharBoundary(bytes, offset), starts[offset]) << hex(bytes) << " offset " << offset;
    });
}

// Where the bytes leave a lead byte open, as the byte rules read characters
// (a lead and any trail) and as decoding does (a lead and a trail that map to one).
TEST(Cp932OpenLead, Table)
{
    const struct {
        const char* name;
        std::string bytes;
        bool open;          // endsWithOpenLead
        bool decodingOpen;  // decodingEndsOpen
    } cases[] = {
        {"nothing", "", false, false},
        {"ASCII", "a", false, false},
        {"a lone lead byte", "a\x82", true, true},
        {"a whole pair", "\x82\xa0", false, false},
        {"a pair ending with a byte that can lead", "\x82\x82", false, false},
        {"a pair of leads that maps to nothing: the second waits", "\x88\x88", false, true},
        {"and the third pairs up in decoding", "\x88\x88\x9f", true, false},
        {"a byte that cannot trail closes the run", "\x81\x7f\x81", true, true},
        {"half-width katakana before a lead", "\xb1\x81", true, true},
        {"a run of leads alone", "\x81\x81\x81", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two answers part at pairs that map to nothing. By byte ranges 88 88 is a closed
        // pair; decoding breaks off the first 88 and leaves the second waiting. With 9F added, the
        // byte ranges see a new open lead, while decoding closes the pair 88 9F.
        EXPECT_EQ(endsWithOpenLead(c.bytes), c.open);
        EXPECT_EQ(decodingEndsOpen(c.bytes), c.decodingOpen);
    }
}

// Bytes in two pieces, the first one's answer handed on, answer as the whole does.
TEST(Cp932OpenLead, PiecesAgreeWithTheWhole)
{
    const unsigned char alphabet[] = {0x41, 0x40, 0x7F, 0x81, 0x9F, 0xB1, 0xFC};
    hemlet::test::forEveryByteString(alphabet, 6, [](const std::string& bytes) {
        // Both ends are included, so an empty first piece and an empty rest are tried as well; an
        // empty rest must pass on the answer it was given.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            const std::string_view whole(bytes), first = whole.substr(0, cut), rest = whole.substr(cut);
            // The carried answer tells whether the first byte of rest is already a trail. For 81
            // 81 cut in the middle, rest alone would end open, but with the open lead handed on it
            // closes, as the whole does.
            ASSERT_EQ(endsWithOpenLead(rest, endsWithOpenLead(first)), endsWithOpenLead(whole))
                << hex(bytes) << " cut at " << cut;
        }
    });
}

// What a text decoded in pieces relies on: bytes that do not end open decode
// the same whatever follows, and an open lead byte, cut off, decodes with what
// follows as the whole does.
TEST(Cp932OpenLead, DecodingCutsWhereItSays)
{
    // Pairs that map (88 9F, 82 A0, 81 81), that map to nothing (88 88, 85 40), bytes that cannot trail.
    const unsigned char alphabet[] = {0x41, 0x40, 0x7F, 0x81, 0x82, 0x85, 0x88, 0x9F, 0xA0, 0xB1, 0xFD};
    hemlet::test::forEveryByteString(alphabet, 5, [&](const std::string& bytes) {
        // At most one byte is held back, the waiting lead. For 88 88 the cut falls after the first
        // 88, so a following 9F meets the second one and 88 9F decodes as a pair.
        const std::size_t cut = bytes.size() - (decodingEndsOpen(bytes) ? 1 : 0);
        for (unsigned char next : alphabet) {
            const std::string whole = bytes + char(next);
            // Without moving the cut, 82 followed by A0 would decode as two broken bytes instead
            // of one hiragana.
            ASSERT_EQ(toUtf8(whole), toUtf8(whole.substr(0, cut)) + toUtf8(whole.substr(cut)))
                << hex(bytes) << " then " << hex(std::string(1, char(next)));
        }
    });
}

// A reserved code point that decoding can yield is described by its byte or pair, the others by
// their number. The last row also fixes the base of the broken bytes: U+10FEB1 less B1 is
// U+10FE00.
TEST(Cp932Describe, Table)
{
    const struct {
        char32_t c;
        const char* want;
    } cases[] = {
        {U'a', "U+0061"},
        {U'😀', "U+1F600"},
        {U'\uFFFD', "U+FFFD"},
        {broken(0x85), "0x85"},
        {nonStandard(0xEEEF), "0xEEEF"},
        {broken(0xB1), "U+10FEB1"},  // no byte value: decoding never yields it
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeCodePoint(c.c), c.want);
}

}  // namespace
}  // namespace hemlet::cp932

TEST(Cp932NonStandardPairs, EachStandsForTheCharacterItsBytesDecodeToInWindows)
{
    using namespace hemlet::cp932;
    const auto pairs = nonStandardPairs();
    // Guards against an empty or cut list, with which the loop below would pass without checking
    // much.
    EXPECT_GT(pairs.size(), 350u);
    for (const auto& p : pairs) {
        // Taking off the base leaves the pair itself, lead byte above trail byte.
        const unsigned code = unsigned(p.reserved - kNonStandardPairBase);
        const std::string bytes{char(code >> 8), char(code & 0xFF)};
        // The pair decodes to its reserved code point and comes back as itself...
        EXPECT_EQ(toUtf16(bytes), std::u16string(1, char16_t(0xD800 + ((p.reserved - 0x10000) >> 10))) +
                                      char16_t(0xDC00 + ((p.reserved - 0x10000) & 0x3FF)));
        // ...while the character it shows encodes to other, standard bytes.
        std::string standard;
        // The cast keeps 16 bits, so the shown character must lie below U+10000.
        const std::u16string ch(1, char16_t(p.character));
        ASSERT_FALSE(fromUtf16(ch, standard).has_value());
        // EE EF shows U+2170, which is written as FA 40. If the two were the same bytes, the pair
        // would need no reserved code point.
        EXPECT_NE(standard, bytes);
    }
    const auto find = [&](unsigned code) {
        for (const auto& p : pairs)
            if (p.reserved == kNonStandardPairBase + code)
                return p.character;
        // Zero means that the pair is not in the list, as for 82 A0, which decodes to its ordinary
        // character.
        return char32_t(0);
    };
    EXPECT_EQ(find(0xEEEF), U'\u2170');
    EXPECT_EQ(find(0x879A), U'\u2235');
    EXPECT_EQ(find(0x82A0), char32_t(0));
}
