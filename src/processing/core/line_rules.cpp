/*
 * Applies the addition and deletion rules to a single line, given without its break. The cuts only
 * narrow a view into the caller's bytes, so a result lives no longer than those bytes; appendAdded
 * is the one that copies, onto the end of the caller's string. Deletion chains the head cut into
 * the end cut, and string rules rest on the same two matching tests that dueSides uses for the
 * addition. Nothing is remembered between calls.
 */
#include "processing/core/line_rules.h"

#include <algorithm>
#include <cstring>

#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet {

namespace {

// Whether a match at offset of the line's end starts a character.
bool startsCharacterAtEnd(std::string_view line, std::size_t offset, TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? utf8::isCharBoundary(line, offset) : cp932::isCharBoundary(line, offset);
}

}  // namespace

// Needs no encoding, since a line's first byte starts a character. The size test must precede
// line[0], which an empty line does not have.
bool beginsWith(std::string_view line, std::string_view s)
{
    // The first byte settles most lines without a call.
    return !s.empty() && line.size() >= s.size() && line[0] == s[0] &&
           std::memcmp(line.data(), s.data(), s.size()) == 0;
}

bool endsWith(std::string_view line, std::string_view s, TextEncoding encoding)
{
    if (s.empty())
        return true;
    // Without this the unsigned subtraction below would wrap round to a huge offset.
    if (line.size() < s.size())
        return false;
    const std::size_t offset = line.size() - s.size();
    return std::memcmp(line.data() + offset, s.data(), s.size()) == 0 && startsCharacterAtEnd(line, offset, encoding);
}

std::string_view cutHead(std::string_view line, const CutRule& rule)
{
    switch (rule.mode) {
    case CutMode::Blanks: {
        std::size_t i = 0;
        while (i < line.size() && isBlank(static_cast<unsigned char>(line[i])))
            ++i;
        return line.substr(i);
    }
    case CutMode::Bytes:
        // Tested before the cast: -1 as a size_t would be huge and take the whole line.
        if (rule.count <= 0)
            return line;
        return line.substr(std::min<std::size_t>(static_cast<std::size_t>(rule.count), line.size()));
    case CutMode::String: return beginsWith(line, rule.text) ? line.substr(rule.text.size()) : line;
    }
    return line;
}

std::string_view cutTail(std::string_view line, const CutRule& rule, TextEncoding encoding)
{
    switch (rule.mode) {
    case CutMode::Blanks: {
        std::size_t n = line.size();
        while (n > 0 && isBlank(static_cast<unsigned char>(line[n - 1])))
            --n;
        return line.substr(0, n);
    }
    case CutMode::Bytes:
        if (rule.count <= 0)
            return line;
        // The count is capped so the subtraction cannot wrap: 5 bytes off a 3-byte line leaves 0.
        return line.substr(0, line.size() - std::min<std::size_t>(static_cast<std::size_t>(rule.count), line.size()));
    case CutMode::String:
        // An empty string would take nothing off; "present" for it only matters to the addition.
        if (rule.text.empty())
            return line;
        return endsWith(line, rule.text, encoding) ? line.substr(0, line.size() - rule.text.size()) : line;
    }
    return line;
}

void appendAdded(std::string& out, std::string_view line, AddSides due, const AdditionSettings& settings)
{
    if (due.head)
        out.append(settings.head);
    out.append(line);
    if (due.end)
        out.append(settings.end);
}

std::string_view deleteFromLine(std::string_view line, const DeletionSettings& settings)
{
    // The order shows where the strings overlap: on "ab" with head "ab" and end "b", the head
    // leaves nothing and the end no longer matches.
    if (settings.head)
        line = cutHead(line, *settings.head);
    if (settings.end)
        line = cutTail(line, *settings.end, settings.encoding);
    return line;
}

DeletionComplaint deletionComplaint(const DeletionSettings& settings)
{
    const auto complaintOf = [](const std::optional<CutRule>& rule) {
        if (!rule)
            return DeletionComplaint::None;
        if (rule->mode == CutMode::String && rule->text.empty())
            return DeletionComplaint::MissingString;
        if (rule->mode == CutMode::Bytes && rule->count < 1)
            return DeletionComplaint::MissingCount;
        return DeletionComplaint::None;
    };
    const DeletionComplaint end = complaintOf(settings.end);
    return end != DeletionComplaint::None ? end : complaintOf(settings.head);
}

}  // namespace hemlet
