#pragma once
#include <cstdint>
#include <iterator>
#include <string>

namespace hemlet::bench {

// splitmix64: our own generator, because the standard distributions differ
// between libraries and the corpus must be the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n).
    std::size_t below(std::size_t n) { return static_cast<std::size_t>((next() >> 32) * n >> 32); }
    // A number in [lo, hi].
    std::size_t between(std::size_t lo, std::size_t hi) { return lo + below(hi - lo + 1); }
    bool percent(std::size_t p) { return below(100) < p; }
    // An element of an array or container, chosen evenly.
    template <class List>
    const auto& pick(const List& list)
    {
        return list[below(std::size(list))];
    }

private:
    std::uint64_t state_;
};

// Deterministic, realistic code page 932 text with CR LF line breaks: Japanese
// prose (kanji, hiragana, katakana, full-width punctuation and space), ASCII
// words, half-width katakana, blanks at either end, about 10 % empty lines,
// lines of up to 200 bytes and one line of 100 KB per 20,000 lines. Only
// characters Windows writes with exactly those bytes, so it survives a trip
// through Unicode unchanged. The same lines and seed give the same bytes on any
// platform; 1,000,000 lines make about 75 MB.
std::string makeCorpus(std::size_t lines, std::uint64_t seed = 932);

}  // namespace hemlet::bench
