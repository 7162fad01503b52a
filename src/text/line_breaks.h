// The line breaks of a text. CR and LF never occur inside a character of code
// page 932 or UTF-8, so the rules work on the bytes directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hemlet {

// A CR not followed by LF ends a line in the editor but not for the line
// rules: each such CR gets an LF after it. CR LF and lone LF stay.
void breakLoneCarriageReturns(std::string& bytes);

// Saving writes CR LF between lines whatever break the text holds: a lone CR
// or a lone LF becomes CR LF. A text holding only CR LF is not copied.
void useCrLfBreaks(std::string& bytes);
// The same for a document saved with LF: CR LF and a lone CR become LF. A
// text without CR is not touched.
void useLfBreaks(std::string& bytes);

// What one pass over a text finds of its lines.
struct LineFigures {
    // The bytes of the longest line, its break left out: lines end at LF (or
    // the text's end), and a CR right before that end is part of the break.
    // A lone CR elsewhere counts as a byte of the line: an upper bound where
    // the editor ends a line at it too.
    std::size_t longest = 0;
    std::size_t feeds = 0;  // the LF bytes
};
LineFigures lineFigures(std::string_view bytes);
inline std::size_t longestLine(std::string_view bytes) { return lineFigures(bytes).longest; }

}  // namespace hemlet
