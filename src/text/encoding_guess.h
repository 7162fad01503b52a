// Whether a text is UTF-8 rather than code page 932, before a run adds code
// page 932 bytes to it.
//
// The rule: the whole text is valid UTF-8 and holds at least one multi-byte
// sequence. Pure ASCII is the same in both and never counts. Code page 932
// Japanese almost never passes: its lead bytes 81-9F are UTF-8 continuation
// bytes, which cannot start a sequence, and a pair's second byte rarely
// continues what the lead began. What can pass is a short text whose only
// non-ASCII bytes happen to line up, such as the half-width katakana pair ﾃｨ
// (C3 A8, "è" in UTF-8); bench/encoding_guess_bench measures how rare that is.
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
    bool looksLikeUtf8() const { return !ruledOut_ && pending_.empty() && multiByte_; }

private:
    std::string pending_;  // the beginning of a sequence the last piece cut off
    bool multiByte_ = false;
    bool ruledOut_ = false;
};

}  // namespace hemlet
