// Whether a text is UTF-8 rather than code page 932, before a run adds code
// page 932 bytes to it.
//
// The rule: the whole text is valid UTF-8 and holds at least one sequence of
// three bytes (U+0800-U+FFFF). Every kana, kanji and full-width sign takes three
// bytes in UTF-8, so Japanese UTF-8 passes at its first such character. Code
// page 932 Japanese almost never does: its lead bytes 81-9F are UTF-8
// continuation bytes, which cannot start a sequence, and a pair's second byte
// rarely continues what the lead began.
//
// Two- and four-byte sequences alone do not count. C2-DF followed by A1-BF is
// also a pair of half-width katakana (ﾃｨ is C3 A8, "è" in UTF-8): about one
// line in a hundred of half-width katakana data is valid UTF-8 by chance. And
// F0-F4 followed by three continuation bytes turns up where a pair's second
// byte is F0-F4 and two pairs follow. So a UTF-8 text whose only characters
// past ASCII are Latin, Greek or Cyrillic letters or emoji is not recognised.
// bench/encoding_guess_bench measures the false alarms: none on the benchmark
// corpus or on generated Japanese, whole files or single lines.
#pragma once

#include <string>
#include <string_view>

namespace hemlet {

bool looksLikeUtf8(std::string_view bytes);

// The same rule over a text that arrives in pieces (a stream); a sequence may
// be split between pieces.
class Utf8Guess {
public:
    void feed(std::string_view piece);
    // A byte that UTF-8 cannot hold there has been seen: whatever follows, the
    // text does not look like UTF-8.
    bool ruledOut() const { return ruledOut_; }
    // The verdict on everything fed so far, taken as the whole text.
    bool looksLikeUtf8() const { return !ruledOut_ && pending_.empty() && wide_; }
    // The verdict so far on a text that goes on: valid UTF-8 up to here (perhaps
    // ending inside a sequence) with a three-byte sequence already seen.
    bool utf8SoFar() const { return !ruledOut_ && wide_; }

private:
    std::string pending_;  // the beginning of a sequence the last piece cut off
    bool wide_ = false;    // a sequence of three bytes seen
    bool ruledOut_ = false;
};

}  // namespace hemlet
