// The opening of one input, the same for a rewrite and for --diff: standard
// input, or a file that is no folder, read in its format (batch/encoding_check.h).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "batch/options.h"
#include "text/document_format.h"

namespace hemlet::batch {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Refuses a file by its status before it is opened, after saying why.
    using Admit = std::function<bool(const struct stat&)>;

    // Opens input ("-" and the other names of standard input stand for it);
    // false after saying why when it cannot be read, is a folder, is refused
    // by admit, or is read in code page 932, which cannot hold a string. A
    // file is reached through no link another user may have planted
    // (files::refusedLink), and an interrupted rewrite of it is rolled back
    // first, with a word on it.
    bool open(const Job& job, const std::string& input, const Admit& admit = {});
    void close();

    int fd() const { return fd_; }
    // What the look at its format read of a pipe: the run takes it first.
    std::string takeHead() { return std::move(head_); }
    // The input's format; its byte-order mark goes through the run untouched.
    const DocumentFormat& format() const { return format_; }
    std::size_t byteOrderMarkSize() const { return format_.byteOrderMark ? kUtf8ByteOrderMark.size() : 0; }
    // The run's settings for the input's encoding.
    const RunSettings& settings() const { return *settings_; }
    // The input as messages name it.
    const std::string& name() const { return name_; }
    // A file's status as admit saw it; all zero for standard input.
    const struct stat& status() const { return status_; }

private:
    int fd_ = -1;
    bool owned_ = false;  // not standard input: closed here
    std::string head_;
    DocumentFormat format_;
    std::optional<RunSettings> settings_;
    std::string name_;
    struct stat status_ {};
};

// True when another program cut short or rewrote the regular file open at fd
// since its status was before: what was read of it is no whole text.
bool changedSince(int fd, const struct stat& before);

}  // namespace hemlet::batch
