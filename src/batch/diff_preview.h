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

// A line of code page 932 in UTF-8 for the terminal: bytes that form no
// character and control characters (but the tab) as \xNN, a pair Windows
// writes with other bytes as the character it stands for. A UTF-8 line is
// shown as it is, but for the same escapes.
std::string shownLine(std::string_view bytes, TextEncoding encoding = TextEncoding::Cp932);

// Built line by line as the run goes, with three lines of context; only the
// hunk under way is held. The headers come before the first hunk, so an
// input without changes prints nothing.
class DiffPreview {
public:
    // out takes the text as it is made; 0, or the errno value that stops it.
    using Sink = std::function<int(std::string_view)>;
    DiffPreview(const std::string& name, Sink out, TextEncoding encoding = TextEncoding::Cp932);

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
    void change(std::optional<std::string_view> before, std::optional<std::string_view> after);
    void closeBlock();
    int printHunk(std::size_t contextAfter);
    int emit(std::string& text);

    std::string labels_;
    Sink out_;
    TextEncoding encoding_;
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
