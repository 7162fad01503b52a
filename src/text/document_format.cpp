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
    format.byteOrderMark = format.encoding == TextEncoding::Utf8 && bytes.starts_with(kUtf8ByteOrderMark);
    format.breaks = detectBreaks(bytes);
    return format;
}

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
    if (format.byteOrderMark)
        out.insert(0, kUtf8ByteOrderMark);
    if (format.breaks == LineBreak::Lf)
        useLfBreaks(out);
    else
        useCrLfBreaks(out);
    return std::nullopt;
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
