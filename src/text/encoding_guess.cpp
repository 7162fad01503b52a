/*
 * Judges UTF-8 in one forward pass that keeps only three things between pieces: an unfinished
 * sequence, whether a three-byte one was seen, and whether the text is ruled out, which is final.
 */
#include "text/encoding_guess.h"

#include <algorithm>

#include "text/utf8.h"

namespace hemlet {

bool looksLikeUtf8(std::string_view bytes)
{
    Utf8Guess guess;
    guess.feed(bytes);
    return guess.looksLikeUtf8();
}

void Utf8Guess::feed(std::string_view piece)
{
    if (ruledOut_)
        return;
    // First finish the sequence the last piece cut off, a byte at a time.
    std::size_t used = 0;
    // For E3 81 82 fed one byte at a time, pending_ grows to E3 81, still cut off, then completes
    // at 82 and sets wide_.
    while (!pending_.empty() && used < piece.size()) {
        pending_ += piece[used++];
        const utf8::Sequence s = utf8::sequenceAt(pending_, 0);
        if (s.form == utf8::Form::CutOff)
            continue;
        if (s.form == utf8::Form::Malformed) {
            ruledOut_ = true;
            return;
        }
        wide_ = wide_ || utf8::leadsThreeBytes(static_cast<unsigned char>(pending_[0]));
        pending_.clear();
    }
    piece.remove_prefix(used);
    const std::size_t bad = utf8::firstInvalid(piece);
    for (std::size_t i = 0, end = std::min(bad, piece.size()); i < end && !wide_; ++i)
        wide_ = utf8::leadsThreeBytes(static_cast<unsigned char>(piece[i]));
    if (bad == std::string_view::npos)
        return;
    // A sequence merely cut short by the piece's end waits in pending_ for the next call.
    if (utf8::sequenceAt(piece, bad).form == utf8::Form::CutOff)
        pending_.assign(piece.substr(bad));
    else
        ruledOut_ = true;
}

}  // namespace hemlet
