// The size of the editor's UTF-8 text the way the program reports it: bytes
// of the document's encoding (code page 932 or UTF-8) with every line break
// counted as the save writes it (CR LF 2, LF 1), and its lines.
//
// The tally follows the pieces inserted into and deleted from the text, so
// reading it costs nothing that grows with the text. Pieces are whole
// characters (the editor never splits one).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/cp932.h"
#include "text/document_format.h"

namespace hemlet {

class TextTally {
public:
    // Stands for the start or the end of the text where a neighbouring byte is asked for.
    static constexpr int kNoByte = -1;

    // What the tally counts in: the document's encoding and the bytes of a line break.
    struct Measure {
        TextEncoding encoding = TextEncoding::Cp932;
        int breakBytes = 2;
    };
    static Measure measureOf(const DocumentFormat& format) { return {format.encoding, breakBytes(format.breaks)}; }

    TextTally() = default;
    explicit TextTally(Measure measure) : measure_(measure) {}
    const Measure& measure() const { return measure_; }

    // What a piece of text adds to a tally, apart from where it meets its neighbours.
    struct Piece {
        std::int64_t content = 0;  // code page 932 bytes of everything but CR and LF
        std::int64_t returns = 0;
        std::int64_t feeds = 0;
        std::int64_t pairs = 0;  // CR LF inside the piece
        int first = kNoByte;
        int last = kNoByte;
    };
    // In code page 932: a character it cannot hold counts 1 and, the first
    // one, goes to *unencodable.
    static Piece pieceOfUtf8(std::string_view utf8, std::optional<cp932::Unencodable>* unencodable = nullptr);
    // The same from UTF-8 in decoded form (cp932::isDecodedForm), read faster.
    static Piece pieceOfDecoded(std::string_view utf8);
    // In UTF-8 document bytes (text/utf8_document.h): a reserved code point counts 1.
    static Piece pieceOfUtf8Document(std::string_view utf8);
    // The same from the piece's own bytes in the document's encoding, without
    // decoding anything (CR and LF are never part of a character in either).
    static Piece pieceOfBytes(std::string_view bytes);
    // The piece of the editor's UTF-8 in this tally's measure.
    Piece pieceOf(std::string_view utf8) const;

    // The tally of a whole text, counted from scratch (by default in code page 932 with CR LF).
    static TextTally of(std::string_view utf8);
    static TextTally of(std::string_view utf8, Measure measure);

    // utf8 now stands between the bytes before and after it (kNoByte at an end).
    // The neighbours matter because CR and LF pair up into one break across pieces.
    void inserted(int before, std::string_view utf8, int after);
    void inserted(int before, const Piece& piece, int after);
    // utf8, still between the bytes before and after it, is about to go.
    void deleted(int before, std::string_view utf8, int after);
    void deleted(int before, const Piece& piece, int after);

    // Bytes of the encoding; each line break (CR LF, a lone CR, a lone LF)
    // counts as the measure's break, and a character code page 932 cannot
    // hold counts 1 (as cp932::byteLength).
    std::int64_t bytes() const { return content_ + measure_.breakBytes * breaks(); }
    // A final line break starts no further line; an empty text has none.
    std::int64_t lines() const { return breaks() + (openLastLine_ ? 1 : 0); }
    // Every line break is of that kind already: each CR followed by LF, or no CR at all.
    bool breaksAre(LineBreak kind) const
    {
        return kind == LineBreak::Lf ? returns_ == 0 : returns_ == pairs_ && feeds_ == pairs_;
    }

private:
    std::int64_t breaks() const { return returns_ + feeds_ - pairs_; }
    void change(int before, const Piece& piece, int after, int sign);

    Measure measure_;
    std::int64_t content_ = 0;   // bytes of everything but CR and LF
    std::int64_t returns_ = 0;   // CR
    std::int64_t feeds_ = 0;     // LF
    std::int64_t pairs_ = 0;     // CR directly followed by LF: one break, not two
    bool openLastLine_ = false;  // the text ends with something other than a break
};

}  // namespace hemlet
