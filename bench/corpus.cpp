#include "corpus.h"

#include <cstddef>
#include <string_view>

namespace hemlet::bench {
namespace {

constexpr std::size_t kLongLineEvery = 20000;
constexpr std::size_t kLongLineBytes = 100 * 1024;
constexpr std::size_t kMaxLineBytes = 200;

// Words whose second byte is 0x5C, the classic trap of byte-wise processing:
// 表示 ソフト 能力 予定 十分 構造.
// clang-format off
constexpr std::string_view kBackslashWords[] = {
    "\x95\x5C\x8E\xA6", "\x83\x5C\x83\x74\x83\x67", "\x94\x5C\x97\xCD",
    "\x97\x5C\x92\xE8", "\x8F\x5C\x95\xAA", "\x8D\x5C\x91\xA2",
};
// clang-format on
// 、 。 ， ． ・ ： ？ ！ 「 」 『 』 （ ） 【 】 ー ～ (8160, the full-width tilde)
// clang-format off
constexpr std::string_view kFullWidthPunctuation[] = {
    "\x81\x41", "\x81\x42", "\x81\x43", "\x81\x44", "\x81\x45", "\x81\x46", "\x81\x48", "\x81\x49", "\x81\x75",
    "\x81\x76", "\x81\x77", "\x81\x78", "\x81\x69", "\x81\x6A", "\x81\x79", "\x81\x7A", "\x81\x5B", "\x81\x60",
};
// clang-format on
constexpr std::string_view kFullWidthSpace = "\x81\x40";
// clang-format off
constexpr std::string_view kAsciiWords[] = {
    "file", "data", "line", "text", "Hemlet", "README.txt", "C:\\temp\\work", "2024-01-15", "12:30",
    "OK", "NG", "=", "->", "#", "//", "id", "name", "value", "0", "42", "1000", "x", "TODO", "error",
    "http://example.org/", "a.b.c", "(1)", "[x]", "\"quoted\"", "ver.2", "~/bin", "|", "&", ";",
};
// clang-format on

void appendPair(std::string& out, unsigned lead, unsigned trail)
{
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

// JIS X 0208 level-1 kanji: leads 0x89-0x97 are fully mapped, every valid trail byte.
void appendKanji(std::string& out, Random& rnd)
{
    std::size_t trail = 0x40 + rnd.below(188);
    if (trail >= 0x7F)
        ++trail;
    appendPair(out, 0x89 + static_cast<unsigned>(rnd.below(15)), static_cast<unsigned>(trail));
}
void appendHiragana(std::string& out, Random& rnd)
{
    appendPair(out, 0x82, 0x9F + static_cast<unsigned>(rnd.below(83)));
}
void appendKatakana(std::string& out, Random& rnd)
{
    std::size_t trail = 0x40 + rnd.below(86);  // ァ 8340 .. ヶ 8396, without 837F
    if (trail >= 0x7F)
        ++trail;
    appendPair(out, 0x83, static_cast<unsigned>(trail));
}

// One piece of a line, kept whole so that no character is ever cut.
void appendSegment(std::string& out, Random& rnd, bool japanese)
{
    const std::size_t roll = rnd.below(100);
    if (japanese ? roll < 55 : roll < 20) {  // a phrase: kanji then hiragana
        for (std::size_t i = rnd.between(1, 3); i > 0; --i)
            appendKanji(out, rnd);
        for (std::size_t i = rnd.between(1, 4); i > 0; --i)
            appendHiragana(out, rnd);
    } else if (japanese ? roll < 65 : roll < 25) {
        for (std::size_t i = rnd.between(2, 6); i > 0; --i)
            appendKatakana(out, rnd);
    } else if (japanese ? roll < 72 : roll < 30) {
        out += rnd.pick(kBackslashWords);
    } else if (japanese ? roll < 85 : roll < 40) {
        out += rnd.pick(kFullWidthPunctuation);
        if (rnd.percent(15))
            out += kFullWidthSpace;
    } else if (japanese ? roll < 88 : roll < 50) {  // full-width digits and capitals
        for (std::size_t i = rnd.between(1, 4); i > 0; --i)
            appendPair(out, 0x82,
                       rnd.percent(50) ? 0x4F + static_cast<unsigned>(rnd.below(10))
                                       : 0x60 + static_cast<unsigned>(rnd.below(26)));
    } else if (japanese ? roll < 92 : roll < 60) {  // half-width katakana, with marks and the long vowel
        for (std::size_t i = rnd.between(2, 6); i > 0; --i)
            out += static_cast<char>(0xA6 + rnd.below(0xDF - 0xA6 + 1));
        if (rnd.percent(30))
            out += "\xB0";
    } else {
        out += rnd.pick(kAsciiWords);
        if (rnd.percent(70))
            out += ' ';
    }
}

void appendBlanks(std::string& out, Random& rnd, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t roll = rnd.below(10);
        if (roll < 5)
            out += ' ';
        else if (roll < 8)
            out += '\t';
        else
            out += kFullWidthSpace;
    }
}

void appendLine(std::string& out, Random& rnd, bool longLine)
{
    const std::size_t start = out.size();
    if (!longLine) {
        const std::size_t roll = rnd.below(100);
        if (roll < 10)
            return;       // empty line
        if (roll < 12) {  // blanks only
            appendBlanks(out, rnd, rnd.between(1, 6));
            return;
        }
    }
    // Lengths lean to the short side, as in real text: most lines stay below 140 bytes.
    const std::size_t limit = longLine          ? kLongLineBytes
                              : rnd.percent(70) ? rnd.between(10, 140)
                                                : rnd.between(10, kMaxLineBytes - 20);
    const bool japanese = rnd.percent(70);
    if (rnd.percent(15))
        appendBlanks(out, rnd, rnd.between(1, 4));
    std::string piece;
    while (true) {
        piece.clear();
        appendSegment(piece, rnd, japanese);
        if (out.size() - start + piece.size() > limit)
            break;
        out += piece;
    }
    if (rnd.percent(10))
        appendBlanks(out, rnd, rnd.between(1, 3));
}

}  // namespace

std::string makeCorpus(std::size_t lines, std::uint64_t seed)
{
    Random rnd(seed);
    std::string out;
    out.reserve(lines * 76);
    for (std::size_t i = 0; i < lines; ++i) {
        appendLine(out, rnd, i % kLongLineEvery == kLongLineEvery / 2);
        out += "\r\n";
    }
    return out;
}

}  // namespace hemlet::bench
