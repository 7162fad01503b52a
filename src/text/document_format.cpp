/*
 * Carries a document between its file bytes and the editor's UTF-8. On reading, detectFormat
 * settles encoding, mark and breaks from the raw bytes, textBytesOf drops the mark, and
 * appendDocumentText decodes the rest with its breaks untouched. Saving runs the other way, at
 * once through encodeDocument or in pieces through DocumentEncoder. Both encode first and change
 * the breaks afterwards, on the encoded bytes.
 */
#include "text/document_format.h"

#include "text/encoding_guess.h"
#include "text/line_breaks.h"
#include "text/utf8_document.h"

namespace hemlet {

LineBreak detectBreaks(std::string_view bytes)
{
    if (bytes.find('\r') != std::string_view::npos)
        return LineBreak::CrLf;
    return bytes.find('\n') != std::string_view::npos ? LineBreak::Lf : LineBreak::CrLf;
}

DocumentFormat detectFormat(std::string_view bytes, std::optional<TextEncoding> forced)
{
    DocumentFormat format;
    format.encoding = forced ? *forced : looksLikeUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932;
    // With code page 932 forced, a leading EF BB BF is not a mark but stays in the text and is
    // decoded with it.
    format.byteOrderMark = format.encoding == TextEncoding::Utf8 && bytes.starts_with(kUtf8ByteOrderMark);
    format.breaks = detectBreaks(bytes);
    return format;
}

// The mark is not looked for again, so format must belong to these same bytes: when it has a mark,
// three bytes go whatever they are, and substr throws if there are fewer.
std::string_view textBytesOf(std::string_view fileBytes, const DocumentFormat& format)
{
    return format.byteOrderMark ? fileBytes.substr(kUtf8ByteOrderMark.size()) : fileBytes;
}

std::optional<cp932::Unencodable> encodeDocumentText(std::string_view utf8, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Cp932)
        return cp932::fromUtf8(utf8, out);
    out.clear();
    // Room for a byte-order mark, which then goes in front without a new buffer.
    out.reserve(utf8.size() + kUtf8ByteOrderMark.size());
    utf8doc::appendBytes(utf8, out);
    return std::nullopt;
}

std::optional<cp932::Unencodable> encodeDocument(std::string_view utf8, const DocumentFormat& format, std::string& out)
{
    if (const auto failure = encodeDocumentText(utf8, format.encoding, out))
        return failure;
    // The mark has to wait until here, because encoding replaces whatever out held.
    if (format.byteOrderMark)
        out.insert(0, kUtf8ByteOrderMark);
    if (format.breaks == LineBreak::Lf)
        useLfBreaks(out);
    else
        useCrLfBreaks(out);
    return std::nullopt;
}

DocumentEncoder::DocumentEncoder(const DocumentFormat& format, bool breaksAsFormat)
    : format_(format), mend_(!breaksAsFormat)
{
}

std::string_view DocumentEncoder::mark() const
{
    return format_.byteOrderMark ? kUtf8ByteOrderMark : std::string_view();
}

std::string_view DocumentEncoder::next(std::string_view utf8, std::optional<cp932::Unencodable>& unencodable)
{
    unencodable.reset();
    std::string_view bytes;
    if (format_.encoding == TextEncoding::Cp932) {
        // The buffer only grows; its old bytes are dropped on growing, as no piece needs those of
        // the one before.
        if (capacity_ < utf8.size()) {
            buffer_.reset(new char[utf8.size()]);
            capacity_ = utf8.size();
        }
        bytes = {buffer_.get(), std::size_t(cp932::encodeInto(utf8, buffer_.get(), unencodable) - buffer_.get())};
    } else if (utf8doc::mayHoldReserved(utf8)) {
        bytes_.clear();
        utf8doc::appendBytes(utf8, bytes_);
        bytes = bytes_;
    } else {
        // Without a reserved code point the editor's UTF-8 is the document's bytes.
        bytes = utf8;
    }
    // Each piece is mended without sight of its neighbours: "a\r" then "\nb" would give two
    // breaks, one from each piece.
    if (!mend_)
        return bytes;
    const bool lf = format_.breaks == LineBreak::Lf;
    // For LF only a CR calls for work. For CR LF either byte does, since this search cannot tell a
    // pair from a lone one; useCrLfBreaks leaves pairs alone.
    if (bytes.find(lf ? '\r' : '\n') == std::string_view::npos && (lf || bytes.find('\r') == std::string_view::npos))
        return bytes;
    // A piece with reserved code points is in bytes_ already; any other lies in buffer_ or the
    // caller's memory and is copied before being changed in place.
    if (bytes.data() != bytes_.data())
        bytes_.assign(bytes);
    if (lf)
        useLfBreaks(bytes_);
    else
        useCrLfBreaks(bytes_);
    return bytes_;
}

void appendDocumentText(std::string_view textBytes, TextEncoding encoding, std::string& out)
{
    if (encoding == TextEncoding::Cp932)
        cp932::appendUtf8(textBytes, out);
    else
        utf8doc::appendEditorText(textBytes, out);
}

std::size_t editorLengthOf(std::string_view textBytes, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? cp932::utf8Length(textBytes) : utf8doc::editorLength(textBytes);
}

std::size_t documentLengthOf(std::string_view utf8, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp932 ? cp932::byteLength(utf8) : utf8doc::byteLength(utf8);
}

}  // namespace hemlet
