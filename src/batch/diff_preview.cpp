/*
 * Turns a run of line pairs into the text of a unified diff. The caller passes each input line to
 * line(), then any lines added past the end to appended(), and finally calls finish() to print
 * what is still held. Changed lines gather in removed_ and added_ until an equal line or finish()
 * moves them to hunk_; equal lines wait in lead_ outside a hunk and in tail_ inside one. printHunk
 * formats a complete hunk for the sink, whose error value comes back through line() or finish().
 */
#include "batch/diff_preview.h"

#include <algorithm>
#include <unordered_map>

#include "text/cp932.h"
#include "text/escapes.h"
#include "text/utf8.h"

namespace hemlet::batch {

namespace {

constexpr std::size_t kContext = 3;
// The text is handed on in pieces of about this size, so a long hunk needs no second copy.
constexpr std::size_t kFlush = 1 << 16;

void appendUtf8(std::string& out, char32_t c)
{
    char bytes[4];
    out.append(bytes, utf8::encode(c, bytes));
}

const std::unordered_map<char32_t, char32_t>& standsFor()
{
    // Built once, on the first call, and shared afterwards. emplace keeps the first entry if two
    // pairs have the same reserved code point.
    static const auto table = [] {
        std::unordered_map<char32_t, char32_t> t;
        for (const auto& pair : cp932::nonStandardPairs())
            t.emplace(pair.reserved, pair.character);
        return t;
    }();
    return table;
}

// "N" for one line, "N,C" for more, and for none the line before the place.
std::string hunkRange(long first, std::size_t count)
{
    if (count == 1)
        return std::to_string(first);
    return std::to_string(count == 0 ? first - 1 : first) + "," + std::to_string(count);
}

}  // namespace

std::string shownLine(std::string_view bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        std::string out;
        std::size_t start = 0;
        // Cuts the line at its tabs so that escapedForTerminal never receives one, and puts each
        // tab back unchanged.
        for (std::size_t tab; (tab = bytes.find('\t', start)) != std::string_view::npos; start = tab + 1)
            out += escapedForTerminal(bytes.substr(start, tab - start)) + '\t';
        return out + escapedForTerminal(bytes.substr(start));
    }
    const std::string utf8 = cp932::toUtf8(bytes);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Decoding gives no C1 control: a control here is a byte below 0x80.
        if (c < 0x80 && c != '\t' && isTerminalControl(c)) {
            appendByteEscape(out, c);
            ++i;
            continue;
        }
        // The reserved code points all lie in plane 16, whose encoding starts with 0xF4.
        if (c == 0xF4 && i + 3 < utf8.size()) {
            // Joins 3 payload bits of the lead byte with 6 from each of the other three: F4 80 80
            // 80 gives 4 << 18, or U+100000.
            const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(utf8[i + 1] & 0x3F) << 12) |
                                (char32_t(utf8[i + 2] & 0x3F) << 6) | char32_t(utf8[i + 3] & 0x3F);
            if (cp932::isBrokenByteCodePoint(cp)) {
                // The code point holds the original byte as its distance from kBrokenByteBase, so
                // the subtraction recovers it.
                appendByteEscape(out, static_cast<unsigned char>(cp - cp932::kBrokenByteBase));
                i += 4;
                continue;
            }
            if (const auto found = standsFor().find(cp); found != standsFor().end()) {
                appendUtf8(out, found->second);
                i += 4;
                continue;
            }
        }
        // Multi-byte characters pass through here one byte at a time: their later bytes are 0x80
        // to 0xBF, so neither test above can match in the middle of one.
        out += static_cast<char>(c);
        ++i;
    }
    return out;
}

std::string headerName(const std::string& name)
{
    // Bytes from 0x80 up count as plain, so a UTF-8 name stays unquoted. The unsigned parameter
    // matters: as a signed char they would be negative and fail the first comparison.
    const auto plain = [](unsigned char c) { return c >= 0x20 && c != 0x7F && c != '"' && c != '\\'; };
    if (std::all_of(name.begin(), name.end(), plain))
        return name.find(' ') == std::string::npos ? name : name + '\t';
    std::string out = "\"";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (plain(c)) {
            out += ch;
            continue;
        }
        out += '\\';
        switch (c) {
        case '\a': out += 'a'; break;
        case '\b': out += 'b'; break;
        case '\t': out += 't'; break;
        case '\n': out += 'n'; break;
        case '\v': out += 'v'; break;
        case '\f': out += 'f'; break;
        case '\r': out += 'r'; break;
        case '"':
        case '\\': out += ch; break;
        default:  // three octal digits
            // Byte 0x1B becomes \033. The fixed three digits keep a digit that follows in the name
            // from being read as part of the escape.
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
    }
    return out + "\"";
}

DiffPreview::DiffPreview(const std::string& name, DiffFormat format, Sink out, TextEncoding encoding,
                         std::string_view byteOrderMark)
    : labels_(format == DiffFormat::Bytes
                  ? "--- " + headerName("a/" + name) + "\n+++ " + headerName("b/" + name) + "\n"
                  : "--- a/" + escapedForTerminal(name) + "\n+++ b/" + escapedForTerminal(name) + "\n"),
      format_(format),
      out_(std::move(out)),
      encoding_(encoding),
      mark_(format == DiffFormat::Bytes ? byteOrderMark : std::string_view())
{
}

