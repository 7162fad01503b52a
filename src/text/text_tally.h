// The size of a UTF-8 text the way the program reports it: code page 932
// bytes with every line break counted as CR LF, and its lines.
//
// The tally follows the pieces inserted into and deleted from the text, so
// reading it costs nothing that grows with the text. Pieces are whole
// characters (the editor never splits one).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/cp932.h"

namespace hemlet {

class TextTally {
public:
    // Stands for the start or the end of the text where a neighbouring byte is asked for.
    static constexpr int kNoByte = -1;

    // What a piece of text adds to a tally, apart from where it meets its neighbours.
    struct Piece {
        std::int64_t content = 0;  // code page 932 bytes of everything but CR and LF
        std::int64_t returns = 0;
        std::int64_t feeds = 0;
        std::int64_t pairs = 0;  // CR LF inside the piece
        int first = kNoByte;
        int last = kNoByte;
    };
    // A character code page 932 cannot hold counts 1 and, the first one, goes to *unencodable.
    static Piece pieceOfUtf8(std::string_view utf8, std::optional<cp932::Unencodable>* unencodable = nullptr);
    // The same from UTF-8 in decoded form (cp932::isDecodedForm), read faster.
    static Piece pieceOfDecoded(std::string_view utf8);
    // The same from the piece's code page 932 bytes, without decoding anything
    // (CR and LF are never part of a double-byte character).
    static Piece pieceOfCp932(std::string_view bytes);

    // The tally of a whole text, counted from scratch.
    static TextTally of(std::string_view utf8);

    // utf8 now stands between the bytes before and after it (kNoByte at an end).
    // The neighbours matter because CR and LF pair up into one break across pieces.
    void inserted(int before, std::string_view utf8, int after);
    void inserted(int before, const Piece& piece, int after);
    // utf8, still between the bytes before and after it, is about to go.
    void deleted(int before, std::string_view utf8, int after);
    void deleted(int before, const Piece& piece, int after);

    // Code page 932 bytes; each line break (CR LF, a lone CR, a lone LF) counts
    // 2, and a character code page 932 cannot hold counts 1 (as cp932::byteLength).
    std::int64_t bytes() const { return content_ + 2 * breaks(); }
    // A final line break starts no further line; an empty text has none.
    std::int64_t lines() const { return breaks() + (openLastLine_ ? 1 : 0); }

private:
    std::int64_t breaks() const { return returns_ + feeds_ - pairs_; }
    void change(int before, const Piece& piece, int after, int sign);

    std::int64_t content_ = 0;   // bytes of everything but CR and LF
    std::int64_t returns_ = 0;   // CR
    std::int64_t feeds_ = 0;     // LF
    std::int64_t pairs_ = 0;     // CR directly followed by LF: one break, not two
    bool openLastLine_ = false;  // the text ends with something other than a break
};

}  // namespace hemlet
