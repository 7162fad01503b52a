// The --diff preview of hemlet-batch: what a run would change in one input,
// as a unified diff that a terminal can show.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/document_format.h"

namespace hemlet::batch {

// How --diff prints lines: for reading (UTF-8, each break as a plain line
// end), or as the file's own bytes, breaks included, which patch applies.
enum class DiffFormat { Readable, Bytes };

// A line of code page 932 in UTF-8 for the terminal: bytes that form no
// character and control characters (but the tab) as \xNN, a pair Windows
// writes with other bytes as the character it stands for. A UTF-8 line is
// shown as it is, but for the same escapes.
std::string shownLine(std::string_view bytes, TextEncoding encoding = TextEncoding::Cp932);

// A name in the headers of a patch ("a/" or "b/" before it), in the name's
// own bytes: in double quotes with C escapes where a byte would break the
// line, and followed by a tab where it holds a space, so that patch sees
// where it ends (as diff and git write such names).
std::string headerName(const std::string& name);

// Built line by line as the run goes, with three lines of context; only the
// hunk under way is held. The headers come before the first hunk, so an
// input without changes prints nothing.
class DiffPreview {
public:
    // out takes the text as it is made; 0, or the errno value that stops it.
    using Sink = std::function<int(std::string_view)>;
    // A line's bytes are in encoding; in bytes, byteOrderMark (the input's,
    // or nothing) begins the first line of each side, as it begins the file.
    DiffPreview(const std::string& name, DiffFormat format, Sink out, TextEncoding encoding,
                std::string_view byteOrderMark);

    // One line of the input, with its break if it has one, and what the run
    // made of it: the same bytes, others, or nothing when it was deleted.
    int line(std::string_view before, std::optional<std::string_view> after);
    // A line the run put after the input's last one.
    int appended(std::string_view after);
    // Prints the hunk under way; 0 or the errno value from the sink.
    int finish();

    bool changed() const { return changed_; }

private:
    struct Shown {
        char kind;  // ' ', '-' or '+'
        std::string bytes;
    };
    // The line, or in held the mark and the line when it is its side's first.
    std::string_view marked(std::string_view line, long linesBefore, std::string& held) const;
    void change(std::optional<std::string_view> before, std::optional<std::string_view> after);
    void closeBlock();
    int printHunk(std::size_t contextAfter);
    int emit(std::string& text);

    std::string labels_;
    DiffFormat format_;
    Sink out_;
    TextEncoding encoding_;
    std::string mark_;  // bytes only
    bool changed_ = false;
    long oldLine_ = 0;  // lines of each side seen so far
    long newLine_ = 0;
    std::deque<std::string> lead_;  // unchanged lines before a hunk, at most the context
    bool inHunk_ = false;
    long hunkOld_ = 0, hunkNew_ = 0;  // first line of the hunk on each side
    std::vector<Shown> hunk_;
    std::vector<std::string> removed_, added_;  // the change block under way
    std::vector<std::string> tail_;             // unchanged lines after the hunk's last change
};

}  // namespace hemlet::batch