std::string_view DiffPreview::marked(std::string_view line, long linesBefore, std::string& held) const
{
    // mark_ is empty in the readable format, so this test also covers the format. When the mark is
    // added, the result is a view into held, which must live as long as the view is used.
    if (mark_.empty() || linesBefore > 0)
        return line;
    held = mark_;
    held += line;
    return held;
}

int DiffPreview::line(std::string_view before, std::optional<std::string_view> after)
{
    std::string heldBefore, heldAfter;
    before = marked(before, oldLine_, heldBefore);
    if (after)
        after = marked(*after, newLine_, heldAfter);
    if (after && *after == before) {
        closeBlock();
        ++oldLine_;
        ++newLine_;
        if (!inHunk_) {
            lead_.emplace_back(before);
            if (lead_.size() > kContext)
                lead_.pop_front();
            return 0;
        }
        tail_.emplace_back(before);
        // Far enough from the next change: the hunk ends here, its last context lines lead the next one.
        if (tail_.size() > 2 * kContext) {
            const int error = printHunk(kContext);
            lead_.assign(tail_.end() - kContext, tail_.end());
            tail_.clear();
            inHunk_ = false;
            return error;
        }
        return 0;
    }
    change(before, after);
    return 0;
}

int DiffPreview::appended(std::string_view after)
{
    std::string held;
    change(std::nullopt, marked(after, newLine_, held));
    return 0;
}

void DiffPreview::change(std::optional<std::string_view> before, std::optional<std::string_view> after)
{
    changed_ = true;
    if (!inHunk_) {
        inHunk_ = true;
        hunkOld_ = oldLine_ + 1 - static_cast<long>(lead_.size());
        hunkNew_ = newLine_ + 1 - static_cast<long>(lead_.size());
        for (auto& l : lead_)
            hunk_.push_back({' ', std::move(l)});
        lead_.clear();
    }
    // These equal lines turned out to lie between two changes. line() closed the earlier block
    // when the first of them came, so appending them now keeps the order.
    for (auto& l : tail_)
        hunk_.push_back({' ', std::move(l)});
    tail_.clear();
    if (before) {
        removed_.emplace_back(*before);
        ++oldLine_;
    }
    if (after) {
        added_.emplace_back(*after);
        ++newLine_;
    }
}

// A run of changed lines shows all its old lines, then all its new ones.
void DiffPreview::closeBlock()
{
    for (auto& l : removed_)
        hunk_.push_back({'-', std::move(l)});
    for (auto& l : added_)
        hunk_.push_back({'+', std::move(l)});
    removed_.clear();
    added_.clear();
}

int DiffPreview::finish()
{
    // With every line deleted the file keeps its mark: a last line without a break.
    if (!mark_.empty() && oldLine_ > 0 && newLine_ == 0)
        change(std::nullopt, mark_);
    // A change that reaches the end has had no equal line after it to close its block.
    closeBlock();
    if (!inHunk_)
        return 0;
    inHunk_ = false;
    return printHunk(std::min(kContext, tail_.size()));
}

int DiffPreview::printHunk(std::size_t contextAfter)
{
    for (std::size_t i = 0; i < contextAfter; ++i)
        hunk_.push_back({' ', tail_[i]});
    // The header states both line counts, so the whole hunk must be collected before its first
    // byte is written. A context line counts on both sides, a removed or added one on its own side
    // only.
    std::size_t oldCount = 0, newCount = 0;
    for (const auto& l : hunk_) {
        oldCount += l.kind != '+';
        newCount += l.kind != '-';
    }
    std::string text = std::move(labels_);
    labels_.clear();  // the headers come once, before the first hunk
    text += "@@ -" + hunkRange(hunkOld_, oldCount) + " +" + hunkRange(hunkNew_, newCount) + " @@\n";
    for (const auto& l : hunk_) {
        std::string_view content = l.bytes;
        const bool hasBreak = !content.empty() && content.back() == '\n';
        text += l.kind;
        if (format_ == DiffFormat::Bytes) {
            text += content;
            // The marker for a missing newline needs a line of its own, so a break is supplied
            // even in the bytes format.
            if (!hasBreak)
                text += '\n';
        } else {
            if (hasBreak)
                content.remove_suffix(content.size() >= 2 && content[content.size() - 2] == '\r' ? 2 : 1);
            text += shownLine(content, encoding_);
            text += '\n';
        }
        if (!hasBreak)
            text += "\\ No newline at end of file\n";
        if (text.size() >= kFlush) {
            if (const int error = emit(text))
                return error;
        }
    }
    hunk_.clear();
    return emit(text);
}

int DiffPreview::emit(std::string& text)
{
    // Text is empty here when the last line of a hunk has just triggered a flush; the sink is then
    // not called. Clearing the string lets printHunk go on filling it.
    const int error = text.empty() ? 0 : out_(text);
    text.clear();
    return error;
}

}  // namespace hemlet::batch
