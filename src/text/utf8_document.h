// The bytes of a UTF-8 document and the editor's UTF-8, both ways, lossless.
//
// The editor holds the file's bytes as they are, except where they are no
// UTF-8: each byte of a sequence that forms no character becomes the code
// point code page 932 already keeps for such a byte (kBrokenByteBase + the
// byte), and goes back to that byte. A valid sequence that encodes one of
// those reserved code points (F4 8F BA 80 to F4 8F BB BF) is taken byte by
// byte too, or saving would turn it into one byte. So any byte sequence comes
// back unchanged, and a count that cuts a character keeps what is left of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hemlet::utf8doc {

// Appends the editor's UTF-8 for a document's bytes.
void appendEditorText(std::string_view bytes, std::string& out);
// The length appendEditorText would append, without building it.
std::size_t editorLength(std::string_view bytes);
// The same for bytes known to be valid UTF-8 throughout (as detecting the
// format finds them): only a reserved code point's bytes stand alone there,
// so they are all it looks for.
std::size_t editorLengthOfValid(std::string_view bytes);

// Appends the document's bytes for the editor's UTF-8: a copy, but for the
// reserved code points, each of which becomes its byte.
void appendBytes(std::string_view editorUtf8, std::string& out);
// The length appendBytes would append, without building it.
std::size_t byteLength(std::string_view editorUtf8);

// Whether the editor's UTF-8 holds a reserved code point, or any other of
// plane 16 (all of them begin with F4): where it holds none, it is its
// document's bytes.
inline bool mayHoldReserved(std::string_view editorUtf8) { return editorUtf8.find('\xF4') != std::string_view::npos; }

}  // namespace hemlet::utf8doc
