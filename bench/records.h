#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace hemlet::bench {

// The second corpus, made apart from makeCorpus (corpus.h) so that a loop
// tuned to that one's lines meets other ones here: the text of data files and
// exports, with its own generator (PCG32) and its own choice of characters.
enum class RecordShape {
    // Records of 10 to 30 bytes, as data files have: comma- and tab-separated
    // fields, fixed-width columns padded with blanks, key=value pairs, word
    // lists with readings in half-width katakana; level-1 and level-2 kanji,
    // full-width digits and signs. About 2 % of the lines are empty and 1 %
    // blanks only.
    Short,
    // Lines of 1 KiB to 128 KiB (spread evenly on a log scale): paragraphs of
    // prose kept on one line, long comma-separated rows and runs of encoded
    // ASCII, as exports write them.
    Long,
};

// The default number of lines of a shape: 10,000,000 short lines make about
// 215 MB, 3,000 long lines about 75 MB.
std::size_t defaultRecordLines(RecordShape shape);

// Deterministic code page 932 text with CR LF line breaks, every character
// one that Windows writes back with the same bytes (it survives a trip through
// Unicode unchanged) and no character cut at a line's end.
std::string makeRecords(RecordShape shape, std::size_t lines, std::uint64_t seed = 31);

}  // namespace hemlet::bench
