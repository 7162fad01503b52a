// Text for a terminal: bytes that would drive it, or that form no character,
// written as \xNN so that it shows every byte and obeys none.
#pragma once

#include <string>
#include <string_view>

namespace hemlet {

// Appends "\xNN", the byte in two upper-case hexadecimal digits.
void appendByteEscape(std::string& out, unsigned char byte);

// A control character a terminal may act on: C0, DEL or C1.
constexpr bool isTerminalControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Valid UTF-8 as it is but for control characters, each of whose bytes
// becomes \xNN, as does every byte of no character (text/utf8.h).
std::string escapedForTerminal(std::string_view bytes);

}  // namespace hemlet
