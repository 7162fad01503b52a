// The line breaks of code page 932 text. CR and LF never occur inside a
// double-byte character, so both rules work on the bytes directly.
#pragma once

#include <string>

namespace hemlet {

// A CR not followed by LF ends a line in the editor but not for the line
// rules: each such CR gets an LF after it. CR LF and lone LF stay.
void breakLoneCarriageReturns(std::string& bytes);

// Saving writes CR LF between lines whatever break the text holds: a lone CR
// or a lone LF becomes CR LF. A text holding only CR LF is not copied.
void useCrLfBreaks(std::string& bytes);

}  // namespace hemlet
