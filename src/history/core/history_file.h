// The history file histories.log: where it lives, reading it, and writing the
// list back merged with what other programs added meanwhile. No Qt: the caller
// finds the program's folder and the user's data folder; paths are the
// system's bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "history/core/history_list.h"

namespace hemlet {

// A file's bytes in brief: their count and hash.
using Fingerprint = std::pair<std::size_t, std::size_t>;
Fingerprint fingerprintOf(std::string_view bytes);

// A history file that exists but cannot be read, or that cannot be written.
// what() is the error box's text in UTF-8, with the path in its readable form.
class HistoryFileError : public std::runtime_error {
public:
    enum class Kind { Unreadable, Unwritable };
    HistoryFileError(Kind kind, const std::string& path);
    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }

private:
    Kind kind_;
    std::string path_;
};

class HistoryFile {
public:
    // `programFolder` ends with a separator; `userDataFolder` is the user's
    // data folder ($XDG_DATA_HOME, ~/.local/share by default). The file lives
    // beside the program, or in the user's data folder, under hemlet/, when
    // the program is installed (`installedDataFolder`, where an installation
    // keeps its data, exists), or when the program's folder or its
    // histories.log cannot be written by this user or is marked read-only
    // (the owner's write bit, for root too), or histories.log is a link.
    HistoryFile(const std::string& programFolder, const std::string& userDataFolder,
                const std::string& installedDataFolder = {});

    // Where the list is written, and read from once it is there.
    const std::string& path() const { return path_; }

    // The file's entries, or nothing when there is no file. While the user's
    // data folder holds no history yet, the one beside the program is read.
    // A file that exists but cannot be read raises HistoryFileError.
    std::optional<HistoryList> read();
    // path()'s size and hash as read; nothing when it was not the file read.
    const std::optional<Fingerprint>& readFingerprint() const { return readFingerprint_; }

    // Writes `mine`, this program's list, followed by what another program
    // added to the file since it was read (see mergeHistory); `deleted` are
    // the entries read from the file that this program has deleted since.
    // HistoryFileError when the file cannot be written.
    void save(const HistoryList& mine, const HistoryList& deleted) const;

private:
    std::string besideProgram_;
    std::string path_;
    std::optional<Fingerprint> readFingerprint_;
};

}  // namespace hemlet
