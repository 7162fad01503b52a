#pragma once
#include <cstdint>
#include <string>

namespace hemlet::bench {

// Deterministic, realistic code page 932 text with CR LF line breaks: Japanese
// prose (kanji, hiragana, katakana, full-width punctuation and space), ASCII
// words, half-width katakana, blanks at either end, about 10 % empty lines,
// lines of up to 200 bytes and one line of 100 KB per 20,000 lines. Only
// characters Windows writes with exactly those bytes, so it survives a trip
// through Unicode unchanged. The same lines and seed give the same bytes on any
// platform; 1,000,000 lines make about 75 MB.
std::string makeCorpus(std::size_t lines, std::uint64_t seed = 932);

}  // namespace hemlet::bench
