// What the two runs do to one line: byte rules over code page 932 (or, for
// hemlet-batch, UTF-8), no Qt.
//
// A line is its bytes without the line break. Lengths, positions and counts
// are bytes; only matching at the end of a line respects character boundaries,
// so that the second byte of a double-byte character (0x5C of "表") is never
// taken for an ASCII character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/document_format.h"

namespace hemlet {

// A blank is any byte from 0x00 to 0x20; the full-width space 81 40 is not one.
constexpr bool isBlank(unsigned char b) { return b <= 0x20; }

// True when the line begins with s; an empty s never counts as present.
bool beginsWith(std::string_view line, std::string_view s);
// True when the last bytes of the line equal s and s starts on a character
// boundary of the line; an empty s always counts as present.
bool endsWith(std::string_view line, std::string_view s, TextEncoding encoding = TextEncoding::Cp932);

enum class CutMode { Blanks, Bytes, String };

// One side of a deletion: what comes off the head or the end of a line.
struct CutRule {
    CutMode mode = CutMode::Blanks;
    std::int32_t count = 0;  // Bytes: how many; 0 or below takes nothing
    std::string text;        // String: taken off once where the line begins (ends) with it

    static CutRule blanks() { return {CutMode::Blanks, 0, {}}; }
    static CutRule bytes(std::int32_t n) { return {CutMode::Bytes, n, {}}; }
    static CutRule string(std::string s) { return {CutMode::String, 0, std::move(s)}; }
};

// The line with the rule applied at its head (end); a view into line, which is
// the line itself when nothing applies. A count may cut a character in two.
std::string_view cutHead(std::string_view line, const CutRule& rule);
std::string_view cutTail(std::string_view line, const CutRule& rule, TextEncoding encoding = TextEncoding::Cp932);

// Settings of the addition run, strings in the text's encoding. An empty
// string is a side that is off.
struct AdditionSettings {
    std::string head;
    std::string end;
    bool skipEmpty = false;    // pass over lines of 0 bytes
    bool skipPresent = false;  // leave out a side whose string the line already carries
    TextEncoding encoding = TextEncoding::Cp932;
};

// Which sides a line gets, decided from the line before its additions.
struct AddSides {
    bool head = true;
    bool end = true;
};
// Inline: the addition's loop asks it for every line, most often with
// present strings not left out.
inline AddSides dueSides(std::string_view line, const AdditionSettings& settings)
{
    if (!settings.skipPresent)
        return {};
    return {!beginsWith(line, settings.head), !endsWith(line, settings.end, settings.encoding)};
}

// Appends the line as the addition leaves it (no line break) to out.
void appendAdded(std::string& out, std::string_view line, AddSides due, const AdditionSettings& settings);

// Settings of the deletion run, strings in the text's encoding. A side that
// is off has no rule.
struct DeletionSettings {
    std::optional<CutRule> head;
    std::optional<CutRule> end;
    bool emptyLines = false;  // second pass: delete the lines left empty
    TextEncoding encoding = TextEncoding::Cp932;
};

// The line after the head and then the end deletion (the end sees what the head left).
std::string_view deleteFromLine(std::string_view line, const DeletionSettings& settings);

// What stops a deletion before it starts. When both sides fail, the end side's
// complaint is the one shown; blanks never fail and a side that is off is not looked at.
enum class DeletionComplaint { None, MissingString, MissingCount };
DeletionComplaint deletionComplaint(const DeletionSettings& settings);

}  // namespace hemlet
