// How a document's bytes are written: code page 932 or UTF-8 (with or
// without a byte-order mark), and CR LF or LF between lines. A file is read
// in the format it shows, and saved in it unless the person picks another.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/cp932.h"

namespace hemlet {

// The encoding of a text's bytes. Lengths, positions and comparisons are in
// bytes of it; it decides where characters start.
enum class TextEncoding { Cp932, Utf8 };

// The line break a save writes between lines.
enum class LineBreak { CrLf, Lf };

struct DocumentFormat {
    TextEncoding encoding = TextEncoding::Cp932;
    bool byteOrderMark = false;  // UTF-8 only: EF BB BF before the text
    LineBreak breaks = LineBreak::CrLf;

    bool operator==(const DocumentFormat&) const = default;
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The bytes a line break takes in a saved file.
constexpr int breakBytes(LineBreak breaks) { return breaks == LineBreak::Lf ? 1 : 2; }

// LF when the text has at least one LF and no CR at all; a text with CR LF,
// a lone CR, breaks of both kinds or none is saved with CR LF.
LineBreak detectBreaks(std::string_view bytes);

// The format a file's bytes show: UTF-8 when they look like it
// (text/encoding_guess.h; a byte-order mark followed by valid UTF-8 always
// does, the mark being a three-byte character), with the mark when they
// begin with one; otherwise code page 932. A forced encoding is taken as
// given (UTF-8 still keeps a mark it finds).
DocumentFormat detectFormat(std::string_view bytes, std::optional<TextEncoding> forced = std::nullopt);

// The bytes of the text itself: without the byte-order mark the format has.
std::string_view textBytesOf(std::string_view fileBytes, const DocumentFormat& format);

// The editor's UTF-8 as the file's bytes in a format: the mark, the text in
// the format's encoding, every line break (CR LF, lone CR, lone LF) as the
// format's. Code page 932 stops at a character it cannot hold and reports
// it, its index an offset into utf8; out then holds nothing useful. The
// whole text at once: the plain form DocumentEncoder is held to.
std::optional<cp932::Unencodable> encodeDocument(std::string_view utf8, const DocumentFormat& format, std::string& out);

// The editor's UTF-8 as the file's bytes in a format, piece by piece, so
// that a save holds no second whole copy of the text: the byte-order mark
// first (mark()), then each piece's bytes (next()), its breaks made the
// format's. A piece must not end with the CR of a CR LF. Where the caller
// knows the text holds no break but the format's (a CR LF pair each, or LF
// alone), no piece is looked at for breaks.
class DocumentEncoder {
public:
    explicit DocumentEncoder(const DocumentFormat& format, bool breaksAsFormat = false);
    std::string_view mark() const;
    // The piece's bytes, valid until the next call. Code page 932 stops at a
    // character it cannot hold, reported with its index into the piece; the
    // bytes before it are returned.
    std::string_view next(std::string_view utf8, std::optional<cp932::Unencodable>& unencodable);

private:
    DocumentFormat format_;
    bool mend_;
    std::unique_ptr<char[]> buffer_;  // never cleared: only what encoding writes of it is touched
    std::size_t capacity_ = 0;
    std::string bytes_;  // a piece whose breaks or reserved code points need another form
};

// The editor's UTF-8 as text bytes in an encoding, its breaks as they stand
// (what appendDocumentText reads back); code page 932 stops as encodeDocument does.
std::optional<cp932::Unencodable> encodeDocumentText(std::string_view utf8, TextEncoding encoding, std::string& out);

// Appends the editor's UTF-8 for the text bytes of a file (after its mark) in
// an encoding. Any bytes do: encodeDocument gives them back, their breaks
// made the format's.
void appendDocumentText(std::string_view textBytes, TextEncoding encoding, std::string& out);
// The length appendDocumentText would append, without building it.
std::size_t editorLengthOf(std::string_view textBytes, TextEncoding encoding);
// The bytes the editor's UTF-8 takes in an encoding, without building them; in
// code page 932 a character it cannot hold counts one (as cp932::byteLength).
std::size_t documentLengthOf(std::string_view utf8, TextEncoding encoding);

}  // namespace hemlet
