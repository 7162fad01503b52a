#include "text/text_tally.h"

#include <gtest/gtest.h>

#include "support/Utf8Of.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/cp932.h"

namespace hemlet {
namespace {

using cp932::kBrokenByteBase;
using cp932::kNonStandardPairBase;

using hemlet::test::utf8Of;

struct WholeCase {
    const char* name;
    std::u32string text;
    std::int64_t bytes;
    std::int64_t lines;
};

TEST(TextTally, CountsWholeTexts)
{
    // clang-format off
    const WholeCase cases[] = {
        {"empty text", U"", 0, 0},
        {"final break starts no line", U"abc\r\n", 5, 1},
        {"two lines without a final break", U"ab\r\ncd", 6, 2},
        {"full-width characters count two", U"あい", 4, 1},
        {"half-width katakana counts one", U"ｱｲ", 2, 1},
        {"lone LF counts as CR LF", U"a\nb", 4, 2},
        {"lone CR counts as CR LF", U"a\rb", 4, 2},
        {"LF then CR are two breaks", U"\n\r", 4, 2},
        {"CR before CR LF: two breaks", U"a\r\r\n", 5, 2},
        {"only a break: one empty line", U"\r\n", 2, 1},
        {"broken byte counts one", {kBrokenByteBase + 0x80, kBrokenByteBase + 0xFD}, 2, 1},
        {"non-standard pair counts two", {kNonStandardPairBase + 0xEEEF}, 2, 1},
        {"unencodable counts one", {U'😀', kBrokenByteBase + 0xA1}, 2, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextTally tally = TextTally::of(utf8Of(c.text));
        EXPECT_EQ(tally.bytes(), c.bytes);
        EXPECT_EQ(tally.lines(), c.lines);
    }
}

// A UTF-8 document counts its own bytes, a byte of no character (held as a
// reserved code point) one; an LF document counts each break as the save writes it.
TEST(TextTally, CountsInTheMeasureOfTheDocument)
{
    using Measure = TextTally::Measure;
    const Measure utf8CrLf{TextEncoding::Utf8, 2}, utf8Lf{TextEncoding::Utf8, 1}, cp932Lf{TextEncoding::Cp932, 1};
    // clang-format off
    const struct {
        const char* name;
        std::u32string text;
        Measure measure;
        std::int64_t bytes;
        std::int64_t lines;
    } cases[] = {
        {"kana take three bytes",        U"あい\r\n",                 utf8CrLf, 8, 1},
        {"LF counts one",                U"あい\nう",                  utf8Lf,   10, 2},
        {"every break counts one",       U"a\r\nb\rc\n",              utf8Lf,   6, 3},
        {"a byte of no character, one",  {kBrokenByteBase + 0x80, U'a'}, utf8Lf, 2, 1},
        {"other plane 16 code points, four", {kNonStandardPairBase + 0xEEEF}, utf8Lf, 4, 1},
        {"code page 932 with LF",        U"あ\nい\n",                 cp932Lf,  6, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextTally tally = TextTally::of(utf8Of(c.text), c.measure);
        EXPECT_EQ(tally.bytes(), c.bytes);
        EXPECT_EQ(tally.lines(), c.lines);
    }
}

// One edit at a seam where CR and LF meet: the tally after it must equal the
// tally of the resulting text counted whole.
struct SeamCase {
    const char* name;
    std::string before;  // the text before the edit
    std::size_t at;
    std::string piece;
    bool insert;  // otherwise the piece at `at` is deleted
};

int byteAt(const std::string& text, std::ptrdiff_t i)
{
    return i < 0 || i >= static_cast<std::ptrdiff_t>(text.size()) ? TextTally::kNoByte
                                                                  : static_cast<unsigned char>(text[std::size_t(i)]);
}

TEST(TextTally, FollowsEditsWhereBreaksPairUp)
{
    // clang-format off
    const SeamCase cases[] = {
        {"LF after a CR joins it", "a\rb", 2, "\n", true},
        {"text between CR and LF splits them", "a\r\nb", 2, "x", true},
        {"deleting between CR and LF joins them", "a\rx\nb", 2, "x", false},
        {"deleting the LF of a pair leaves a lone CR", "a\r\nb", 2, "\n", false},
        {"piece ending in CR before an LF", "a\nb", 1, "x\r", true},
        {"piece starting with LF after a CR", "a\rb", 2, "\nx", true},
        {"typing at the end of a closed text", "ab\r\n", 4, "c", true},
        {"breaking the last line", "ab", 2, "\r\n", true},
        {"deleting the last line", "ab\r\ncd", 4, "cd", false},
        {"deleting the final break", "ab\r\n", 2, "\r\n", false},
        {"deleting everything", "a\r\n", 0, "a\r\n", false},
        {"inserting into an empty text", "", 0, "\n", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTally tally = TextTally::of(c.before);
        std::string after = c.before;
        if (c.insert) {
            after.insert(c.at, c.piece);
            tally.inserted(byteAt(after, std::ptrdiff_t(c.at) - 1), c.piece,
                           byteAt(after, std::ptrdiff_t(c.at + c.piece.size())));
        } else {
            ASSERT_EQ(c.before.substr(c.at, c.piece.size()), c.piece);
            tally.deleted(byteAt(c.before, std::ptrdiff_t(c.at) - 1), c.piece,
                          byteAt(c.before, std::ptrdiff_t(c.at + c.piece.size())));
            after.erase(c.at, c.piece.size());
        }
        const TextTally whole = TextTally::of(after);
        EXPECT_EQ(tally.bytes(), whole.bytes());
        EXPECT_EQ(tally.lines(), whole.lines());
    }
}

// The characters of the random texts with their code page 932 sizes, written
// out here so that the recount does not lean on the code under test.
struct Sized {
    char32_t c;
    int bytes;  // 0 for CR and LF, which the recount pairs itself
};

// clang-format off
const Sized kAlphabet[] = {
    {U'a', 1}, {U' ', 1}, {U'\r', 0}, {U'\n', 0}, {U'\r', 0}, {U'\n', 0}, {U'あ', 2}, {U'漢', 2},
    {U'ｱ', 1}, {U'😀', 1}, {kBrokenByteBase + 0x80, 1}, {kBrokenByteBase + 0xFF, 1},
    {kBrokenByteBase + 0xA1, 1}, {kNonStandardPairBase + 0xEEEF, 2},
};
// clang-format on

struct Recount {
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
};

Recount recount(const std::vector<Sized>& text)
{
    Recount r;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].c;
        if (c == U'\r' || c == U'\n') {
            if (c == U'\n' && i > 0 && text[i - 1].c == U'\r')
                continue;  // the second half of CR LF
            r.bytes += 2;
            ++r.lines;
            open = false;
        } else {
            r.bytes += text[i].bytes;
            open = true;
        }
    }
    if (open)
        ++r.lines;
    return r;
}

std::string utf8Of(const std::vector<Sized>& text, std::size_t from, std::size_t to)
{
    std::u32string points;
    for (std::size_t i = from; i < to; ++i)
        points += text[i].c;
    return utf8Of(points);
}

int neighbour(const std::vector<Sized>& text, std::ptrdiff_t i)
{
    if (i < 0 || i >= static_cast<std::ptrdiff_t>(text.size()))
        return TextTally::kNoByte;
    const std::string bytes = utf8Of(text, std::size_t(i), std::size_t(i) + 1);
    // The byte touching the piece: the last one before it, the first one after it.
    return static_cast<unsigned char>(bytes.back());
}

int firstByteAfter(const std::vector<Sized>& text, std::size_t i)
{
    if (i >= text.size())
        return TextTally::kNoByte;
    return static_cast<unsigned char>(utf8Of(text, i, i + 1).front());
}

TEST(TextTally, RandomEditsMatchAFullRecount)
{
    std::mt19937 random(932);
    std::vector<Sized> text;
    TextTally tally;
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const std::size_t at = pick(text.size());
        if (text.empty() || pick(2) != 0) {
            std::vector<Sized> piece;
            for (std::size_t n = 1 + pick(5); n > 0; --n)
                piece.push_back(kAlphabet[pick(std::size(kAlphabet) - 1)]);
            text.insert(text.begin() + std::ptrdiff_t(at), piece.begin(), piece.end());
            tally.inserted(neighbour(text, std::ptrdiff_t(at) - 1), utf8Of(text, at, at + piece.size()),
                           firstByteAfter(text, at + piece.size()));
        } else {
            const std::size_t to = std::min(text.size(), at + 1 + pick(6));
            tally.deleted(neighbour(text, std::ptrdiff_t(at) - 1), utf8Of(text, at, to), firstByteAfter(text, to));
            text.erase(text.begin() + std::ptrdiff_t(at), text.begin() + std::ptrdiff_t(to));
        }
        const Recount want = recount(text);
        ASSERT_EQ(tally.bytes(), want.bytes);
        ASSERT_EQ(tally.lines(), want.lines);
    }
}

TEST(TextTally, CountsFromCodePage932BytesAsFromTheirText)
{
    // A piece counted from its code page 932 bytes, or from its decoded text
    // as decoded text, adds what its decoded text adds.
    // clang-format off
    const std::string pieces[] = {
        "",
        "abc",
        "\r\n",
        "\r",
        "\n\r",
        "a\r\nb\rc\nd",
        "\x82\xa0\x82\xa2\r\n\x95\x5c\\",  // あい, 表 and a real backslash
        "\x81\x85\x40\xfd\r",              // broken bytes: one byte each
        "\xee\xef\xfa\x40\xb1\n",         // a non-standard pair, its standard twin, half-width ｱ
    };
    // clang-format on
    for (const std::string& bytes : pieces) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const TextTally::Piece a = TextTally::pieceOfBytes(bytes);
        const TextTally::Piece b = TextTally::pieceOfUtf8(cp932::toUtf8(bytes));
        EXPECT_EQ(a.content, b.content);
        EXPECT_EQ(a.returns, b.returns);
        EXPECT_EQ(a.feeds, b.feeds);
        EXPECT_EQ(a.pairs, b.pairs);
        const TextTally::Piece c = TextTally::pieceOfDecoded(cp932::toUtf8(bytes));
        EXPECT_EQ(c.content, b.content);
        EXPECT_EQ(c.returns, b.returns);
        EXPECT_EQ(c.feeds, b.feeds);
        EXPECT_EQ(c.pairs, b.pairs);
        EXPECT_EQ(c.first, b.first);
        EXPECT_EQ(c.last, b.last);
        EXPECT_EQ(a.first == '\r' || a.first == '\n' ? a.first : 0, b.first == '\r' || b.first == '\n' ? b.first : 0);
        EXPECT_EQ(a.last == '\r' || a.last == '\n' ? a.last : 0, b.last == '\r' || b.last == '\n' ? b.last : 0);

        // Inserted between neighbours that pair up with it, both give one tally.
        for (int before : {TextTally::kNoByte, int('\r'), int('a')}) {
            for (int after : {TextTally::kNoByte, int('\n'), int('b')}) {
                TextTally x, y;
                x.inserted(before, a, after);
                y.inserted(before, cp932::toUtf8(bytes), after);
                EXPECT_EQ(x.bytes(), y.bytes());
                EXPECT_EQ(x.lines(), y.lines());
            }
        }
    }
}

// Counted sixteen bytes at a time: breaks on every side of a block's edge,
// and texts long enough for the per-byte counters to be summed several times.
TEST(TextTally, CountsBreaksInLongTextsAsByteByByte)
{
    std::mt19937 random(3);
    const char alphabet[] = {'\r', '\n', 'a', '\x82', '\xa0', ' '};
    for (const std::size_t size : {std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17), std::size_t(33),
                                   std::size_t(4081), std::size_t(4096), std::size_t(20000)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'x');
        for (char& b : bytes)
            b = alphabet[std::uniform_int_distribution<std::size_t>(0, std::size(alphabet) - 1)(random)];
        // Every byte a CR or LF: the counters' largest values.
        for (const std::string& text : {bytes, std::string(size, '\r'), std::string(size, '\n')}) {
            std::int64_t returns = 0, feeds = 0, pairs = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                returns += text[i] == '\r';
                feeds += text[i] == '\n';
                pairs += i > 0 && text[i - 1] == '\r' && text[i] == '\n';
            }
            const TextTally::Piece piece = TextTally::pieceOfBytes(text);
            EXPECT_EQ(piece.returns, returns);
            EXPECT_EQ(piece.feeds, feeds);
            EXPECT_EQ(piece.pairs, pairs);
            EXPECT_EQ(piece.content, std::int64_t(text.size()) - returns - feeds);
        }
    }
    // Decoded text counted in one pass as the codec counts it, in texts long
    // enough for the blocks: random bytes of every value, decoded.
    for (const std::size_t size : {std::size_t(2), std::size_t(40), std::size_t(5000), std::size_t(70000)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'x');
        for (char& b : bytes)
            b = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        const std::string utf8 = cp932::toUtf8(bytes);
        const TextTally::Piece fast = TextTally::pieceOfDecoded(utf8);
        const TextTally::Piece slow = TextTally::pieceOfUtf8(utf8);
        EXPECT_EQ(fast.content, slow.content);
        EXPECT_EQ(fast.returns, slow.returns);
        EXPECT_EQ(fast.feeds, slow.feeds);
        EXPECT_EQ(fast.pairs, slow.pairs);
    }
    // CR LF pairs straddling each block edge.
    std::string edges(4200, 'a');
    for (std::size_t at = 15; at + 1 < edges.size(); at += 16) {
        edges[at] = '\r';
        edges[at + 1] = '\n';
    }
    EXPECT_EQ(TextTally::pieceOfBytes(edges).pairs, std::int64_t((edges.size() - 17) / 16 + 1));
}

}  // namespace
}  // namespace hemlet
