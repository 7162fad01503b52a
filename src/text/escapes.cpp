/*
 * Makes bytes printable by walking them one UTF-8 sequence at a time, copying or escaping each as
 * a whole. Line feeds and tabs are controls too, so a line feed comes out as \x0A.
 */
#include "text/escapes.h"

#include "text/utf8.h"

namespace hemlet {

void appendByteEscape(std::string& out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    // High half first: 9B gives digits 9 and B.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

std::string escapedForTerminal(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const utf8::Sequence unit = utf8::sequenceAt(bytes, i);
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Of two bytes, C2 80 to C2 9F are the C1 controls.
        const bool control = unit.length == 1 ? isTerminalControl(lead)
                                              : lead == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
        if (unit.form == utf8::Form::Valid && !control) {
            out.append(bytes, i, unit.length);
        } else {
            // U+009B, bytes C2 9B, becomes \xC2\x9B: four characters for each byte, beyond what
            // was reserved.
            for (std::size_t k = 0; k < unit.length; ++k)
                appendByteEscape(out, static_cast<unsigned char>(bytes[i + k]));
        }
        i += unit.length;
    }
    return out;
}

}  // namespace hemlet
